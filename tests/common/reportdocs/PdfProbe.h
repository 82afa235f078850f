#pragma once
// Reading back the PDFs the writer makes: object offsets, inflated page
// contents, and the verdicts of qpdf and pdftotext.

#include <QByteArray>
#include <QList>
#include <QString>

namespace ok::test {

// Offset of "N 0 obj" at the start of a line; -1 when absent.
qsizetype PdfObjectOffset(const QByteArray& pdf, unsigned object);
// The raw (compressed) bytes of stream object OBJECT, by its /Length.
QByteArray PdfStreamBytes(const QByteArray& pdf, unsigned object);
QByteArray Inflate(const QByteArray& zlibStream);
// The inflated content streams of all pages, in page order.
QList<QByteArray> PdfPageContents(const QByteArray& pdf);

// Exit code and output of `qpdf --check PATH`.
int QpdfCheck(const QString& path, QString* output = nullptr);
// The text pdftotext extracts (UTF-8).
QString PdfToText(const QString& path);

}  // namespace ok::test
