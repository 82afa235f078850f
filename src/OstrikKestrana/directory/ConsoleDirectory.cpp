/*
 * Puts the console's directory calls on top of the shared LDAP code: it opens connections, turns
 * result codes into one of two error texts and copies user rows into the console's own records.
 * Users reach the caller's list one by one through AppendUser, so a query that breaks off can
 * leave some of them there. The list of OUs is gathered aside instead and handed over only when
 * complete.
 */
#include "OstrikKestrana/directory/ConsoleDirectory.h"

#include "common/directory/DcLocator.h"
#include "common/directory/DomainEntries.h"
#include "common/directory/LdapConnection.h"
#include "common/directory/UserQuery.h"

#include <QUrl>

#include <netdb.h>
#include <sys/socket.h>

namespace ok::console {

namespace {

// Moves the strings out of R, which is spent afterwards. Each record is allocated on its own, so
// its address stays the same while the list grows.
void AppendUser(stDomainUsersResult* result, UserRecord&& r)
{
    auto info = std::make_unique<CSelDomainUsersInfo>();
    info->m_strName = std::move(r.name);
    info->m_strDN = std::move(r.dn);
    info->m_strMail = std::move(r.mail);
    info->m_nDaysSinceSet = r.daysSinceSet;
    info->m_tPasswordLastSet = r.passwordLastSet;
    info->m_tPasswordExpiry = r.passwordExpiry;
    info->m_tBadPasswordTime = r.badPasswordTime;
    info->m_strPasswordLastSet = std::move(r.passwordLastSetText);
    info->m_strPasswordExpiry = std::move(r.passwordExpiryText);
    info->m_strBadPasswordTime = std::move(r.badPasswordTimeText);
    info->m_bMustChangePassword = r.mustChangePassword;
    result->m_lstUsers.push_back(std::move(info));
}

// True when DNS says that the host of SERVER (as LdapConnection takes it)
// does not exist or has no address; false for an address, a name that
// resolves, and a lookup that got no answer.
bool HasNoDnsRecords(const QString& server)
{
    bool startTls = true;
    const QString uri = LdapConnection::ServerUri(server, &startTls);
    // The resolver takes the ASCII form; the default form decodes an internationalised name.
    const QString host = uri.isEmpty() ? QString() : QUrl(uri).host(QUrl::FullyEncoded);
    // With no host to look up, nothing proves that it is missing, so the answer is false.
    if (host.isEmpty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.toLatin1().constData(), nullptr, &hints, &found);
    // Only the return code matters, so the addresses are released at once.
    if (found != nullptr) freeaddrinfo(found);
#ifdef EAI_NODATA
    // The name exists but has no address. Not every platform defines this code, hence the #ifdef.
    if (rc == EAI_NODATA) return true;
#endif
    return rc == EAI_NONAME;
}

}  // namespace

QString GetDomainErrorText(int ldapResultCode)
{
    if (ldapResultCode == kLdapInvalidCredentials) return kInvalidCredentialError;
    return kDomainNotContactedError;
}

bool CheckDomainCredentials(const QString& /*domain*/, const QString& user, const QString& password,
                            const QString& server, QString* errorText, ok::BindFailure* failure)
{
    // The domain name plays no part: the test goes to SERVER with the given user and password.
    const int rc = TestDomainAccount(server, user, password, failure);
    if (rc == kLdapSuccess) return true;
    if (errorText) *errorText = GetDomainErrorText(rc);
    return false;
}

bool ConnectToDomain(const QString& domain, const QString& user, const QString& password, QString* netbiosName,
                     QString* server, QString* errorText, ok::BindFailure* failure)
{
    QString host = FindPrimaryDomainController(domain);
    // Remembers that DNS named no controller and the typed text itself serves as host; only then
    // may a failure be blamed on missing DNS records.
    const bool typedHost = host.isEmpty();
    if (typedHost) host = domain;

    LdapConnection connection;
    // Copies the failure held by the connection, so an error found after Open must go through
    // NoteFailure before this is called. The DNS lookup stands last in its condition because it
    // can block: it runs only for a typed host that was unreachable.
    auto fail = [&](int rc) {
        if (errorText) *errorText = GetDomainErrorText(rc);
        if (failure) {
            *failure = connection.Failure();
            // No record named a domain controller, and the typed name is no host either.
            failure->noDnsRecords = typedHost && failure->kind == BindFailureKind::Unreachable && HasNoDnsRecords(host);
        }
        return false;
    };
    int rc = connection.Open(host, user, password);
    if (rc != kLdapSuccess) return fail(rc);
    // A server can accept the logon and still name no contexts. Both are needed below: the
    // configuration context for the test read, the default one for the NetBIOS name.
    if (connection.ConfigurationNamingContext().isEmpty() || connection.DefaultNamingContext().isEmpty()) {
        connection.NoteFailure(kLdapNoSuchAttribute);
        return fail(kLdapNoSuchAttribute);
    }
    LdapEntry configuration;
    // Only the result code counts: the read shows that the account can see the configuration
    // object, and the entry itself is not used.
    rc = connection.ReadEntry(connection.ConfigurationNamingContext(), {}, &configuration);
    if (rc != kLdapSuccess) {
        connection.NoteFailure(rc);
        return fail(rc);
    }
    // Clears whatever an earlier attempt left in the caller's record.
    if (failure) *failure = {};

    const QString name = FindDomainNetBIOSName(connection, connection.DefaultNamingContext());
    if (netbiosName) *netbiosName = name;
    if (server) *server = host;
    return true;
}

bool EnumerateDomainOUs(QList<CDomainOUsData>* ous, const QString& server, const QString& user, const QString& password)
{
    if (!ous) return false;
    LdapConnection connection;
    // The order matters: the naming context is looked at only once the connection is open.
    if (connection.Open(server, user, password) != kLdapSuccess || connection.DefaultNamingContext().isEmpty())
        return false;
    QList<CDomainOUsData> found;
    const int rc = CollectDomainContainers(connection, connection.DefaultNamingContext(),
                                           [&found](const QString& name, const QString& dn) {
                                               found.append(CDomainOUsData{name, dn});
                                           });
    if (rc != kLdapSuccess) return false;
    *ous = std::move(found);
    return true;
}

void FreeDomainOUsList(QList<CDomainOUsData>* ous)
{
    if (ous) ous->clear();
}

bool QueryUsersOfDomain(stDomainUsersResult* result, const QString& server, const QString& user,
                        const QString& password, const ok::Clock* clock)
{
    // No OU list (nullopt) stands for the whole domain, which differs from a list that is empty.
    return QueryUsersInto(result, std::nullopt, server, user, password, DaysRounding::HourMinuteSecond, clock,
                          AppendUser);
}

bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList* ouDns, const QString& server, const QString& user,
                     const QString& password, const ok::Clock* clock)
{
    // A null OUDNS becomes an empty list, not nullopt, so it selects no OU here. In
    // CheckAndQueryUsers a null pointer means the whole domain.
    return QueryUsersInto(result, ouDns ? *ouDns : QStringList(), server, user, password,
                          DaysRounding::HourMinuteSecond, clock, AppendUser);
}

AccountUsersOutcome CheckAndQueryUsers(const AccountUsersRequest& request, stDomainUsersResult* result)
{
    AccountUsersOutcome outcome;
    // Set here from the request, so a value the caller put there is overwritten;
    // QueryUsersOfDomain and QueryUsersOfOUs leave that to the caller.
    result->m_bSubtree = request.ouDns == nullptr;
    const std::optional<QStringList> ouDns = request.ouDns ? std::optional<QStringList>(*request.ouDns) : std::nullopt;
    const UserQueryRequest query =
        UserQueryRequest::Make(request.server, request.user, request.password, result->m_bSubtree, ouDns,
                               DaysRounding::HourMinuteSecond, request.clock);
    // The row count, the maximum age and the users go straight into RESULT while the query runs,
    // so RESULT must stay alive and unshared until this returns.
    const int rc =
        TestAccountAndRunUserQuery(query, {&result->m_nRowsSeen, &result->m_nMaxPasswordAgeDays, nullptr},
                                   {&outcome.failure, request.accepted,
                                    [result](UserRecord&& r) { AppendUser(result, std::move(r)); }, &outcome.queried});
    // Speaks for the account test alone. With accepted true and queried false the list may be cut
    // short, so a caller has to check both before using it as complete.
    outcome.accepted = rc == kLdapSuccess;
    if (!outcome.accepted) outcome.errorText = GetDomainErrorText(rc);
    return outcome;
}

// Destroys the records, so pointers to single users end here. The row count, the maximum age and
// m_bSubtree keep their values.
void FreeDomainUsersList(stDomainUsersResult* result)
{
    if (result) result->m_lstUsers.clear();
}

}  // namespace ok::console
