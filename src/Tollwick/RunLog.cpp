/*
 * Turns a day's runs into log text and back, and counts how far two dates lie apart. RunLogText
 * alone defines the layout: writing saves its output, and reading compares the file with it to
 * detect leftovers. Adding a line is a read, a merge in memory and a rewrite of the whole file,
 * not an append. The row formatter and parser must agree on field order and separator.
 */
#include "Tollwick/RunLog.h"

#include "platform/Utf16LineFile.h"

namespace ok::tollwick {

std::optional<RunLogContent> ReadRunLog(const QString& path)
{
    const std::optional<QString> text = Utf16LineFile::ReadText(path);
    if (!text) return std::nullopt;
    Utf16LineReader reader(*text);
    RunLogContent content;
    content.day = reader.ReadLine();
    if (!content.day.isEmpty()) {
        for (;;) {
            const QString line = reader.ReadLine();
            if (line.isEmpty()) break;
            content.lines << line;
        }
    }
    // Rebuilding the text from the parsed parts and comparing catches any deviation, such as a
    // last line "x" without its line feed.
    content.hasTrailingText = *text != RunLogText(content.day, content.lines);
    return content;
}

QString RunLogText(const QString& day, const QStringList& lines)
{
    QString text = day + QLatin1Char('\n');
    for (const QString& line : lines) text += line + QLatin1Char('\n');
    return text;
}

bool WriteRunLog(const QString& path, const QString& day, const QStringList& lines, QString* error)
{
    return Utf16LineFile::WriteText(path, RunLogText(day, lines), error);
}

bool AddRunLogLine(const QString& path, const QString& day, const QString& line, bool unlessPresent,
                   const QStringList& known, QString* error)
{
    QStringList lines;
    const std::optional<RunLogContent> current = ReadRunLog(path);
    if (current && current->day == day) {
        lines = current->lines;
        if (unlessPresent && lines.contains(line)) {
            // With trailing text the line is present but the file is still rewritten, which drops
            // the leftovers.
            if (!current->hasTrailingText) return true;
        } else {
            lines << line;
        }
        // Keep what the caller remembers but the file lost (never the other way round).
        for (const QString& k : known)
            if (!lines.contains(k)) lines << k;
    } else {
        // Lines of an unreadable log or of another day are not carried over.
        lines = known;
        if (!(unlessPresent && lines.contains(line))) lines << line;
    }
    return WriteRunLog(path, day, lines, error);
}

QString FormatScheduleLogLine(const ScheduleRunRow& row)
{
    const QChar q(0x60);
    return row.domain + q + row.scheduleName + q + row.scheduleType + q + row.scheduleTime;
}

ScheduleRunRow ParseScheduleLogLine(const QString& line)
{
    QString rest = line;
    // Without a backquote left, the whole rest becomes the field and later calls return empty:
    // "a`b" gives time "b", type "a", and an empty name and domain.
    auto takeRight = [&rest]() {
        const qsizetype at = rest.lastIndexOf(QChar(0x60));
        if (at < 0) {
            const QString all = rest;
            rest.clear();
            return all;
        }
        const QString field = rest.mid(at + 1);
        rest.truncate(at);
        return field;
    };
    ScheduleRunRow row;
    row.scheduleTime = takeRight();
    row.scheduleType = takeRight();
    row.scheduleName = takeRight();
    row.domain = rest;
    return row;
}

int GetCalendarDayDifference(const QDateTime& first, const QDateTime& second)
{
    if (!first.isValid() || !second.isValid()) return 0;
    const QDate firstDate = first.date();
    const QDate secondDate = second.date();
    constexpr qint64 kDayMs = 86400000;
    const qint64 secondMs = second.time().msecsSinceStartOfDay();
    if (firstDate < secondDate) {
        // second - (first date + 1 day), its whole days, plus 1.
        const qint64 ms = (firstDate.daysTo(secondDate) - 1) * kDayMs + secondMs;
        // Monday 10:00 to Wednesday 09:00 leaves 118800000 ms after the first day, so 1 + 1 = 2;
        // the first time of day plays no part.
        return static_cast<int>(ms / kDayMs) + 1;
    }
    if (firstDate > secondDate) {
        // first date - second, its whole days, plus 1.
        const qint64 ms = secondDate.daysTo(firstDate) * kDayMs - secondMs;
        return static_cast<int>(ms / kDayMs) + 1;
    }
    return 0;
}

}  // namespace ok::tollwick
