#pragma once

// The dashboard's count as its worker runs it: find the domain's folder,
// read the connection settings, test the account, query and count. Plain
// values in and out; no widget, so it runs on the worker and in tests.

#include "OstrikKestrana/core/Directory.h"
#include "OstrikKestrana/dashboard/DashboardCounts.h"
#include "common/settingsfiles/AdsSettingFile.h"

#include <QString>

#include <atomic>

namespace ok::console {

// The connection settings of DOMAIN (a folder under DATA_ROOT/info, named
// ignoring case): the first matching folder whose AdsSettingFile can be read.
// Every value is empty when none can.
DomainConnectionSettings ReadDashboardDomainSettings(const QString& dataRoot, const QString& domain);

struct DashboardCountRequest {
    QString dataRoot;
    QString domain;        // trimmed
    QString domainFolder;  // the tab's own folder (a path), when known: only it is read
    int kind = kAllDashboardKinds;
    Directory* directory = nullptr;
    const ok::Clock* clock = nullptr;
};

struct DashboardCountResult {
    int kind = kAllDashboardKinds;
    // False when the settings could not be read or the account test failed:
    // the counts of the kind are 0 and the user is told.
    bool accountOk = false;
    QString domainRead;       // line 1 of the settings read, empty when none was
    QString errorText;        // the account test's error, empty otherwise
    ok::BindFailure failure;  // the account test's cause
    // The account was good but the directory query failed or was cut short:
    // the counts of the kind are 0 and the user is told, so the charts do not
    // look like a domain with nobody in the windows.
    bool queryFailed = false;
    DashboardCounts counts;  // only the counts of KIND (all four for -1) mean anything
};

// The message of a failed or cut-short query.
inline const QString kDashboardQueryFailedMessage =
    QStringLiteral("The users could not be read from the directory, so the dashboard shows no counts.");

// Runs one count. With STOP set before the query, nothing is queried.
DashboardCountResult RunDashboardCount(const DashboardCountRequest& request, const std::atomic<bool>& stop);

}  // namespace ok::console
