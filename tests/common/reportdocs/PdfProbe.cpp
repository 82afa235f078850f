/*
 * Finds PDF objects by searching the raw bytes for their text markers instead of walking the
 * cross-reference table, so it depends on the writer's layout, such as CRLF after "obj" and
 * "stream". Page reading runs from each /Contents reference to the object's offset, then its
 * /Length bytes, then inflation. The qpdf and pdftotext helpers instead run those tools on a saved
 * file and pass back what they report.
 */
#include "PdfProbe.h"

#include "support/TestProcess.h"

#include <QRegularExpression>
#include <zlib.h>

namespace ok::test {

qsizetype PdfObjectOffset(const QByteArray& pdf, unsigned object)
{
    // The leading newline keeps object 2 from matching inside "12 0 obj". The result skips it
    // again with + 1.
    const QByteArray needle = "\n" + QByteArray::number(object) + " 0 obj\r\n";
    const qsizetype at = pdf.indexOf(needle);
    return at < 0 ? -1 : at + 1;
}

QByteArray PdfStreamBytes(const QByteArray& pdf, unsigned object)
{
    const qsizetype at = PdfObjectOffset(pdf, object);
    if (at < 0) return {};
    const qsizetype streamAt = pdf.indexOf("stream\r\n", at);
    const QByteArray dict = pdf.mid(at, streamAt - at);
    static const QRegularExpression length(QStringLiteral("/Length (\\d+)"));
    const auto match = length.match(QString::fromLatin1(dict));
    if (!match.hasMatch()) return {};
    // 8 is the length of "stream\r\n". The data is cut by /Length because compressed bytes may
    // themselves contain "endstream".
    return pdf.mid(streamAt + 8, match.captured(1).toLongLong());
}

QByteArray Inflate(const QByteArray& zlibStream)
{
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlibStream.constData()));
    zs.avail_in = static_cast<uInt>(zlibStream.size());
    QByteArray out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    // Truncated or corrupt data ends the loop with another code and yields this marker, so a test
    // fails visibly instead of seeing partial text.
    return rc == Z_STREAM_END ? out : QByteArray("<inflate failed>");
}

QList<QByteArray> PdfPageContents(const QByteArray& pdf)
{
    QList<QByteArray> pages;
    static const QRegularExpression contents(QStringLiteral("/Contents (\\d+) 0 R"));
    auto it = contents.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) pages.append(Inflate(PdfStreamBytes(pdf, it.next().captured(1).toUInt())));
    return pages;
}

int QpdfCheck(const QString& path, QString* output)
{
    const ProcessResult qpdf = RunProcess(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, 60000);
    if (output != nullptr) *output = QString::fromUtf8(qpdf.standardOutput + qpdf.standardError) + qpdf.error;
    return qpdf.exitCode;
}

QString PdfToText(const QString& path)
{
    const ProcessResult tool =
        RunProcess(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}, 60000);
    return QString::fromUtf8(tool.standardOutput);
}

}  // namespace ok::test
