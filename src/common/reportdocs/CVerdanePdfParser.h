#pragma once

#include "common/reportdocs/PdfUnicodeFont.h"

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <set>

namespace ok {

// Writes one tabular report as a PDF 1.4 file, front to back in one pass: the
// fourteen standard fonts, one page object and one deflated content stream per
// page, the page tree, the catalog, the cross-reference table and the trailer.
//
// Call order: CreatePdfFile; only when it returned true BeginReport or
// BeginReportWithDays once, WriteTableHeader once, WriteTableRow per record,
// ClosePdfFile. The file is written under a temporary name and appears under
// its own name only when ClosePdfFile succeeds; a writer destroyed before that
// leaves no file behind (and an older file of that name untouched).
//
// Text widths come from the standard fonts' metrics (no window, no GUI), so a
// writer may lay out its report on any thread. Text that WinAnsiEncoding can
// carry is drawn in the standard fonts (plain ASCII exactly as ever, other
// WinAnsi characters through WinAnsi twins of the fonts); text beyond it is
// drawn in an embedded Unicode TrueType font (DejaVu Sans) with a ToUnicode
// map, so it prints and extracts as written.
class CVerdanePdfParser {
public:
    CVerdanePdfParser();
    virtual ~CVerdanePdfParser();
    CVerdanePdfParser(const CVerdanePdfParser&) = delete;
    CVerdanePdfParser& operator=(const CVerdanePdfParser&) = delete;

    // Creates the file (under a temporary name) and writes the header and the
    // fourteen font objects. False, with nothing written, when it cannot be created.
    bool CreatePdfFile(const QString& path);

    void BeginReport(const QString& title, const QString& creationTime, const QString& domainName,
                     const QString& selectedOUs);
    void BeginReportWithDays(const QString& title, const QString& creationTime, const QString& domainName,
                             const QString& selectedOUs, const QString& selectedDays);
    // Callers pass the three flags false; the writer sets them itself for the
    // lines of a header that wraps.
    void WriteTableHeader(const QStringList& cells, bool bMoreLines = false, bool bLastOfSeveral = false,
                          bool bMiddleLine = false);
    // Callers pass true and false; the writer passes false for all but the
    // last line of a wrapped row. The second flag has no use.
    void WriteTableRow(const QStringList& cells, bool bLastLine = true, bool unused = false);

    // Ends the last page, writes the closing structures and puts the file in
    // place. False when the report was never begun or a write failed; the
    // target path is then left as it was.
    bool ClosePdfFile();
    QString LastError() const { return m_strLastError; }

    // Layout state: the text cursor in PDF units above the bottom edge, and
    // the number of the current page.
    int CursorY() const { return m_nCurY; }
    int PageCount() const { return m_nPageCount; }

    // The page text as one zlib stream, with a sync-flush point after every
    // 20000 input bytes.
    static QByteArray CompressContent(const QByteArray& text);

    // Measuring. The measuring surface spans the 452-unit table with 760
    // device units, so the wrap width of 760 / n device units is exactly the
    // drawn column width of 452 / n; texts are measured at size 8 in the font
    // they are drawn in (Helvetica for rows, Helvetica-Bold for headers).
    static constexpr int kMeasureWidth = 760;
    void SetMeasureFont(const QString& baseFont);
    int MeasureText(const QString& text) const;
    int CountRowLines(const QStringList& cells) const;
    QStringList GetRowLine(const QStringList& cells, int line) const;
    QString WrapCellLine(const QString& cell, int line, int maxWidth) const;
    // Every line of CELL wrapped at MAX_WIDTH, breaking between characters;
    // no character is dropped and a character wider than the line stands alone.
    QStringList WrapCell(const QString& cell, int maxWidth) const;

private:
    // File structure.
    void WriteToFile(const QByteArray& bytes);
    void RecordObjectOffset(unsigned object, unsigned offset);
    void WriteObject(unsigned object, const QByteArray& text);
    void NewPage();
    void FinishPage();
    void WriteStandardFonts();
    void WriteUnicodeFonts();
    void WritePages();
    void WriteCatalog();
    void WriteXref();
    void SortObjectTable();
    static QByteArray FormatXrefEntry(unsigned offset);
    void WriteTrailer();

    // Drawing.
    void SetFillColor(int r, int g, int b);
    void SelectPdfFont(const QString& resource, int size);
    static QString FontResourceName(const QString& baseFont);
    void AddText(const QString& text, int x, bool bRaise);
    void DrawLine(int x1, int top1, int x2, int top2);
    void FillRectangle(int left, int right, int lowerTop, int upperTop, int r, int g, int b);
    void AddPageDecorations();
    void BeginReportCommon(const QString& title, const QString& creationTime, const QString& domainName,
                           const QString& selectedOUs);
    void WriteHeaderLine(const QStringList& cells, bool bMoreLines, bool bLastOfSeveral, bool bMiddleLine);
    void WriteRowLine(const QStringList& cells, bool bLastLine);
    QList<QStringList> WrapRow(const QStringList& cells) const;
    bool BreakPageIfBelowMargin();

    // Text beyond plain ASCII.
    QByteArray WinAnsiTwinResource(int fontIndex);
    static QByteArray UnicodeFontResource(int fontIndex);
    QByteArray UnicodeText(const QString& text, const QByteArray& at);
    PdfUnicodeFont& UnicodeFont(int fontIndex);
    long long UnicodeCharacterWidth(char32_t character) const;
    long long TextWidthMilliEm(const QString& text) const;
    bool FitsWidth(long long milliEm, int maxWidth) const;

    QString m_strTitle;
    QString m_strCreationTime;
    int m_nMeasureFontSize = 0;
    QString m_strMeasureFontName;
    int m_nMeasureFontIndex = 2;
    int m_nPageCount = 0;
    int m_nCurY = 0;
    QByteArray m_strPageContent;
    int m_nMargin = 0;
    unsigned m_nLastObject = 0;
    QList<unsigned> m_pageObjects;
    QByteArray m_strFontResources;
    QSaveFile m_file;
    qint64 m_nPosition = 0;
    bool m_bPageOpen = false;
    bool m_bWriteFailed = false;
    QString m_strLastError;
    QByteArray m_strRootObject;
    unsigned m_nCatalogObject = 0;
    qint64 m_nXrefOffset = 0;
    unsigned m_nXrefCount = 0;
    QList<unsigned> m_objectOffsets;
    QList<unsigned> m_objectNumbers;

    // The font last selected for drawing: its standard index and size.
    int m_nDrawFontIndex = 2;
    int m_nDrawFontSize = 8;
    // WinAnsi twins of the standard fonts: standard index -> object number.
    std::map<int, unsigned> m_winAnsiTwins;
    // Resources the current page uses beyond the fourteen standard fonts.
    std::set<int> m_pageTwins;
    std::set<int> m_pageUnicodeFonts;
    // The Unicode fonts the report embeds, by fallback index, each made when
    // first needed.
    std::map<int, PdfUnicodeFont> m_unicodeFonts;
};

}  // namespace ok
