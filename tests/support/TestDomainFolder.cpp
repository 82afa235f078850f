/*
 * Puts settings files below a domain's folder in two ways. The WriteAccount, WriteSwitch and
 * line-list WriteNotification methods encode text themselves and hand the bytes to WriteFileBytes,
 * so a test can store content as it likes. The others go through the project's writers, and
 * Written turns a failure there into a test failure. MakeDomain supplies a folder to fill file by
 * file, while CreateDomain has the whole tree built first.
 */
#include "support/TestDomainFolder.h"

#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/TemplateSettingFile.h"
#include "platform/Folders.h"
#include "platform/Utf16LineFile.h"
#include "support/TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ok::test {

namespace {

// ADD_FAILURE does not end the test, so the result is passed on for the caller to stop on if it
// must.
bool Written(bool ok, const QString& what, const QString& error)
{
    if (!ok) ADD_FAILURE() << what.toStdString() << " not written: " << error.toStdString();
    return ok;
}

}  // namespace

// The last part of the path: a folder ending in "info/corp" gives "corp", which WriteAccount
// stores as the first field of the account file.
QString DomainFiles::Name() const { return QDir(folder).dirName(); }

void DomainFiles::WriteAccount(const QString& user, const QString& password, const QString& server) const
{
    WriteFileBytes(JoinPath({folder, QStringLiteral("AdsSetting"), QStringLiteral("AdsSettingFile")}),
                   Utf16LeBytes(EncodeAdsSettingFile({Name(), user, password, server})));
}

void DomainFiles::WriteSwitch(const QString& text, const QString& fileName) const
{
    WriteFileBytes(JoinPath({folder, QStringLiteral("AdsCheckinfo"), fileName}), Utf16LeBytes(text));
}

void DomainFiles::WriteNotification(const QStringList& lines, bool finalLineFeed) const
{
    // With finalLineFeed false, the default, the last line is left without a line feed.
    WriteFileBytes(JoinPath({folder, QStringLiteral("AlertSetting"), QStringLiteral("NotificationFile")}),
                   Utf16LeBytes(Utf16LineFile::JoinLines(lines, finalLineFeed)));
}

bool DomainFiles::WriteEmail(const EmailSettingFile& email) const
{
    QString error;
    return Written(WriteEmailSettingFile(EmailSettingFilePath(folder), email, &error), "EmailSettingFile", error);
}

bool DomainFiles::WriteNotification(const NotificationFile& notification) const
{
    QString error;
    return Written(WriteNotificationFile(NotificationFilePath(folder), notification, &error), "NotificationFile",
                   error);
}

bool DomainFiles::WriteTemplate(const QString& name, const QString& columnLine) const
{
    QString error;
    // The name is used twice: it selects the file's path and is stored as the template's first
    // field.
    return Written(WriteTemplateSettingFile(TemplateFilePath(folder, name), {name, columnLine}, &error), name, error);
}

bool DomainFiles::WriteSchedule(const ScheduleSettingFile& schedule) const
{
    QString error;
    // The path comes from the schedule's own name, so two schedules of the same name in one domain
    // share a path.
    return Written(WriteScheduleSettingFile(ScheduleFilePath(folder, schedule.m_strScheduleName), schedule, &error),
                   schedule.m_strScheduleName, error);
}

DomainFiles MakeDomain(const QString& dataRoot, const QString& name)
{
    DomainFiles files{JoinPath({dataRoot, QStringLiteral("info"), name})};
    // mkpath also creates a missing "info" folder and leaves a folder that already exists as it
    // is.
    QDir().mkpath(files.folder);
    return files;
}

std::optional<DomainFiles> CreateDomain(const QString& dataRoot, const DomainConnectionSettings& account)
{
    const CreateDomainOutcome created = CreateDomainSettingsTree(dataRoot, account);
    if (created.result != CreateDomainResult::Created) {
        ADD_FAILURE() << "domain tree not created: " << created.message.toStdString();
        // The test runs on after the failure above, so callers must check the optional before
        // using it.
        return std::nullopt;
    }
    return DomainFiles{DomainSettingsFolder(dataRoot, account.domain)};
}

}  // namespace ok::test
