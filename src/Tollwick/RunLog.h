#pragma once

// The scheduler's two run logs ("OKZEAlertlogfile", "OKZESchlogfile"):
// UTF-16LE, no byte-order mark, every line ended by U+000A. Line 1 names the
// day ("%B%d%Y", English); the lines after it, up to the first empty line,
// are the runs of that day.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace ok::tollwick {

inline QString AlertLogFileName() { return QStringLiteral("OKZEAlertlogfile"); }
inline QString ScheduleLogFileName() { return QStringLiteral("OKZESchlogfile"); }

// What a log holds: its day line and the meaningful lines after it.
struct RunLogContent {
    QString day;
    QStringList lines;
    // True when the file holds more than that (text after an empty line, or a
    // last line without its line feed): appending at its end would be lost.
    bool hasTrailingText = false;
};

// Reads PATH; empty optional when it cannot be opened.
std::optional<RunLogContent> ReadRunLog(const QString& path);

// The exact bytes of a log: DAY and every line, each followed by U+000A.
QString RunLogText(const QString& day, const QStringList& lines);

// Writes the whole log atomically (a reader never sees half a file).
bool WriteRunLog(const QString& path, const QString& day, const QStringList& lines, QString* error = nullptr);

// Adds LINE to the log of DAY. With UNLESS_PRESENT nothing changes when the
// line is already among the meaningful lines. When the file is missing,
// belongs to another day or holds text after its meaningful part, the log is
// rebuilt from KNOWN (the runs the caller holds in memory) plus LINE, so a
// recorded run is never lost to an append that could not be read back.
// False (with *error) only when nothing could be written.
bool AddRunLogLine(const QString& path, const QString& day, const QString& line, bool unlessPresent,
                   const QStringList& known, QString* error = nullptr);

// One run of a scheduled report entry: the key of list 1001.
struct ScheduleRunRow {
    QString domain;
    QString scheduleName;
    QString scheduleType;
    QString scheduleTime;
    bool operator==(const ScheduleRunRow&) const = default;
};

// "domain`name`type`time".
QString FormatScheduleLogLine(const ScheduleRunRow& row);
// Cut from the right at the last three backquotes; missing fields on the left
// come out empty.
ScheduleRunRow ParseScheduleLogLine(const QString& line);

// The number of calendar days between two times as the timer cycle counts
// them (1 or more: the date has changed, forwards or backwards; 0 for the same
// date or an invalid time). Counted on the local date and time of day.
int GetCalendarDayDifference(const QDateTime& first, const QDateTime& second);

}  // namespace ok::tollwick
