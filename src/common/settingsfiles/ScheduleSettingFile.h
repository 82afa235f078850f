#pragma once

#include "common/reportdocs/ReportKinds.h"
#include "common/settingsfiles/OuScope.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ok {

// Day texts: "1", "7", "15", "30", "All" or "Custom " and a count.
// The day choice lists' items, index 0..5: "1 Day", "7 Days", "15 Days",
// "30 Days", "All Days", "Custom".
QString DayTextFromChoice(int index, const QString& customCount);
// The choice index of a day text (-1 when none fits) and, for "Custom", the
// count (the text after the last blank).
int DayChoiceIndex(const QString& dayText, QString* customCount = nullptr);
// The scheduler's reading of a day range: none for exactly "All", else the
// number of the text after the last blank (the whole text without a blank).
std::optional<int> DayRangeCount(const QString& dayText);

// One report kind as a schedule file holds it.
struct ScheduledReport {
    QString m_strTitle;  // empty when the kind is not chosen
    QString m_strDays;   // the day-range line (kinds with a day range only)
    bool operator==(const ScheduledReport&) const = default;
};

// ScheduleSetting/<name>: one scheduled report.
struct ScheduleSettingFile {
    QString m_strScheduleName;
    QString m_strDescription;
    std::array<ScheduledReport, kReportKindCount> m_reports;  // in file order
    bool m_bCSV = false;                                      // the format lines are exactly "CSV", "PDF", "HTML"
    bool m_bPDF = false;
    bool m_bHTML = false;
    QString m_strSubject;      // as typed; may be empty
    QString m_strRecipients;   // stored form (see NormaliseRecipientList)
    QStringList m_arrEntries;  // entry lines, file order
    OuScope m_ouScope;

    const ScheduledReport& Report(ReportKind kind) const;
    bool IsChosen(ReportKind kind) const;
    // Chooses KIND with its fixed title; DAY_TEXT is kept for kinds with a
    // day range. Unchoose empties both.
    void Choose(ReportKind kind, const QString& dayText = QString());
    void Unchoose(ReportKind kind);

    // The scheduled-reports page's texts: the chosen titles in file order
    // joined by ","; the chosen formats ("CSV", "PDF", "HTML") joined by ",".
    QString ReportTitles() const;
    QString Formats() const;

    bool operator==(const ScheduleSettingFile&) const = default;
};

// One scheduled report as the scheduled-reports page lists and shows it.
struct ScheduleAccountStruct {
    QString m_strName;
    QString m_strDescription;
    QString m_strOUs;           // "All", or the OU names joined by ";"
    QString m_strScheduleText;  // the sentence of each entry, each followed by CR LF
    QString m_strFormats;       // chosen formats joined by ","
    QString m_strReportTitles;  // chosen titles in file order joined by ","
    QString m_strSubject;
    QString m_strRecipients;

    static ScheduleAccountStruct FromFile(const ScheduleSettingFile& schedule);
    bool operator==(const ScheduleAccountStruct&) const = default;
};

// "ScheduleSetting" in DOMAIN_FOLDER, looked up ignoring case.
QString ScheduleFolderPath(const QString& domainFolder);
// The file of schedule NAME (an existing file whose name equals NAME ignoring
// case, else NAME itself); empty when NAME cannot be a file name.
QString ScheduleFilePath(const QString& domainFolder, const QString& name);

QString EncodeScheduleSettingFile(const ScheduleSettingFile& schedule);
// Reads by the readers' rules: name, description, each title and, after a
// non-empty title of a kind with a day range, its day line; the three format
// lines; subject; recipients; the "<" line (a ">" there means no entries);
// entry lines up to ">" or the end of the file (empty and "<" lines passed
// over); the OU tail. Missing lines read as empty.
ScheduleSettingFile DecodeScheduleSettingFile(const QString& text);

std::optional<ScheduleSettingFile> ReadScheduleSettingFile(const QString& path);
// The same for the scheduler, which acts on it unattended: nothing either,
// with *DAMAGE saying why, when the file is there but cut short or damaged
// (see settingsfiles::ReadChecked); *DAMAGE is empty when it cannot be read.
std::optional<ScheduleSettingFile> ReadCheckedScheduleSettingFile(const QString& path, QString* damage);
// An empty description is written as "-"; recipients have their line breaks
// made separators. Refuses (false, *error set) a line that would break the
// layout (a line break in a one-value line; an entry line that is empty, "<"
// or ">"); writes atomically otherwise.
bool WriteScheduleSettingFile(const QString& path, const ScheduleSettingFile& schedule, QString* error = nullptr);

}  // namespace ok
