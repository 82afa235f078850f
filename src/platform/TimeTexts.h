#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace ok {

// Time texts in English and the C locale, whatever LANG says.

// "%B%d%Y": December172026 (log dates).
QString FormatLogDate(const QDate& date);
// "%H%M": 0905 (run times in the logs).
QString FormatRunTime(const QTime& time);
// "%d-%b-%Y,%I:%M %p": 17-Dec-2026,09:05 AM (report stamps).
QString FormatReportStamp(const QDateTime& time);
// "%m/%d/%Y %H:%M:%S": 12/17/2026 09:05:07 (directory dates).
QString FormatDirectoryTime(const QDateTime& time);

// English month names as the programs spell them.
QString EnglishMonthName(int month);             // 1..12: "January".."December"
QString EnglishMonthShortName(int month);        // 1..12: "Jan".."Dec"
QString EnglishWeekdayShortName(int dayOfWeek);  // 1 = Monday .. 7 = Sunday: "Mon".."Sun"

}  // namespace ok
