#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ok::tollwick {

// Every mail of the scheduler goes out here: a mail job is filled and sent
// once, the scratch folder TEST_BASE_FOLDER/test of the report files is
// removed after a report mail (sent or not), and a copy of the mail is kept
// as an .eml file in ARCHIVE_ROOT/Success or ARCHIVE_ROOT/Failed (kind "Users"
// is never kept). The six lists are attached in this order. SSL_TEXT and
// AUTH_TEXT are "Yes" in any case for on; PORT_TEXT is read as a decimal
// number. True when the mail was sent; otherwise *ERROR (when given) says why
// (both ways' reasons, the mail program's own words included; never the
// password). KEEP_FAILED_COPY false: a failed mail leaves no copy under Failed
// (its copy was kept by an earlier attempt the same day).
bool DispatchMail(const QString& testBaseFolder, const QStringList& neverExpireFiles,
                  const QStringList& changeAtNextLogonFiles, const QStringList& expiredFiles,
                  const QStringList& soonToExpireFiles, const QStringList& recentLogonFailuresFiles,
                  const QStringList& passwordChangedFiles, QString body, QString subject, QString to, QString server,
                  QString portText, QString user, QString password, QString sender, QString sslText, QString authText,
                  QString kind, QString archiveRoot, bool attachmentFlag, QString* error = nullptr,
                  bool keepFailedCopy = true);

// The name of an archive copy: KIND, a blank, the local time as day-month-year,
// hour-minute-second-millisecond (no leading zeros, "-" between the fields),
// then ".eml". COPY above 1 adds "_<COPY>" so two mails never share a name.
QString ArchiveFileName(const QString& kind, const QDateTime& time, int copy = 1);

}  // namespace ok::tollwick
