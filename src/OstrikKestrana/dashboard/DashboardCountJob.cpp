/*
 * Carries one dashboard count from the stored settings to the finished numbers: it reads the
 * settings, tests the account and hands the counting functions a query to run. A step that fails
 * ends the run early, and the result's flags tell how far it came. The request's directory must be
 * set and, like the stop flag, must outlive the call.
 */
#include "OstrikKestrana/dashboard/DashboardCountJob.h"

#include "common/domaintree/DomainSettingsTree.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"

namespace ok::console {
DomainConnectionSettings ReadDashboardDomainSettings(const QString& dataRoot, const QString& domain)
{
    const QString info = JoinPath(dataRoot, DomainTreeNames::InfoFolder());
    for (const QString& folder : ListEntriesSorted(info, EntryKind::Folders)) {
        if (folder.compare(domain, Qt::CaseInsensitive) != 0) continue;
        // A matching folder whose file cannot be read does not end the search: where names differ
        // in case only, such as "CORP" and "corp", the next one may still be readable.
        if (auto settings = ReadAdsSettingFile(AdsSettingFilePath(JoinPath(info, folder)))) return *settings;
    }
    return {};
}

DashboardCountResult RunDashboardCount(const DashboardCountRequest& request, const std::atomic<bool>& stop)
{
    DashboardCountResult result;
    result.kind = request.kind;
    // Read afresh for every count: nothing of an earlier read survives a
    // settings file that is gone.
    const DomainConnectionSettings settings =
        request.domainFolder.isEmpty()
            ? ReadDashboardDomainSettings(request.dataRoot, request.domain)
            : ReadAdsSettingFile(AdsSettingFilePath(request.domainFolder)).value_or(DomainConnectionSettings{});
    result.domainRead = settings.domain;
    // Ends with accountOk false and an empty errorText, which tells this case from a refused
    // account. An empty server does not stop the count here.
    if (settings.domain.isEmpty() || settings.user.isEmpty() || settings.password.isEmpty()) return result;
    if (!request.directory->CheckDomainCredentials(settings.domain, settings.user, settings.password, settings.server,
                                                   &result.errorText, &result.failure)) {
        return result;
    }
    result.accountOk = true;
    if (stop.load()) return result;

    static const SystemClock systemClock;
    // The query and the counting share one clock, so days since a password was set and the windows
    // come from the same time source.
    const ok::Clock& clock = request.clock != nullptr ? *request.clock : systemClock;
    const DomainUserQuery query = [&](stDomainUsersResult* users) {
        return request.directory->QueryUsersOfDomain(users, settings.server, settings.user, settings.password, &clock);
    };
    // A single kind fills only its own row: kind 2 writes kinds[1], and the other three rows stay
    // 0.
    const bool counted = request.kind == kAllDashboardKinds
                             ? CountAllKinds(query, clock, &result.counts)
                             : CountKind(request.kind, query, clock, &result.counts.Of(request.kind));
    // A stop is no failure of the directory; its result is dropped anyway.
    result.queryFailed = !counted && !stop.load();
    return result;
}

}  // namespace ok::console
