#pragma once
// A report page on a fake domain: a data root with the domain's account
// file, scripted seams, and a directory that hands out the users the test
// puts in and records how it was asked.

#include "OstrikKestrana/reports/ReportDirectory.h"
#include "OstrikKestrana/reports/ReportPageClasses.h"
#include "support/TestDomainFolder.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"

#include <gtest/gtest.h>

namespace ok::test {

class FakeReportDirectory final : public ok::console::ReportDirectory {
public:
    QList<ok::console::CSelDomainUsersInfo> users;
    QString refusal;  // non-empty: the account test fails with this text
    ok::BindFailureKind refusalCause = ok::BindFailureKind::RefusedCredentials;  // and this cause
    bool queryFails = false;  // the query returns false after handing out the users
    QString checkedDomain;
    std::optional<bool> subtree;  // the flag the last query was given
    QStringList ouDns;            // the OUs the last query was given

    bool CheckDomainCredentials(const QString& domain, const QString&, const QString&, const QString& server,
                                QString* errorText, ok::BindFailure* failure) override
    {
        checkedDomain = domain;
        if (refusal.isEmpty()) return true;
        *errorText = refusal;
        if (failure) *failure = {refusalCause, server, 0, {}};
        return false;
    }
    bool QueryUsersOfDomain(ok::console::stDomainUsersResult* result, const QString&, const QString&, const QString&,
                            const ok::Clock*) override
    {
        subtree = result->m_bSubtree;
        return HandOut(result);
    }
    bool QueryUsersOfOUs(ok::console::stDomainUsersResult* result, const QStringList* dns, const QString&,
                         const QString&, const QString&, const ok::Clock*) override
    {
        subtree = result->m_bSubtree;
        ouDns = *dns;
        return HandOut(result);
    }

private:
    bool HandOut(ok::console::stDomainUsersResult* result)
    {
        for (const auto& user : users) {
            result->m_lstUsers.push_back(std::make_unique<ok::console::CSelDomainUsersInfo>(user));
        }
        return !queryFails;
    }
};

class ReportPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.Services().dataRoot = data.Path();
        t.clock.Set(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        // A server that refuses at once, for the dialogs that look for themselves.
        MakeDomain(data.Path(), QStringLiteral("OKTEST.LAN"))
            .WriteAccount(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("127.0.0.1:1"));
    }

    std::unique_ptr<ok::console::CReportPage> Page(ok::ReportKind kind)
    {
        auto page = ok::console::MakeReportPage(kind, t.Services(), nullptr, &directory);
        page->SetActiveDomainSource([] { return QStringLiteral("OKTEST.LAN     "); });
        page->resize(900, 600);
        return page;
    }

    TempDir data;
    ConsoleTestServices t;
    FakeReportDirectory directory;
};

}  // namespace ok::test
