#pragma once

// The directory calls of a report's generation, behind one small interface
// so that the pages can be driven by a fake domain in tests. The live one
// calls the console's directory functions (bounded by their timeouts).

#include "OstrikKestrana/directory/ConsoleDirectory.h"

namespace ok::console {

class ReportDirectory {
public:
    virtual ~ReportDirectory() = default;
    virtual bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                        const QString& server, QString* errorText, ok::BindFailure* failure) = 0;
    virtual bool QueryUsersOfDomain(stDomainUsersResult* result, const QString& server, const QString& user,
                                    const QString& password, const ok::Clock* clock) = 0;
    virtual bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList* ouDns, const QString& server,
                                 const QString& user, const QString& password, const ok::Clock* clock) = 0;
};

// The real directory.
ReportDirectory& LiveReportDirectory();

}  // namespace ok::console
