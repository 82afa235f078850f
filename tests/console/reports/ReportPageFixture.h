#pragma once
// A report page on a fake domain: a data root with the domain's account
// file, scripted seams, and a directory that hands out the users the test
// puts in and records how it was asked.

#include "OstrikKestrana/reports/ReportPageClasses.h"
#include "support/TestDomainFolder.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/ScriptedDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace ok::test {

class ReportPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.Services().dataRoot = data.Path();
        t.Services().directory = &directory;
        t.clock.Set(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        // A server that refuses at once, for the dialogs that look for themselves.
        MakeDomain(data.Path(), QStringLiteral("OKTEST.LAN"))
            .WriteAccount(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("127.0.0.1:1"));
    }

    std::unique_ptr<ok::console::CReportPage> Page(ok::ReportKind kind)
    {
        auto page = ok::console::MakeReportPage(kind, t.Services());
        t.ScriptActiveDomain([] { return QStringLiteral("OKTEST.LAN     "); });
        page->resize(900, 600);
        return page;
    }

    TempDir data;
    ConsoleTestServices t;
    ScriptedDirectory directory;
};

}  // namespace ok::test
