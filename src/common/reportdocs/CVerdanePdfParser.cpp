/*
 * Lays out a report as table rows on fixed-size pages and writes it as a PDF 1.4 file, object by
 * object. The calls run in order: CreatePdfFile, one of the two public BeginReport methods, header
 * and row writes, then ClosePdfFile. Drawing appends operators to a page buffer at a height that
 * moves down the page; once it is below the margin, the next line first compresses and writes that
 * page and starts another. Object numbers come from one running counter, and byte offsets are
 * recorded for the cross-reference table written at closing. A failed write is remembered and
 * reported by ClosePdfFile.
 */
#include "common/reportdocs/CVerdanePdfParser.h"

#include "platform/Folders.h"

#include "common/reportdocs/ReportMaker.h"
#include "common/reportdocs/StandardFontMetrics.h"
#include "common/reportdocs/TrueTypeFont.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>
#include <zlib.h>

namespace ok {

namespace {

// The page size in points of 1/72 inch, so 8.5 by 11 inches. FinishPage spells the same two
// numbers out in its MediaBox, which has to change together with these.
constexpr int kPageWidth = 612;
constexpr int kPageHeight = 792;
constexpr int kHelvetica = 2;
constexpr int kHelveticaBold = 6;

// Numbers are formatted without any locale: QByteArray::number and
// std::to_chars always write the C locale's digits and point.
QByteArray Num(long long value) { return QByteArray::number(value); }

void AppendInt(QByteArray& out, long long value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room. to_chars writes no terminating zero, hence the length taken from result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// "%f" of component / 255 in single precision, for the 256 possible components.
const QByteArray& ColorComponent(int component)
{
    // Built once, on the first call, because colours are set for each table line. Component 205
    // gives 0.803922, the grey DrawLine spells out; 300 is clamped to 255 and gives 1.000000.
    static const std::array<QByteArray, 256> texts = [] {
        std::array<QByteArray, 256> all;
        for (int c = 0; c < 256; ++c)
            all[static_cast<size_t>(c)] =
                QByteArray::number(static_cast<double>(static_cast<float>(c) / 255.0f), 'f', 6);
        return all;
    }();
    return texts[static_cast<size_t>(std::clamp(component, 0, 255))];
}

// Needs text that passed IsAscii: the cast keeps just the low byte of a character, so U+0141 would
// come out as the letter A.
void AppendEscapedAscii(QByteArray& out, const QString& text)
{
    for (QChar c : text) {
        const char b = static_cast<char>(c.unicode());
        if (b == '\\' || b == '(' || b == ')') out.append('\\');
        out.append(b);
    }
}

// A literal string body: backslashes doubled, parentheses escaped.
QByteArray EscapeLiteral(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (char b : bytes) {
        if (b == '\\' || b == '(' || b == ')') out.append('\\');
        out.append(b);
    }
    return out;
}

bool IsAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7F) return false;
    }
    return true;
}

// Walks TEXT by code point, surrogate pairs taken together.
template <typename F>
void ForEachCodePoint(const QString& text, F&& f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // F gets the code point, the index of its first unit and its number of units. U+1F600 at
        // index 0 arrives as one call with 2 units, and the extra increment steps over its second
        // half. A surrogate without its partner is passed on as it is.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            f(QChar::surrogateToUcs4(u, text[i + 1].unicode()), i, 2);
            ++i;
        } else {
            f(static_cast<char32_t>(u), i, 1);
        }
    }
}

}  // namespace

CVerdanePdfParser::CVerdanePdfParser() = default;

// An unfinished file is discarded by its QSaveFile; nothing more is written.
CVerdanePdfParser::~CVerdanePdfParser() = default;

// ---------------------------------------------------------------- file structure

bool CVerdanePdfParser::CreatePdfFile(const QString& path)
{
    // Numbers 1 to 4 stay outside the counter: the catalog takes 1 and the page tree 3, so the
    // first standard font becomes object 5. Numbers 2 and 4 are listed as free by WriteXref.
    m_nLastObject = 4;
    // The file replaces the name, never what a symbolic link there points to.
    if (QFileInfo(path).isSymLink() || !FollowsNoLinkBelowDataRoot(path)) {
        m_strLastError = QStringLiteral("The PDF file \"%1\" cannot be created: it is, or lies in, a symbolic link")
                             .arg(QFileInfo(path).fileName());
        return false;
    }
    m_file.setFileName(path);
    // Without this fallback, open fails when QSaveFile cannot create its temporary file, instead
    // of overwriting the target in place. An existing file of that name thus stays whole until
    // commit replaces it.
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_strLastError = QStringLiteral("The PDF file \"%1\" cannot be created: %2")
                             .arg(QFileInfo(path).fileName(), m_file.errorString());
        return false;
    }
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A write that fails from here on does not change the result of this method; ClosePdfFile
    // reports it.
    WriteToFile("%PDF-1.4\n");
    WriteStandardFonts();
    return true;
}

void CVerdanePdfParser::WriteToFile(const QByteArray& bytes)
{
    // After the first failure nothing more is written, so the first error text is kept and callers
    // need not check each write.
    if (m_bWriteFailed) return;
    if (m_file.write(bytes) != bytes.size()) {
        m_bWriteFailed = true;
        m_strLastError = QStringLiteral("Writing the PDF file \"%1\" failed: %2")
                             .arg(QFileInfo(m_file.fileName()).fileName(), m_file.errorString());
        return;
    }
    // Object offsets are read from this counter, not from the file, so bytes written past this
    // method would shift the offsets of all later objects.
    m_nPosition += bytes.size();
}

void CVerdanePdfParser::RecordObjectOffset(unsigned object, unsigned offset)
{
    // A number recorded again gets the newer offset in its old entry. A second entry for it would
    // put an extra line into the table WriteXref builds and shift the entries after it.
    const qsizetype at = m_objectNumbers.indexOf(object);
    if (at >= 0) {
        m_objectOffsets[at] = offset;
    } else {
        m_objectOffsets.append(offset);
        m_objectNumbers.append(object);
    }
}

void CVerdanePdfParser::WriteObject(unsigned object, const QByteArray& text)
{
    // The offset has to be taken before the write, while m_nPosition still stands at the object's
    // first byte.
    RecordObjectOffset(object, static_cast<unsigned>(m_nPosition));
    WriteToFile(text);
}

void CVerdanePdfParser::WriteStandardFonts()
{
    for (int i = 1; i <= kStandardFontCount; ++i) {
        ++m_nLastObject;
        WriteObject(m_nLastObject, Num(m_nLastObject) + " 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/BaseFont /" +
                                       StandardFontName(i).toLatin1() + "\r\n>>endobj\r\n");
        // The resource name carries the font's index, not its object number: font 1 is listed as
        // "/F1 5 0 R". Each page's resources start with this string.
        m_strFontResources += "/F" + Num(i) + ' ' + Num(m_nLastObject) + " 0 R ";
    }
}

void CVerdanePdfParser::NewPage()
{
    // A page takes two consecutive numbers, its own and its content stream's, and FinishPage
    // counts on finding the stream at page + 1. With fourteen fonts in 5 to 18, the first page is
    // 19 and its stream 20.
    ++m_nLastObject;
    ++m_nPageCount;
    m_nCurY = kPageHeight;
    m_strPageContent.clear();
    m_strPageContent.reserve(32 * 1024);
    const unsigned page = m_nLastObject;
    m_nLastObject = page + 1;  // its content stream
    m_pageObjects.append(page);
    // These two sets name the fonts used on this page. The fonts themselves are kept in
    // m_winAnsiTwins and m_unicodeFonts for the whole document, so a later page reuses their
    // objects.
    m_pageTwins.clear();
    m_pageUnicodeFonts.clear();
    m_bPageOpen = true;
}

// The page object is written here rather than when the page begins: only now
// is it known which fonts beyond the standard fourteen the page uses. Nothing
// reaches the file between a page's beginning and its end otherwise, so a page
// of plain ASCII text comes out byte for byte as it always did.
void CVerdanePdfParser::FinishPage()
{
    // Has to come before the resources are collected: a title beyond ASCII, drawn in the page
    // head, can bring in a font that this page must list.
    AddPageDecorations();
    const unsigned page = m_pageObjects.last();
    QByteArray resources = m_strFontResources;
    for (int index : m_pageTwins) resources += "/F" + Num(index) + "W " + Num(m_winAnsiTwins[index]) + " 0 R ";
    // The object named here is not in the file yet; WriteUnicodeFonts adds it after the last page.
    // Its number was reserved when the font was first used, and readers find it through the
    // cross-reference table.
    for (int index : m_pageUnicodeFonts)
        resources += UnicodeFontResource(index) + ' ' + Num(m_unicodeFonts.at(index).FirstObject()) + " 0 R ";
    WriteObject(page, Num(page) +
                          " 0 obj\r\n<< \r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [ 0 0 612 792 ]\r\n/Contents " +
                          Num(page + 1) + " 0 R\r\n/Resources<</Font<<" + resources + ">>>>\r\n>>\r\nendobj\r\n");

    // Compressed before the stream's dictionary is written, because Length needs the size. The
    // line end before endstream is not counted in it.
    const QByteArray compressed = CompressContent(m_strPageContent);
    RecordObjectOffset(page + 1, static_cast<unsigned>(m_nPosition));
    WriteToFile(Num(page + 1) + " 0 obj\r\n<< /ColorSpace /DeviceRGB\r\n/Filter/FlateDecode/Length " +
                Num(compressed.size()) + " >>stream\r\n");
    WriteToFile(compressed);
    WriteToFile("\r\nendstream\r\n");
    WriteToFile("endobj\r\n");
    m_strPageContent.clear();
    m_nCurY = kPageHeight;
    m_bPageOpen = false;
}

namespace {

// One deflate state per thread, reset for every page: setting a state up
// costs far more than compressing a page of report text.
class PageDeflater {
public:
    PageDeflater() { m_ready = deflateInit(&m_zs, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~PageDeflater()
    {
        if (m_ready) deflateEnd(&m_zs);
    }
    // zlib's internal state points back to its z_stream, so a copy would not work and would end
    // the same state twice.
    PageDeflater(const PageDeflater&) = delete;
    PageDeflater& operator=(const PageDeflater&) = delete;
    z_stream* Stream()
    {
        if (!m_ready || deflateReset(&m_zs) != Z_OK) return nullptr;
        return &m_zs;
    }

private:
    z_stream m_zs{};
    bool m_ready = false;
};

}  // namespace

// One zlib stream with a sync-flush point after every 20000 input bytes.
QByteArray CVerdanePdfParser::CompressContent(const QByteArray& text)
{
    constexpr qsizetype kChunk = 20000;
    constexpr unsigned kOut = 4000;
    thread_local PageDeflater deflater;
    QByteArray out;
    z_stream* zs = deflater.Stream();
    if (zs == nullptr) return out;
    out.reserve(text.size() / 4 + 64);
    unsigned char buffer[kOut];
    // A text of 45000 bytes goes in as chunks of 20000, 20000 and 5000 bytes, each flushed before
    // the next is handed over.
    for (qsizetype at = 0; at < text.size(); at += kChunk) {
        const qsizetype len = std::min(kChunk, text.size() - at);
        zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData() + at));
        zs->avail_in = static_cast<uInt>(len);
        for (;;) {
            zs->next_out = buffer;
            zs->avail_out = kOut;
            if (deflate(zs, Z_SYNC_FLUSH) != Z_OK) break;
            const unsigned produced = kOut - zs->avail_out;
            out.append(reinterpret_cast<const char*>(buffer), produced);
            // A completely filled buffer means more output may be waiting, so deflate is called
            // again without new input. Room left in the buffer means the chunk is fully flushed.
            if (produced == 0 || zs->avail_out != 0) break;
        }
    }
    int rc = Z_OK;
    // Z_OK here means the buffer filled up before the stream ended; Z_STREAM_END or an error
    // leaves the loop. An empty text runs just this part and still yields a complete zlib stream.
    do {
        zs->next_out = buffer;
        zs->avail_out = kOut;
        rc = deflate(zs, Z_FINISH);
        out.append(reinterpret_cast<const char*>(buffer), kOut - zs->avail_out);
    } while (rc == Z_OK);
    return out;
}

void CVerdanePdfParser::WritePages()
{
    QByteArray text = "3 0 obj\r\n<< \r\n/Type /Pages \r\n/Kids [ ";
    for (unsigned page : m_pageObjects) text += Num(page) + " 0 R ";
    text += "]\r\n/Count " + Num(m_pageObjects.size()) + " \r\n>>\r\nendobj\r\n";
    WriteObject(3, text);
}

void CVerdanePdfParser::WriteCatalog()
{
    WriteObject(m_nCatalogObject,
                Num(m_nCatalogObject) + " 0 obj\r\n<< \r\n/Type /Catalog \r\n/Pages 3 0 R\r\n>> \r\nendobj\r\n");
}

// Objects are not written in the order of their numbers: the page tree and the catalog come last,
// and a WinAnsi twin precedes the page that first uses it despite its higher number. WriteXref
// needs ascending numbers, and both lists are swapped in step so that an offset stays with its
// object.
void CVerdanePdfParser::SortObjectTable()
{
    bool swapped = true;
    while (swapped && m_objectNumbers.size() > 1) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < m_objectNumbers.size(); ++i) {
            if (m_objectNumbers[i] > m_objectNumbers[i + 1]) {
                std::swap(m_objectNumbers[i], m_objectNumbers[i + 1]);
                std::swap(m_objectOffsets[i], m_objectOffsets[i + 1]);
                swapped = true;
            }
        }
    }
}

QByteArray CVerdanePdfParser::FormatXrefEntry(unsigned offset)
{
    // An entry must be exactly 20 bytes, line end included, since readers compute an entry's place
    // from its number. Offset 1234 becomes "0000001234 00000 n" and CR LF; the free entries in
    // WriteXref reach 20 with a space and LF.
    return Num(offset).rightJustified(10, '0') + " 00000 n\r\n";
}

void CVerdanePdfParser::WriteXref()
{
    SortObjectTable();
    m_nXrefOffset = m_nPosition;
    // Object 0 counts too, so the size is the highest number plus one.
    m_nXrefCount = m_objectNumbers.isEmpty() ? 1 : m_objectNumbers.last() + 1;
    QByteArray text = "xref\n0 " + Num(m_nXrefCount) + "\n";
    unsigned next = 0;
    for (qsizetype i = 0; i < m_objectNumbers.size(); ++i) {
        // Fills each gap with free entries, so that an entry's position equals its object number:
        // object 0 before the catalog, 2 before the page tree, 4 before the first font.
        for (; next < m_objectNumbers[i]; ++next) text += "0000000000 65535 f \n";
        text += FormatXrefEntry(m_objectOffsets[i]);
        next = m_objectNumbers[i] + 1;
    }
    WriteToFile(text);
}

void CVerdanePdfParser::WriteTrailer()
{
    WriteToFile("trailer\r\n<<\r\n/Size " + Num(m_nXrefCount) + "\r\n/Root " + m_strRootObject +
                " 0 R \r\n>>\r\nstartxref\r\n" + Num(m_nXrefOffset) + "\r\n%%EOF\n");
}

bool CVerdanePdfParser::ClosePdfFile()
{
    if (!m_file.isOpen()) {
        // When CreatePdfFile failed, its more exact message is kept.
        if (m_strLastError.isEmpty()) m_strLastError = QStringLiteral("The PDF file was never created.");
        return false;
    }
    if (!m_bPageOpen) {
        m_strLastError = QStringLiteral("The PDF report was never begun.");
        // After cancelWriting, commit discards the temporary file and leaves the target as it was.
        m_file.cancelWriting();
        m_file.commit();
        return false;
    }
    // The last page has to be finished first, since its head and foot may still use a new font.
    // The Unicode fonts follow once no more text can be added, and the cross-reference table needs
    // the offsets of all objects before it.
    FinishPage();
    WriteUnicodeFonts();
    m_nCatalogObject = 1;
    WritePages();
    WriteCatalog();
    WriteXref();
    m_strRootObject = "1";
    WriteTrailer();
    if (m_bWriteFailed) {
        m_file.cancelWriting();
        m_file.commit();
        return false;
    }
    if (!m_file.commit()) {
        m_strLastError = QStringLiteral("The PDF file \"%1\" cannot be saved: %2")
                             .arg(QFileInfo(m_file.fileName()).fileName(), m_file.errorString());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- text beyond ASCII

QByteArray CVerdanePdfParser::WinAnsiTwinResource(int fontIndex)
{
    auto it = m_winAnsiTwins.find(fontIndex);
    if (it == m_winAnsiTwins.end()) {
        // The twin is the same standard font with WinAnsi encoding, made on its first use. It can
        // go straight to the file while a page is open, because the page itself is still just a
        // buffer.
        const unsigned object = ++m_nLastObject;
        WriteObject(object, Num(object) + " 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/BaseFont /" +
                                StandardFontName(fontIndex).toLatin1() +
                                "\r\n/Encoding /WinAnsiEncoding\r\n>>endobj\r\n");
        it = m_winAnsiTwins.emplace(fontIndex, object).first;
    }
    // Needed for an existing twin as well: each page has to list the fonts it uses.
    m_pageTwins.insert(fontIndex);
    return "/F" + Num(fontIndex) + 'W';
}

QByteArray CVerdanePdfParser::UnicodeFontResource(int fontIndex) { return "/FU" + Num(fontIndex); }

// Text beyond WinAnsi, as runs of characters that share a Unicode font: the
// first run's font is selected before the text object so that a text in one
// font reads "BT x y Td <codes> Tj ET"; later runs switch font inside it and
// go on where the previous run ended.
QByteArray CVerdanePdfParser::UnicodeText(const QString& text, const QByteArray& at)
{
    // The q and Q pair restores the font selected before, so ASCII text that follows still matches
    // m_nDrawFontIndex and m_nDrawFontSize.
    QByteArray out = "q\r\n";
    int current = -1;
    ForEachCodePoint(text, [&](char32_t cp, qsizetype, int) {
        const UnicodeGlyph choice = ChooseUnicodeGlyph(cp);
        if (choice.font != current) {
            if (current >= 0) out += "> Tj\r\n";
            out += UnicodeFontResource(choice.font) + ' ' + Num(m_nDrawFontSize) + " Tf\r\n";
            if (current < 0) out += "BT\r\n" + at;
            out += '<';
            current = choice.font;
        }
        out += UnicodeFont(choice.font).Code(cp, choice.glyph);
    });
    if (current < 0) out += "BT\r\n" + at + "<";
    out += "> Tj\r\nET\r\nQ\r\n";
    return out;
}

PdfUnicodeFont& CVerdanePdfParser::UnicodeFont(int fontIndex)
{
    auto it = m_unicodeFonts.find(fontIndex);
    if (it == m_unicodeFonts.end()) {
        it = m_unicodeFonts
                 .emplace(fontIndex, PdfUnicodeFont(*TrueTypeFont::UnicodeFallback(fontIndex), m_nLastObject + 1))
                 .first;
        // Reserves the font's whole block of object numbers at once. Pages and twins created
        // before the font is written then get numbers behind the block.
        m_nLastObject += PdfUnicodeFont::kObjectCount;
    }
    m_pageUnicodeFonts.insert(fontIndex);
    return it->second;
}

void CVerdanePdfParser::WriteUnicodeFonts()
{
    for (const auto& [index, font] : m_unicodeFonts)
        font.Write([this](unsigned object, const QByteArray& bytes) { WriteObject(object, bytes); });
}

// ---------------------------------------------------------------- drawing

void CVerdanePdfParser::SetFillColor(int r, int g, int b)
{
    QByteArray& c = m_strPageContent;
    c += ColorComponent(r);
    c += ' ';
    c += ColorComponent(g);
    c += ' ';
    c += ColorComponent(b);
    c += "  rg \r\n0 w\r\n";
}

void CVerdanePdfParser::SelectPdfFont(const QString& resource, int size)
{
    m_strPageContent += resource.toLatin1();
    m_strPageContent += ' ';
    AppendInt(m_strPageContent, size);
    m_strPageContent += " Tf\r\n";
    // The index is read back from the name, "/F6" giving 6, so that AddText can find the WinAnsi
    // twin of the font in use.
    m_nDrawFontIndex = resource.mid(2).toInt();
    m_nDrawFontSize = size;
}

QString CVerdanePdfParser::FontResourceName(const QString& baseFont)
{
    return QStringLiteral("/F%1").arg(StandardFontIndex(baseFont));
}

void CVerdanePdfParser::AddText(const QString& text, int x, bool bRaise)
{
    const int y = m_nCurY + (bRaise ? 1 : 0);
    // Text takes one of three ways: ASCII in the selected font, WinAnsi in that font's twin,
    // anything beyond in the Unicode fonts. The last two choose their font for the whole text, not
    // for single characters.
    if (IsAscii(text)) {
        QByteArray& c = m_strPageContent;
        c += "BT\r\n";
        AppendInt(c, x);
        c += ' ';
        AppendInt(c, y);
        c += " Td\r\n(";
        AppendEscapedAscii(c, text);
        c += ") Tj\r\nET\r\n";
        return;
    }
    const QByteArray at = Num(x) + ' ' + Num(y) + " Td\r\n";
    QByteArray bytes;
    if (!EncodeWinAnsi(text, &bytes)) {
        if (HaveUnicodeFont()) {
            m_strPageContent += UnicodeText(text, at);
            return;
        }
        // Without the Unicode font, a character WinAnsi cannot carry shows as '?'.
        bytes.clear();
        for (QChar c : text) {
            const int code = WinAnsiCode(c.unicode());
            // A surrogate pair thus shows as one '?', put there by its first half.
            if (c.isLowSurrogate()) continue;
            bytes.append(code < 0 ? '?' : static_cast<char>(code));
        }
    }
    m_strPageContent += "q\r\n" + WinAnsiTwinResource(m_nDrawFontIndex) + ' ' + Num(m_nDrawFontSize) + " Tf\r\nBT\r\n" +
                        at + '(' + EscapeLiteral(bytes) + ") Tj\r\nET\r\nQ\r\n";
}

void CVerdanePdfParser::DrawLine(int x1, int top1, int x2, int top2)
{
    // The tops count down from the upper page edge, while PDF counts up from the lower one.
    // WriteRowLine passes 792 - 15 - y, which comes out as y + 15.
    QByteArray& c = m_strPageContent;
    c += "0 w\r\n0.803922 0.803922 0.803922 RG\r\n";
    AppendInt(c, x1);
    c += ' ';
    AppendInt(c, kPageHeight - top1);
    c += " m\r\n";
    AppendInt(c, x2);
    c += ' ';
    AppendInt(c, kPageHeight - top2);
    c += " l\r\nS\r\n";
}

void CVerdanePdfParser::FillRectangle(int left, int right, int lowerTop, int upperTop, int r, int g, int b)
{
    // LowerTop is the larger of the two tops, since it lies further down. The rule under the
    // title, with tops 73 and 72 from 80 to 532, becomes "80 719 452 1 re". The fill colour stays
    // set afterwards, so text drawn next needs its own.
    m_strPageContent += "0 w\r\n\r\n" + ColorComponent(r) + ' ' + ColorComponent(g) + ' ' + ColorComponent(b) +
                        " rg\r\n" + Num(left) + ' ' + Num(kPageHeight - lowerTop) + ' ' + Num(right - left) + ' ' +
                        Num(lowerTop - upperTop) + " re f\r\n";  // a few per report: clarity over speed
}

void CVerdanePdfParser::AddPageDecorations()
{
    SetFillColor(0, 0, 0);
    SelectPdfFont(FontResourceName(QStringLiteral("Helvetica")), 8);
    // The fixed heights lie outside the table area: 40 is below the margin of 80, and 752 and 772
    // are above 712, where a continued page begins. They overwrite the current height, so this may
    // run just when the page's content is complete.
    m_nCurY = 40;
    AddText(QStringLiteral("Page - %1").arg(m_nPageCount), 300, false);
    SetFillColor(193, 193, 193);
    m_nCurY = 772;
    AddText(QStringLiteral("Ostrik Kestrana : ") + MakerWebAddressWithoutScheme(), 80, false);
    m_nCurY = 752;
    AddText(QStringLiteral("Report : ") + m_strTitle + QStringLiteral(" Creation Time : ") + m_strCreationTime, 80,
            false);
}

// ---------------------------------------------------------------- report layout

void CVerdanePdfParser::BeginReportCommon(const QString& title, const QString& creationTime, const QString& domainName,
                                          const QString& selectedOUs)
{
    m_strTitle = title;
    m_strCreationTime = creationTime;
    m_nMargin = 80;
    m_nPageCount = 0;
    NewPage();
    const QString bold = FontResourceName(QStringLiteral("Helvetica-Bold"));
    const QString plain = FontResourceName(QStringLiteral("Helvetica"));
    SetFillColor(0, 0, 0);
    SelectPdfFont(bold, 14);
    // Baselines run down from 792: the title at 724, then 707, 690 and 673. BeginReport ends at
    // 656 and BeginReportWithDays, with one line more, at 639.
    m_nCurY -= 68;
    AddText(title, 80, false);
    m_nCurY -= 17;
    SelectPdfFont(bold, 10);
    AddText(QStringLiteral("Generated on: "), 80, false);
    SelectPdfFont(plain, 8);
    AddText(creationTime, 160, false);
    SelectPdfFont(bold, 10);
    SetFillColor(0, 0, 0);
    m_nCurY -= 17;
    AddText(QStringLiteral("Domain Name: "), 80, false);
    SelectPdfFont(plain, 8);
    AddText(domainName, 160, false);
    m_nCurY -= 17;
    SelectPdfFont(bold, 10);
    AddText(QStringLiteral("Selected OUs: "), 80, false);
    SelectPdfFont(plain, 8);
    AddText(selectedOUs, 160, false);
}

void CVerdanePdfParser::BeginReport(const QString& title, const QString& creationTime, const QString& domainName,
                                    const QString& selectedOUs)
{
    // Without an open file no page is begun, so the table calls that follow do nothing and
    // ClosePdfFile reports the reason.
    if (!m_file.isOpen()) return;
    BeginReportCommon(title, creationTime, domainName, selectedOUs);
    FillRectangle(80, kPageWidth - 80, 80 - 7, 80 - 8, 0, 0, 255);
    m_nCurY -= 17;
}

void CVerdanePdfParser::BeginReportWithDays(const QString& title, const QString& creationTime,
                                            const QString& domainName, const QString& selectedOUs,
                                            const QString& selectedDays)
{
    if (!m_file.isOpen()) return;
    BeginReportCommon(title, creationTime, domainName, selectedOUs);
    m_nCurY -= 17;
    SelectPdfFont(FontResourceName(QStringLiteral("Helvetica-Bold")), 10);
    AddText(QStringLiteral("Selected Days: "), 80, false);
    SelectPdfFont(FontResourceName(QStringLiteral("Helvetica")), 8);
    AddText(selectedDays, 160, false);
    FillRectangle(80, kPageWidth - 80, 80 - 7, 80 - 8, 0, 0, 255);
    m_nCurY -= 17;
}

bool CVerdanePdfParser::BreakPageIfBelowMargin()
{
    // A height of exactly 80 still takes a line; 79 starts a new page at 712. The new content
    // stream begins with no font and default colours, so callers break first and select both
    // afterwards.
    if (m_nCurY >= m_nMargin) return false;
    FinishPage();
    NewPage();
    m_nCurY = kPageHeight - m_nMargin;
    return true;
}

void CVerdanePdfParser::WriteTableHeader(const QStringList& cells, bool bMoreLines, bool bLastOfSeveral,
                                         bool bMiddleLine)
{
    // The check for cells also keeps the column width from being divided by zero.
    if (!m_bPageOpen || cells.isEmpty()) return;
    BreakPageIfBelowMargin();
    // Wrapping uses the font selected for measuring, so this has to be the font WriteHeaderLine
    // draws with.
    SetMeasureFont(QStringLiteral("Helvetica-Bold"));
    const QList<QStringList> lines = WrapRow(cells);
    if (lines.size() > 1) {
        const qsizetype last = lines.size() - 1;
        // The caller's flags count just for a header that fits on one line. Of three lines, the
        // first gets "more lines", the second that and "middle", the third "last of several".
        for (qsizetype i = 0; i <= last; ++i) WriteHeaderLine(lines[i], i<last, i == last, i> 0 && i < last);
        return;
    }
    WriteHeaderLine(cells, bMoreLines, bLastOfSeveral, bMiddleLine);
}

void CVerdanePdfParser::WriteHeaderLine(const QStringList& cells, bool bMoreLines, bool bLastOfSeveral,
                                        bool bMiddleLine)
{
    const int m = m_nMargin;
    BreakPageIfBelowMargin();
    if (!bMoreLines && !bLastOfSeveral) m_nCurY -= 10;
    const int y = m_nCurY;
    // Lines after the first get no top edge, so a wrapped header looks like one box. With the
    // first at y 700, its frame spans 680 to 700; the next, at 683, fills 664 to 682 and paints
    // over the edge at 680.
    const int upper = (!bLastOfSeveral && !bMiddleLine) ? kPageHeight - y : kPageHeight + 1 - y;
    FillRectangle(m, kPageWidth - m, kPageHeight + 20 - y, upper, 202, 218, 227);
    FillRectangle(m + 1, kPageWidth - 1 - m, kPageHeight + 19 - y, kPageHeight + 1 - y, 228, 237, 241);
    const int n = static_cast<int>(cells.size());
    // Whole points per column: three columns get 150 each, and the 2 left over widen the last one.
    const int cw = (kPageWidth - 2 * m) / n;
    for (int k = 1; k < n; ++k) DrawLine(m + k * cw, kPageHeight - y, m + k * cw, kPageHeight + 20 - y);
    SetFillColor(3, 5, 69);
    m_nCurY -= 17;
    SelectPdfFont(FontResourceName(QStringLiteral("Helvetica-Bold")), 8);
    for (int k = 0; k < n; ++k) AddText(cells[k], m + k * cw + 1, true);
    if (!bMoreLines) m_nCurY -= 17;
}

void CVerdanePdfParser::WriteTableRow(const QStringList& cells, bool bLastLine, bool /*unused*/)
{
    if (!m_bPageOpen || cells.isEmpty()) return;
    SetMeasureFont(QStringLiteral("Helvetica"));
    const QList<QStringList> lines = WrapRow(cells);
    if (lines.size() > 1) {
        const qsizetype last = lines.size() - 1;
        // Each line checks for a page break by itself, so a wrapped row may continue on the next
        // page. Its last line closes the row, whatever the caller passed.
        for (qsizetype i = 0; i <= last; ++i) WriteRowLine(lines[i], i == last);
        return;
    }
    WriteRowLine(cells, bLastLine);
}

void CVerdanePdfParser::WriteRowLine(const QStringList& cells, bool bLastLine)
{
    const int m = m_nMargin;
    const bool broke = BreakPageIfBelowMargin();
    const int y = m_nCurY;
    if (bLastLine) {
        // A line's box reaches from y - 5 to y + 15. When this line opened a new page, it draws
        // the upper rule as well as the lower one.
        if (broke) DrawLine(m, kPageHeight - 15 - y, kPageWidth - m, kPageHeight - 15 - y);
        DrawLine(m, kPageHeight + 5 - y, kPageWidth - m, kPageHeight + 5 - y);
    }
    DrawLine(m, kPageHeight - 15 - y, m, kPageHeight + 5 - y);
    DrawLine(kPageWidth - m, kPageHeight - 15 - y, kPageWidth - m, kPageHeight + 5 - y);
    const int n = static_cast<int>(cells.size());
    const int cw = (kPageWidth - 2 * m) / n;
    for (int k = 1; k < n; ++k) DrawLine(m + k * cw, kPageHeight - 15 - y, m + k * cw, kPageHeight + 5 - y);
    SetFillColor(0, 0, 0);
    SelectPdfFont(FontResourceName(QStringLiteral("Helvetica")), 8);
    for (int k = 0; k < n; ++k) AddText(cells[k], m + k * cw + 1, false);
    // Lines of one row are 10 points apart, and a new row starts 15 below the last.
    m_nCurY -= bLastLine ? 15 : 10;
}

// ---------------------------------------------------------------- measuring

void CVerdanePdfParser::SetMeasureFont(const QString& baseFont)
{
    if (baseFont == m_strMeasureFontName && m_nMeasureFontSize == 8) return;
    m_nMeasureFontSize = 8;
    m_strMeasureFontName = baseFont;
    const int index = StandardFontIndex(baseFont);
    // Index 0 stands for a name that is no standard font; it is measured as Helvetica.
    m_nMeasureFontIndex = index != 0 ? index : kHelvetica;
}

long long CVerdanePdfParser::TextWidthMilliEm(const QString& text) const
{
    long long sum = 0;
    bool winAnsi = true;
    for (QChar c : text) {
        const int code = WinAnsiCode(c.unicode());
        if (code < 0) {
            // One character beyond WinAnsi discards the sum, because AddText then draws the whole
            // text in the Unicode fonts, whose widths differ.
            winAnsi = false;
            break;
        }
        sum += StandardGlyphWidth(m_nMeasureFontIndex, static_cast<unsigned char>(code));
    }
    if (winAnsi) return sum;
    sum = 0;
    ForEachCodePoint(text, [&](char32_t cp, qsizetype, int) { sum += UnicodeCharacterWidth(cp); });
    return sum;
}

// A character beyond WinAnsi is as wide as its Unicode glyph; without any
// Unicode font it is drawn as '?' in the standard font.
long long CVerdanePdfParser::UnicodeCharacterWidth(char32_t character) const
{
    const UnicodeGlyph choice = ChooseUnicodeGlyph(character);
    return choice.font >= 0 ? UnicodeGlyphWidth(choice) : StandardGlyphWidth(m_nMeasureFontIndex, '?');
}

// Device units = milli-em x size / 1000 points x 760 / 452.
bool CVerdanePdfParser::FitsWidth(long long milliEm, int maxWidth) const
{
    const int size = m_nMeasureFontSize > 0 ? m_nMeasureFontSize : 8;
    // Cross-multiplied to avoid rounding. Four columns have 190 units each, which allows 14125
    // milli-em at size 8; that is 113 points, the column width drawn.
    return milliEm * size * kMeasureWidth <= static_cast<long long>(maxWidth) * 1000 * (kPageWidth - 2 * 80);
}

int CVerdanePdfParser::MeasureText(const QString& text) const
{
    const int size = m_nMeasureFontSize > 0 ? m_nMeasureFontSize : 8;
    const long long scaled = TextWidthMilliEm(text) * size * kMeasureWidth;
    const long long divisor = 1000LL * (kPageWidth - 2 * 80);
    // Rounded up, so a result within maxWidth agrees with FitsWidth: 14125 milli-em give 190,
    // 14126 give 191.
    return static_cast<int>((scaled + divisor - 1) / divisor);
}

QStringList CVerdanePdfParser::WrapCell(const QString& cell, int maxWidth) const
{
    if (FitsWidth(TextWidthMilliEm(cell), maxWidth)) return {cell};
    QStringList lines;
    const bool winAnsi = IsWinAnsiText(cell);
    QString current;
    long long currentWidth = 0;
    ForEachCodePoint(cell, [&](char32_t cp, qsizetype at, int units) {
        long long width = 0;
        if (winAnsi)
            width = StandardGlyphWidth(m_nMeasureFontIndex,
                                       static_cast<unsigned char>(WinAnsiCode(static_cast<char16_t>(cp))));
        else
            width = UnicodeCharacterWidth(cp);
        // Lines break at any character, not at words. In 190 units, 21 letters of 667 milli-em
        // make 14007 and fit; the 22nd would make 14674 and moves down. A character too wide for
        // the column still gets a line, as an empty line is never closed here.
        if (!current.isEmpty() && !FitsWidth(currentWidth + width, maxWidth)) {
            lines.append(current);  // the character starts the next line
            current.clear();
            currentWidth = 0;
        }
        current += QStringView(cell).mid(at, units);
        currentWidth += width;
    });
    lines.append(current);
    return lines;
}

QString CVerdanePdfParser::WrapCellLine(const QString& cell, int line, int maxWidth) const
{
    return WrapCell(cell, maxWidth).value(line);
}

QList<QStringList> CVerdanePdfParser::WrapRow(const QStringList& cells) const
{
    const int n = static_cast<int>(cells.size());
    const int mw = kMeasureWidth / std::max(n, 1);
    bool allFit = true;
    for (const QString& cell : cells) {
        if (!FitsWidth(TextWidthMilliEm(cell), mw)) {
            allFit = false;
            break;
        }
    }
    if (allFit) return {cells};
    QList<QStringList> wrapped;
    qsizetype lines = 1;
    for (const QString& cell : cells) {
        wrapped.append(WrapCell(cell, mw));
        lines = std::max(lines, wrapped.last().size());
    }
    QList<QStringList> rows;
    for (qsizetype i = 0; i < lines; ++i) {
        QStringList row;
        // Shorter cells are padded with empty text, so each line has all the columns: cells of 1
        // and 3 lines give three rows, the first cell blank in the last two.
        for (const QStringList& cellLines : wrapped) row.append(cellLines.value(i));
        rows.append(row);
    }
    return rows;
}

// Depends on the measuring font set last: the same cells can need more lines in bold than in
// plain. The result is at least 1, even without cells.
int CVerdanePdfParser::CountRowLines(const QStringList& cells) const { return static_cast<int>(WrapRow(cells).size()); }

QStringList CVerdanePdfParser::GetRowLine(const QStringList& cells, int line) const
{
    // A line number out of range gives an empty list.
    return WrapRow(cells).value(line);
}

}  // namespace ok
