#include "common/settingsfiles/ScheduleSettingFile.h"

#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/ScheduleEntry.h"
#include "common/settingsfiles/SettingsLines.h"
#include "common/settingsfiles/SettingsPaths.h"
#include "platform/DecimalText.h"
#include "platform/Utf16LineFile.h"

namespace ok {

namespace {

const QString kCSV = QStringLiteral("CSV");
const QString kPDF = QStringLiteral("PDF");
const QString kHTML = QStringLiteral("HTML");
const QString kAll = QStringLiteral("All");
const QString kCustom = QStringLiteral("Custom");

settingsfiles::BuiltFile BuildFile(const ScheduleSettingFile& s)
{
    settingsfiles::BuiltFile out;
    auto& lines = out.lines;
    lines.Add(s.m_strScheduleName, "schedule name");
    lines.Add(s.m_strDescription.isEmpty() ? QStringLiteral("-") : s.m_strDescription, "description");
    for (std::size_t i = 0; i < s.m_reports.size(); ++i) {
        const ScheduledReport& report = s.m_reports[i];
        lines.Add(report.m_strTitle, "report title");
        if (!report.m_strTitle.isEmpty() && ReportKindsInFileOrder()[i].hasDayLine)
            lines.Add(report.m_strDays, "day range");
    }
    lines.AddFixed(s.m_bCSV ? kCSV : QString());
    lines.AddFixed(s.m_bPDF ? kPDF : QString());
    lines.AddFixed(s.m_bHTML ? kHTML : QString());
    lines.Add(s.m_strSubject, "subject");
    lines.Add(JoinRecipientLines(s.m_strRecipients), "recipients");
    lines.AddFixed(QStringLiteral("<"));
    for (const QString& entry : s.m_arrEntries) {
        if (entry.isEmpty() || entry == QLatin1String("<") || entry == QLatin1String(">"))
            lines.Refuse(QStringLiteral("an entry line is empty or a list mark"));
        lines.Add(entry, "entry line");
    }
    lines.AddFixed(QStringLiteral(">"));
    out.finalLineFeed = settingsfiles::AddOuTail(lines, s.m_ouScope);
    return out;
}

}  // namespace

QString DayTextFromChoice(int index, const QString& customCount)
{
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
    if (dayText.contains(QChar(u' '))) {
        if (customCount != nullptr) *customCount = dayText.mid(dayText.lastIndexOf(QChar(u' ')) + 1);
        return 5;
    }
    static const QStringList kPlain = {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("15"),
                                       QStringLiteral("30"), kAll};
    return static_cast<int>(kPlain.indexOf(dayText));
}

std::optional<int> DayRangeCount(const QString& dayText)
{
    if (dayText == kAll) return std::nullopt;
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
    if (m_bCSV) formats << kCSV;
    if (m_bPDF) formats << kPDF;
    if (m_bHTML) formats << kHTML;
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
    return settingsfiles::FolderInDomain(domainFolder, QStringLiteral("ScheduleSetting"));
}

QString ScheduleFilePath(const QString& domainFolder, const QString& name)
{
    return settingsfiles::NamedFileInDomain(domainFolder, QStringLiteral("ScheduleSetting"), name);
}

QString EncodeScheduleSettingFile(const ScheduleSettingFile& schedule)
{
    return settingsfiles::JoinFile(BuildFile(schedule));
}

ScheduleSettingFile DecodeScheduleSettingFile(const QString& text)
{
    Utf16LineReader reader(text);
    ScheduleSettingFile s;
    s.m_strScheduleName = reader.ReadLine();
    s.m_strDescription = reader.ReadLine();
    for (std::size_t i = 0; i < s.m_reports.size(); ++i) {
        ScheduledReport& report = s.m_reports[i];
        report.m_strTitle = reader.ReadLine();
        if (!report.m_strTitle.isEmpty() && ReportKindsInFileOrder()[i].hasDayLine)
            report.m_strDays = reader.ReadLine();
    }
    s.m_bCSV = reader.ReadLine() == kCSV;
    s.m_bPDF = reader.ReadLine() == kPDF;
    s.m_bHTML = reader.ReadLine() == kHTML;
    s.m_strSubject = reader.ReadLine();
    s.m_strRecipients = reader.ReadLine();
    // The list opens with "<"; a ">" in its place means the list is empty.
    if (reader.ReadLine() != QLatin1String(">")) {
        while (!reader.AtEnd()) {
            const QString line = reader.ReadLine();
            if (line == QLatin1String(">")) break;
            if (line.isEmpty() || line == QLatin1String("<")) continue;
            s.m_arrEntries << line;
        }
    }
    s.m_ouScope = ReadOuTail(reader);
    return s;
}

std::optional<ScheduleSettingFile> ReadScheduleSettingFile(const QString& path)
{
    return settingsfiles::ReadWith(path, DecodeScheduleSettingFile);
}

bool WriteScheduleSettingFile(const QString& path, const ScheduleSettingFile& schedule, QString* error)
{
    return settingsfiles::WriteFile(path, BuildFile(schedule), error);
}

}  // namespace ok
