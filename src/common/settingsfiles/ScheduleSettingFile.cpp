/*
 * Turns one scheduled report's settings into lines of text and back, and derives the texts that
 * show it. The table kLines drives both directions: encoding and writing walk its rows to build
 * lines, decoding and reading walk the same rows to consume them, so each write hook must emit
 * exactly what its read hook takes. The public functions below mostly hand kFormat to the shared
 * settingsfiles templates. Day texts, report choices and the display struct work on values in
 * memory and touch no file.
 */
#include "common/settingsfiles/ScheduleSettingFile.h"

#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/ScheduleEntry.h"
#include "common/settingsfiles/SettingsFormat.h"
#include "common/settingsfiles/DomainFolderNames.h"
#include "common/settingsfiles/SettingsPaths.h"
#include "platform/DecimalText.h"
#include "platform/Utf16LineFile.h"

namespace ok {

namespace {

const QString kAll = QStringLiteral("All");
const QString kCustom = QStringLiteral("Custom");

using S = ScheduleSettingFile;
using settingsfiles::BuiltFile;
using settingsfiles::TextLine;

// Applied on writing only: the row has no reverse conversion, so an empty description comes back
// from the file as "-".
QString DashWhenEmpty(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

// Each report kind in file order: its title (empty when not chosen) and,
// after a title of a kind with a day range, the day line.
void WriteReports(BuiltFile& file, const S& s)
{
    // The index links two lists: slot i of m_reports belongs to kind i of
    // ReportKindsInFileOrder(). The file stores no kind beside the title, so position alone tells
    // the kinds apart.
    for (std::size_t i = 0; i < s.m_reports.size(); ++i) {
        const ScheduledReport& report = s.m_reports[i];
        file.lines.Add(report.m_strTitle, "report title");
        // An unchosen kind takes one line, a chosen kind with a day range two. ReadReports tests
        // the same condition; if the two differed, every later line would be read into the wrong
        // field.
        if (!report.m_strTitle.isEmpty() && ReportKindsInFileOrder()[i].hasDayLine)
            file.lines.Add(report.m_strDays, "day range");
    }
}

void ReadReports(Utf16LineReader& reader, S& s)
{
    for (std::size_t i = 0; i < s.m_reports.size(); ++i) {
        ScheduledReport& report = s.m_reports[i];
        report.m_strTitle = reader.ReadLine();
        if (!report.m_strTitle.isEmpty() && ReportKindsInFileOrder()[i].hasDayLine)
            report.m_strDays = reader.ReadLine();
    }
}

// One line per document format: its word when chosen, else empty.
struct FormatMark {
    bool S::*chosen;
    QLatin1String word;
};
// The order here is both the order of the lines in the file and the order of the words in
// Formats().
constexpr FormatMark kFormatMarks[] = {
    {&S::m_bCSV, QLatin1String("CSV")},
    {&S::m_bPDF, QLatin1String("PDF")},
    {&S::m_bHTML, QLatin1String("HTML")},
};

void WriteFormatMarks(BuiltFile& file, const S& s)
{
    // An unchosen format still writes an empty line, so the run is three lines long whatever is
    // chosen.
    for (const FormatMark& mark : kFormatMarks) file.lines.AddFixed(s.*mark.chosen ? QString(mark.word) : QString());
}

void ReadFormatMarks(Utf16LineReader& reader, S& s)
{
    // The comparison is exact, so "csv" or an empty line reads as not chosen; the line is consumed
    // either way.
    for (const FormatMark& mark : kFormatMarks) s.*mark.chosen = reader.ReadLine() == mark.word;
}

// "<", one line per entry, ">".
void WriteEntries(BuiltFile& file, const S& s)
{
    auto& lines = file.lines;
    lines.AddFixed(QStringLiteral("<"));
    for (const QString& entry : s.m_arrEntries) {
        // Refusing does not stop the loop: the reason is kept in the line list, and WriteFile
        // later returns false because of it. Such an entry could not be read back, since
        // ReadEntries skips or stops at these texts.
        if (entry.isEmpty() || entry == QLatin1String("<") || entry == QLatin1String(">"))
            lines.Refuse(QStringLiteral("an entry line is empty or a list mark"));
        lines.Add(entry, "entry line");
    }
    lines.AddFixed(QStringLiteral(">"));
}

// A ">" in place of the opening "<" means the list is empty; the list runs up
// to ">" or the end of the file, passing over empty and "<" lines.
void ReadEntries(Utf16LineReader& reader, S& s)
{
    // After a ">" here no second one is expected, so the next line read belongs to the OU tail.
    if (reader.ReadLine() == QLatin1String(">")) return;
    // Without a closing ">" this loop runs on through the OU tail and takes its lines as entries;
    // CheckEntries exists to catch that before a checked read decodes.
    while (!reader.AtEnd()) {
        const QString line = reader.ReadLine();
        if (line == QLatin1String(">")) break;
        if (line.isEmpty() || line == QLatin1String("<")) continue;
        s.m_arrEntries << line;
    }
}

// The entry list as the writer ends it: "<" (or ">" for none) and a closing ">".
QString CheckEntries(Utf16LineReader& reader)
{
    // Must be asked before ReadLine: past the end a line reads as empty, which would look like a
    // wrong opening mark instead of a file that stops early.
    const bool ended = reader.AtEnd();
    const QString first = reader.ReadLine();
    if (ended) return settingsfiles::EndsBefore(QStringLiteral("its entry list"), reader.LineNumber());
    if (first == QLatin1String(">")) return {};
    if (first != QLatin1String("<"))
        return QStringLiteral("line %1 is not the \"<\" that opens the entry list").arg(reader.LineNumber());
    // Kept now because the loop below moves the reader's line number on.
    const qsizetype opened = reader.LineNumber();
    while (!reader.AtEnd())
        if (reader.ReadLine() == QLatin1String(">")) return {};
    return QStringLiteral("the entry list that opens at line %1 has no closing \">\": it is cut short").arg(opened);
}

// Row order is the file layout, so moving a row changes the format of stored files. The OU tail
// stays last because it decides the final line feed.
constexpr settingsfiles::FormatLine<S> kLines[] = {
    TextLine(&S::m_strScheduleName, "schedule name"),
    TextLine(&S::m_strDescription, "description", DashWhenEmpty),
    settingsfiles::LineRun<S>("report titles and day ranges", WriteReports, ReadReports),
    settingsfiles::LineRun<S>("format marks", WriteFormatMarks, ReadFormatMarks),
    TextLine(&S::m_strSubject, "subject"),
    TextLine(&S::m_strRecipients, "recipients", JoinRecipientLines),
    settingsfiles::CheckedRun<S>("entry lines", WriteEntries, ReadEntries, CheckEntries),
    settingsfiles::OuTailLines<S>(),
};
constexpr settingsfiles::FileFormat<S> kFormat{kLines};

}  // namespace

QString DayTextFromChoice(int index, const QString& customCount)
{
    // Index 5 with the count "45" gives "Custom 45"; an index outside 0 to 5 gives an empty text.
    switch (index) {
        case 0: return QStringLiteral("1");
        case 1: return QStringLiteral("7");
        case 2: return QStringLiteral("15");
        case 3: return QStringLiteral("30");
        case 4: return kAll;
        case 5: return kCustom + QChar(u' ') + customCount;
        default: return QString();
    }
}

int DayChoiceIndex(const QString& dayText, QString* customCount)
{
    // Any blank marks a custom text: "Custom 45" returns 5 and sets the count to "45". For other
    // texts the caller's count is left untouched.
    if (dayText.contains(QChar(u' '))) {
        if (customCount != nullptr) *customCount = dayText.mid(dayText.lastIndexOf(QChar(u' ')) + 1);
        return 5;
    }
    // Positions must match cases 0 to 4 of DayTextFromChoice, as the position found is returned as
    // the choice index.
    static const QStringList kPlain = {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("15"),
                                       QStringLiteral("30"), kAll};
    return static_cast<int>(kPlain.indexOf(dayText));
}

std::optional<int> DayRangeCount(const QString& dayText)
{
    if (dayText == kAll) return std::nullopt;
    // Without a blank lastIndexOf gives -1, so mid starts at 0 and "7" is read whole; "Custom 45"
    // is read from "45".
    return ReadDecimalInt(dayText.mid(dayText.lastIndexOf(QChar(u' ')) + 1));
}

const ScheduledReport& ScheduleSettingFile::Report(ReportKind kind) const
{
    return m_reports[static_cast<std::size_t>(FileOrderIndex(kind))];
}

bool ScheduleSettingFile::IsChosen(ReportKind kind) const { return !Report(kind).m_strTitle.isEmpty(); }

void ScheduleSettingFile::Choose(ReportKind kind, const QString& dayText)
{
    ScheduledReport& report = m_reports[static_cast<std::size_t>(FileOrderIndex(kind))];
    const ReportKindInfo& info = ReportKindInfoOf(kind);
    report.m_strTitle = info.title;
    // Dropping the day text of a kind without a day line keeps the value equal to what a write and
    // read would return.
    report.m_strDays = info.hasDayLine ? dayText : QString();
}

void ScheduleSettingFile::Unchoose(ReportKind kind)
{
    m_reports[static_cast<std::size_t>(FileOrderIndex(kind))] = ScheduledReport();
}

QString ScheduleSettingFile::ReportTitles() const
{
    QStringList titles;
    for (const ScheduledReport& report : m_reports)
        if (!report.m_strTitle.isEmpty()) titles << report.m_strTitle;
    return titles.join(QChar(u','));
}

QString ScheduleSettingFile::Formats() const
{
    QStringList formats;
    for (const FormatMark& mark : kFormatMarks)
        if (this->*mark.chosen) formats << QString(mark.word);
    return formats.join(QChar(u','));
}

ScheduleAccountStruct ScheduleAccountStruct::FromFile(const ScheduleSettingFile& schedule)
{
    ScheduleAccountStruct account;
    account.m_strName = schedule.m_strScheduleName;
    account.m_strDescription = schedule.m_strDescription;
    account.m_strOUs = schedule.m_ouScope.OuText();
    for (const QString& entry : schedule.m_arrEntries)
        account.m_strScheduleText += DescribeScheduleEntry(entry) + QStringLiteral("\r\n");
    account.m_strFormats = schedule.Formats();
    account.m_strReportTitles = schedule.ReportTitles();
    account.m_strSubject = schedule.m_strSubject;
    account.m_strRecipients = schedule.m_strRecipients;
    return account;
}

QString ScheduleFolderPath(const QString& domainFolder)
{
    return settingsfiles::FolderInDomain(domainFolder, DomainFolderNames::ScheduleSetting());
}

QString ScheduleFilePath(const QString& domainFolder, const QString& name)
{
    return settingsfiles::NamedFileInDomain(domainFolder, DomainFolderNames::ScheduleSetting(), name);
}

// Does not report refusals: a line break in a one-line value becomes a blank here, while
// WriteScheduleSettingFile fails on it.
QString EncodeScheduleSettingFile(const ScheduleSettingFile& schedule)
{
    return settingsfiles::Encode(kFormat, schedule);
}

ScheduleSettingFile DecodeScheduleSettingFile(const QString& text) { return settingsfiles::Decode(kFormat, text); }

// DAMAGE must not be null, as it is cleared before the file is read. The text is walked twice,
// first by the checks and then by the decoder.
std::optional<ScheduleSettingFile> ReadCheckedScheduleSettingFile(const QString& path, QString* damage)
{
    return settingsfiles::ReadChecked(kFormat, path, damage);
}

std::optional<ScheduleSettingFile> ReadScheduleSettingFile(const QString& path)
{
    return settingsfiles::Read(kFormat, path);
}

// Lines are built in full before the path is used, so a refused value leaves an existing file as
// it was. Only the first refusal is named in ERROR.
bool WriteScheduleSettingFile(const QString& path, const ScheduleSettingFile& schedule, QString* error)
{
    return settingsfiles::Write(kFormat, path, schedule, error);
}

}  // namespace ok
