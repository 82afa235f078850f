#pragma once
// The console's directory as a test scripts it: the account test, the domain
// search, the OU list and the user queries answer as told and record how they
// were asked. Every call takes the fake's lock, so a page's worker may call
// it while the test reads it through With; a query can be held on a latch
// (Block, Release) so a test sees the page while it waits.

#include "OstrikKestrana/core/Directory.h"
#include "common/settingsfiles/AdsSettingFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace ok::test {

class ScriptedDirectory final : public ok::console::Directory {
public:
    struct Call {
        QString domain, user, password, server;
        bool onWindowThread = false;  // false: a page's worker asked (the dashboard's count)
    };

    bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                const QString& server, QString* errorText, ok::BindFailure* failure) override;
    bool ConnectToDomain(const QString& domain, const QString& user, const QString& password, QString* netbiosName,
                         QString* server, QString* errorText, ok::BindFailure* failure) override;
    bool EnumerateDomainOUs(QList<ok::console::CDomainOUsData>* ous, const QString& server, const QString& user,
                            const QString& password) override;
    bool QueryUsersOfDomain(ok::console::stDomainUsersResult* result, const QString& server, const QString& user,
                            const QString& password, const ok::Clock* clock) override;
    bool QueryUsersOfOUs(ok::console::stDomainUsersResult* result, const QStringList* ouDns, const QString& server,
                         const QString& user, const QString& password, const ok::Clock* clock) override;

    // Every account test fails from now on with TEXT and CAUSE.
    void Refuse(const QString& text, ok::BindFailureKind cause = ok::BindFailureKind::RefusedCredentials);
    // The account tests asked on the window thread (a view's, a dialog's),
    // leaving out those of the workers that run beside them.
    QList<Call> WindowChecks();
    void ClearChecks();
    // Queries wait from now until Release (two minutes at the most: a longer
    // hold fails the test).
    void Block();
    void Release();
    // Runs F on the fake under its lock (for fields a worker also touches).
    template <class F>
    auto With(F f)
    {
        std::lock_guard guard(m_lock);
        return f(*this);
    }

    // The account test: it fails when refuseAll is set, or when goodPassword
    // is set and another password is given; then with refusal and refusalCause
    // (whose server is the one tested).
    QString goodPassword;
    bool refuseAll = false;
    QString refusal = QStringLiteral(" Invalid credential !");
    ok::BindFailureKind refusalCause = ok::BindFailureKind::RefusedCredentials;
    // The domain search: an empty error text means it finds these.
    QString connectError;
    ok::BindFailureKind connectCause = ok::BindFailureKind::Unreachable;
    bool connectNoDnsRecords = false;  // the typed name is unknown to DNS
    QString foundNetbios = QStringLiteral("SALES");
    QString foundServer = QStringLiteral("dc1.sales.example.com");
    // The OU list.
    QList<ok::console::CDomainOUsData> ous;
    bool ouListFails = false;
    // The user queries hand out USERS and then return !queryFails.
    QList<ok::console::CSelDomainUsersInfo> users;
    bool queryFails = false;
    // Runs inside each query, outside the lock, before the users are handed
    // out (a slow domain).
    std::function<void()> whileQuerying;

    // What was asked.
    QList<Call> checks;
    QList<Call> connects;
    QList<Call> ouLists;
    ok::DomainConnectionSettings lastAccount;  // the last account tested
    int queries = 0;
    std::optional<bool> subtree;  // the flag the last query was given
    QStringList ouDns;            // the OUs the last query was given
    bool inQuery = false;
    bool blocked = false;

private:
    bool HandOut(ok::console::stDomainUsersResult* result);

    std::mutex m_lock;
    std::condition_variable m_released;
};

}  // namespace ok::test
