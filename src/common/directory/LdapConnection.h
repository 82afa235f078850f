#pragma once

// One connection to a directory server over OpenLDAP's libldap, always inside
// TLS: StartTLS on ldap://, or ldaps://. Certificates are checked with
// libldap's own settings (ldap.conf, LDAPTLS_CACERT, LDAPTLS_REQCERT).
// Every search is paged; referrals are not chased; the start of a connection
// (connect, StartTLS and handshake together) has one deadline, operations
// have time limits. Distinguished names are passed only as search bases.

#include "common/directory/BindFailure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

typedef struct ldap LDAP;

namespace ok {

// Result codes are libldap's (0 = success, 49 = invalid credentials,
// 32 = no such object, negative = client side: server down, timeout ...).
inline constexpr int kLdapSuccess = 0;
inline constexpr int kLdapNoSuchAttribute = 16;
inline constexpr int kLdapNoSuchObject = 32;
inline constexpr int kLdapInvalidCredentials = 49;

enum class LdapScope { Base, OneLevel, Subtree };

struct LdapEntry {
    QString dn;
    std::vector<std::pair<QByteArray, QList<QByteArray>>> attributes;

    // The values of an attribute (names compared ignoring case); null when absent.
    const QList<QByteArray>* Find(const char* name) const;
    // The first value as text; empty when absent.
    QString Text(const char* name) const;
};

// Return false to stop the search early (the search then reports success).
using LdapEntryVisitor = std::function<bool(const LdapEntry&)>;

namespace detail {
class SearchInFlight;
class BoundedTransport;
}  // namespace detail

// A search sent at once and read later (LdapConnection::SendSearch). Searches
// sent one after another are in flight together, so a client that knows what
// it will ask next waits for one answer, not one per request; each is read
// on its own, in any order. A search not read to its end is abandoned when
// the object goes; it must go before its connection.
class LdapPendingSearch {
public:
    LdapPendingSearch();
    ~LdapPendingSearch();
    LdapPendingSearch(LdapPendingSearch&&) noexcept;
    LdapPendingSearch& operator=(LdapPendingSearch&&) noexcept;

    // Every entry, asking for the further pages as needed; results as Search's.
    int Read(const LdapEntryVisitor& visit);
    // The one entry of a base search, as LdapConnection::ReadEntry.
    int ReadEntry(LdapEntry* entry);

private:
    friend class LdapConnection;
    std::unique_ptr<detail::SearchInFlight> m_search;
};

// How Open leaves the read of the root DSE (the domain's naming contexts).
enum class RootDseRead {
    BeforeOpenReturns,  // read: the naming contexts are known when Open returns
    // Sent after the bind and left in flight when the user name does not
    // need the domain's name, so the caller's first requests travel with it
    // (ReadRootDse waits for it); read before the bind otherwise.
    MayStayInFlight,
};

class LdapConnection {
public:
    static constexpr int kPageSize = 1000;
    // The one deadline of a connection's start: connect, StartTLS and handshake.
    static constexpr int kConnectTimeoutSeconds = kCertificateLookSeconds;
    static constexpr int kOperationTimeoutSeconds = 120;

    LdapConnection();
    ~LdapConnection();
    LdapConnection(const LdapConnection&) = delete;
    LdapConnection& operator=(const LdapConnection&) = delete;

    // Connects to `server` (a host name or address with an optional port, or
    // "ldaps://host[:port]"), secures the link within one deadline
    // (kConnectTimeoutSeconds), binds and reads the root DSE. A bare user
    // name is qualified as user@<domain of the server>, so for it the root
    // DSE is read before the bind. An empty user or password is refused
    // before anything is sent: a bind with an empty password would be
    // anonymous and succeed.
    int Open(const QString& server, const QString& user, const QString& password,
             RootDseRead rootDse = RootDseRead::BeforeOpenReturns);
    // Waits for the root DSE read that Open left in flight; at once when
    // there is none. On success the naming contexts are known.
    int ReadRootDse();
    // True when the root DSE has been read (the naming contexts are known).
    bool RootDseKnown() const { return m_rootDseKnown; }

    // Why the last Open failed, with the server it talked to (kind None after
    // a successful one), or the failure NoteFailure recorded since.
    const BindFailure& Failure() const { return m_failure; }
    // Records RC, the result of a read or search after Open, as the failure.
    const BindFailure& NoteFailure(int resultCode);

    // From the root DSE read by Open (or ReadRootDse).
    const QString& DefaultNamingContext() const { return m_defaultNamingContext; }
    const QString& ConfigurationNamingContext() const { return m_configurationNamingContext; }

    // Reads one object (a base search of `dn`).
    int ReadEntry(const QString& dn, const QList<QByteArray>& attributes, LdapEntry* entry);

    // Sends a search (a base search of `base` for LdapScope::Base) now; its
    // answer is read through the result. Without a connection the result's
    // reads fail as Search does.
    LdapPendingSearch SendSearch(const QString& base, LdapScope scope, const char* filter,
                                 const QList<QByteArray>& attributes);

    // A paged search; `visit` sees every entry in the order the server sends them.
    // A search cut short by any error returns that error.
    int Search(const QString& base, LdapScope scope, const char* filter, const QList<QByteArray>& attributes,
               const LdapEntryVisitor& visit);

    // True for a user name that is not user@domain, DOMAIN\user or a distinguished name.
    static bool IsBareUserName(const QString& user);
    // The user name as it is sent in the bind: bare names get "@" + `dnsDomain`.
    static QString QualifyUserName(const QString& user, const QString& dnsDomain);
    // "DC=oktest,DC=lan" -> "oktest.lan".
    static QString DnsDomainOfNamingContext(const QString& namingContext);
    // The URI for a server text; empty when the text is not a host[:port].
    static QString ServerUri(const QString& server, bool* startTls);

private:
    struct Unbind {
        void operator()(LDAP* ld) const;
    };
    // Open's work; *STEP tells how far it got.
    int OpenSteps(const QString& server, const QString& user, const QString& password, BindStep* step);
    // The failure of RC at STEP, with libldap's diagnostic message.
    BindFailure FailureAt(BindStep step, int resultCode) const;

    // Declared before the handle, which calls on it until it is freed.
    std::unique_ptr<detail::BoundedTransport> m_transport;
    std::unique_ptr<LDAP, Unbind> m_ld;
    LdapPendingSearch m_rootDse;  // the root DSE read in flight; goes before the handle
    bool m_rootDseKnown = false;
    QString m_server;
    BindFailure m_failure;
    QString m_defaultNamingContext;
    QString m_configurationNamingContext;
};

}  // namespace ok
