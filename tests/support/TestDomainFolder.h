#pragma once
// A domain's settings folder under <data root>/info for a test: the whole tree
// as the console creates it, or single files in their stored bytes.

#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "common/settingsfiles/ScheduleSettingFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ok::test {

struct DomainFiles {
    QString folder;  // <data root>/info/<name>

    QString Name() const;

    // Single files in their stored bytes, for trees the console would never
    // write (missing files, odd switch texts, short notification files).
    void WriteAccount(const QString& user, const QString& password = QStringLiteral("pw"),
                      const QString& server = QStringLiteral("dc.example")) const;
    void WriteSwitch(const QString& text, const QString& fileName = QStringLiteral("AdsCheckinfofile")) const;
    void WriteNotification(const QStringList& lines, bool finalLineFeed = false) const;

    // Through the project's own writers; each failure fails the test. EMAIL
    // holds its password in clear.
    bool WriteEmail(const EmailSettingFile& email) const;
    bool WriteNotification(const NotificationFile& notification) const;
    bool WriteTemplate(const QString& name, const QString& columnLine) const;
    bool WriteSchedule(const ScheduleSettingFile& schedule) const;
};

// An empty folder info/NAME.
DomainFiles MakeDomain(const QString& dataRoot, const QString& name);
// The tree the console creates for ACCOUNT; nothing, with a test failure,
// when it could not be created.
std::optional<DomainFiles> CreateDomain(const QString& dataRoot, const DomainConnectionSettings& account);

}  // namespace ok::test
