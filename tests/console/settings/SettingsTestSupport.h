#pragma once
// What the settings tests share: a data root with one domain tree, the
// scripted seams, and waiting for a dialog's worker.

#include "common/domaintree/DomainSettingsTree.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/ScriptedDirectory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>

namespace ok::test {

inline constexpr char kTestDomain[] = "SALES.EXAMPLE";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.Services().dataRoot = data.Path();
        DomainConnectionSettings account{QString::fromLatin1(kTestDomain), QStringLiteral("admin"),
                                         QStringLiteral("pw"), QStringLiteral("dc.sales.example")};
        ASSERT_EQ(CreateDomainSettingsTree(data.Path(), account).result, CreateDomainResult::Created);
        domainFolder = DomainSettingsFolder(data.Path(), QString::fromLatin1(kTestDomain));
    }
    static QString ActiveDomain() { return QString::fromLatin1(kTestDomain) + QStringLiteral("     "); }

    TempDir data;
    ConsoleTestServices t;
    ScriptedDirectory directory;  // in the services only where a test puts it there
    QString domainFolder;
};

// Processes events until DONE holds or TIMEOUT_MS passed.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

}  // namespace ok::test
