#include "common/directory/UserQuery.h"

#include <QHash>

namespace ok {

namespace {

const QList<QByteArray>& UserAttributeNames()
{
    static const QList<QByteArray> names{QByteArrayLiteral("name"),
                                         QByteArrayLiteral("msDS-ResultantPSO"),
                                         QByteArrayLiteral("distinguishedName"),
                                         QByteArrayLiteral("pwdLastSet"),
                                         QByteArrayLiteral("userAccountControl"),
                                         QByteArrayLiteral("badPasswordTime"),
                                         QByteArrayLiteral("mail")};
    return names;
}

QList<qint64> LargeIntegers(const LdapEntry& entry, const char* name)
{
    QList<qint64> numbers;
    if (const QList<QByteArray>* values = entry.Find(name)) {
        for (const QByteArray& value : *values) {
            if (const std::optional<qint64> number = ParseLargeInteger(value)) numbers.append(*number);
        }
    }
    return numbers;
}

UserAttributes AttributesOf(const LdapEntry& entry)
{
    UserAttributes attributes;
    attributes.name = entry.Text("name");
    attributes.dn = entry.Text("distinguishedName");
    if (attributes.dn.isEmpty()) attributes.dn = entry.dn;
    attributes.mail = entry.Text("mail");
    if (const QList<QByteArray>* uac = entry.Find("userAccountControl"); uac && !uac->isEmpty())
        attributes.userAccountControl = ParseLargeInteger(uac->first());
    attributes.pwdLastSet = LargeIntegers(entry, "pwdLastSet");
    attributes.badPasswordTime = LargeIntegers(entry, "badPasswordTime");
    attributes.resultantPso = entry.Text("msDS-ResultantPSO");
    return attributes;
}

// The maximum password age (days) ENTRY gives in ATTRIBUTE, when it shows one.
std::optional<int> MaxAgeDaysOf(const LdapEntry& entry, const char* attribute)
{
    const QList<QByteArray>* value = entry.Find(attribute);
    return value && !value->isEmpty() ? MaxPasswordAgeDaysFromText(value->first()) : std::nullopt;
}

// The maximum age a password settings object gives, when it shows one.
std::optional<int> PolicyMaxAgeDays(const LdapEntry& pso) { return MaxAgeDaysOf(pso, "msDS-MaximumPasswordAge"); }

}  // namespace

UserQueryRequest UserQueryRequest::Make(const QString& server, const QString& user, const QString& password,
                                        bool subtree, std::optional<QStringList> ouDns, DaysRounding rounding,
                                        const Clock* clock)
{
    const SystemClock systemClock;
    UserQueryRequest request;
    request.server = server;
    request.user = user;
    request.password = password;
    request.subtree = subtree;
    request.ouDns = std::move(ouDns);
    request.rounding = rounding;
    request.now = (clock ? clock : &systemClock)->Now();
    return request;
}

int TestDomainAccount(const QString& server, const QString& user, const QString& password, BindFailure* failure)
{
    LdapConnection connection;
    int rc = connection.Open(server, user, password);
    if (rc == kLdapSuccess) {
        LdapEntry domain;
        rc = connection.DefaultNamingContext().isEmpty()
                 ? kLdapNoSuchAttribute
                 : connection.ReadEntry(connection.DefaultNamingContext(), {}, &domain);
        if (rc != kLdapSuccess) connection.NoteFailure(rc);
    }
    if (failure) *failure = connection.Failure();
    return rc;
}

namespace {

// The query's work on a connection that is open and bound. Right after the
// bind it sends, together with the root DSE read the connection left in
// flight, the read of the domain object (its maximum password age; for a
// Generate also the account test), the read of every password settings
// object it may meet, and the first user search; then it reads their answers
// in that order. A careful client waits for one answer there, not four.
class UserQueryOnConnection {
public:
    UserQueryOnConnection(LdapConnection& connection, const UserQueryRequest& request,
                          const UserQueryCounters& counters)
        : m_connection(connection), m_request(request), m_counters(counters)
    {}

    // Sends the three requests, with the root DSE's answer awaited only
    // after them where Open left it in flight: they go to the naming context
    // the request suggests, and again to the one the root DSE names when
    // that differs. The root DSE's failure, or kLdapNoSuchAttribute when it
    // named no domain.
    int Send()
    {
        const QString guess = m_connection.RootDseKnown() ? QString() : NamingContextGuess();
        if (!guess.isEmpty()) SendTo(guess);
        if (const int rc = m_connection.ReadRootDse(); rc != kLdapSuccess) return rc;
        const QString& context = m_connection.DefaultNamingContext();
        if (context.isEmpty()) return kLdapNoSuchAttribute;
        if (guess.isEmpty() || guess.compare(context, Qt::CaseInsensitive) != 0) SendTo(context);
        return kLdapSuccess;
    }

    // The domain object's answer: the account test's verdict.
    int ReadDomainObject(LdapEntry* domain) { return m_domainObject.ReadEntry(domain); }

    // The rest of the query once the domain object was read.
    bool Finish(const LdapEntry& domain, const std::function<void(UserRecord&&)>& onUser)
    {
        const std::optional<int> domainAge = MaxAgeDaysOf(domain, "maxPwdAge");
        if (!domainAge) return Failed(kLdapNoSuchAttribute);
        if (m_counters.maxPasswordAgeDays) *m_counters.maxPasswordAgeDays = *domainAge;

        // The policies this account may read, so a user's policy costs no
        // read of its own; one it could not see here is read when met.
        QHash<QString, std::optional<int>> psoAges;
        m_policies.Read([&psoAges](const LdapEntry& pso) {
            psoAges.insert(pso.dn.toLower(), PolicyMaxAgeDays(pso));
            return true;
        });

        RowContext context;
        context.domainMaxAgeDays = *domainAge;
        context.zone = m_request.zone;
        // The system's zone data is looked at here, once for the whole query;
        // now is held as the records hold their times, so comparing converts nothing.
        RefreshLocalTimeZone();
        context.now = InRecordZone(m_request.now, m_request.zone);
        context.rounding = m_request.rounding;
        context.psoMaxAgeDays = [&](const QString& psoDn) -> std::optional<int> {
            const QString key = psoDn.toLower();
            if (auto cached = psoAges.constFind(key); cached != psoAges.constEnd()) return *cached;
            LdapEntry pso;
            const std::optional<int> age =
                m_connection.ReadEntry(psoDn, {QByteArrayLiteral("msDS-MaximumPasswordAge")}, &pso) == kLdapSuccess
                    ? PolicyMaxAgeDays(pso)
                    : std::nullopt;
            psoAges.insert(key, age);
            return age;
        };
        const LdapEntryVisitor visit = [&](const LdapEntry& entry) {
            if (m_counters.rowsSeen) ++*m_counters.rowsSeen;
            if (std::optional<UserRecord> record = BuildUserRecord(AttributesOf(entry), context))
                onUser(std::move(*record));
            return true;
        };

        if (!m_request.ouDns) {
            const int rc = m_firstSearch.Read(visit);
            return rc == kLdapSuccess || Failed(rc);
        }
        int searched = 0;
        for (qsizetype i = 0; i < m_request.ouDns->size(); ++i) {
            const int rc =
                i == 0 ? m_firstSearch.Read(visit)
                       : m_connection.Search(m_request.ouDns->at(i), Scope(), kUserFilter, UserAttributeNames(), visit);
            if (rc == kLdapNoSuchObject) {  // the OU was removed since it was chosen
                if (m_counters.goneOuDns) m_counters.goneOuDns->append(m_request.ouDns->at(i));
                continue;
            }
            if (rc != kLdapSuccess) return Failed(rc);
            ++searched;
        }
        return searched > 0 || m_request.ouDns->isEmpty() || m_request.everyOuGoneIsEmpty;
    }

    // Client-side codes (negative: server down, timeout, connect error ...)
    // mean the connection itself failed.
    bool Failed(int rc) const
    {
        if (m_counters.connectionFailed && rc < 0) *m_counters.connectionFailed = true;
        return false;
    }

private:
    LdapScope Scope() const { return m_request.subtree ? LdapScope::Subtree : LdapScope::OneLevel; }
    // The base of the I-th search: the domain CONTEXT, or the I-th chosen OU.
    std::optional<QString> SearchBase(qsizetype i, const QString& context) const
    {
        if (!m_request.ouDns) return context;
        if (i < m_request.ouDns->size()) return m_request.ouDns->at(i);
        return std::nullopt;
    }

    // The domain object, the password policies under CONTEXT and the first
    // search, sent together (what was sent before is abandoned).
    void SendTo(const QString& context)
    {
        m_domainObject =
            m_connection.SendSearch(context, LdapScope::Base, "(objectClass=*)", {QByteArrayLiteral("maxPwdAge")});
        m_policies = m_connection.SendSearch(QStringLiteral("CN=Password Settings Container,CN=System,") + context,
                                             LdapScope::OneLevel, "(objectClass=msDS-PasswordSettings)",
                                             {QByteArrayLiteral("msDS-MaximumPasswordAge")});
        if (const std::optional<QString> base = SearchBase(0, context))
            m_firstSearch = m_connection.SendSearch(*base, Scope(), kUserFilter, UserAttributeNames());
    }

    // The naming context as the request shows it before the root DSE says
    // it: the DC components that end the first chosen OU, else those of the
    // domain of a user@domain name; empty when neither shows one.
    QString NamingContextGuess() const
    {
        if (m_request.ouDns && !m_request.ouDns->isEmpty()) {
            QStringList components = m_request.ouDns->first().split(QLatin1Char(','));
            qsizetype first = components.size();
            while (first > 0 && components[first - 1].trimmed().startsWith(QLatin1String("DC="), Qt::CaseInsensitive))
                --first;
            if (first < components.size()) return components.mid(first).join(QLatin1Char(','));
        }
        const qsizetype at = m_request.user.lastIndexOf(QLatin1Char('@'));
        if (at < 0) return {};
        QStringList components;
        for (const QString& label : m_request.user.mid(at + 1).split(QLatin1Char('.'), Qt::SkipEmptyParts))
            components << QStringLiteral("DC=") + label;
        return components.join(QLatin1Char(','));
    }

    LdapConnection& m_connection;
    const UserQueryRequest& m_request;
    const UserQueryCounters& m_counters;
    LdapPendingSearch m_domainObject;
    LdapPendingSearch m_policies;
    LdapPendingSearch m_firstSearch;
};

}  // namespace

bool RunUserQuery(const UserQueryRequest& request, const UserQueryCounters& counters,
                  const std::function<void(UserRecord&&)>& onUser)
{
    LdapConnection connection;
    if (connection.Open(request.server, request.user, request.password, RootDseRead::MayStayInFlight) != kLdapSuccess) {
        if (counters.connectionFailed) *counters.connectionFailed = true;
        return false;
    }
    UserQueryOnConnection query(connection, request, counters);
    if (const int rc = query.Send(); rc != kLdapSuccess) return query.Failed(rc);
    LdapEntry domain;
    if (const int rc = query.ReadDomainObject(&domain); rc != kLdapSuccess) return query.Failed(rc);
    return query.Finish(domain, onUser);
}

int TestAccountAndRunUserQuery(const UserQueryRequest& request, const UserQueryCounters& counters,
                               const AccountQueryHooks& hooks)
{
    if (hooks.queried) *hooks.queried = false;
    LdapConnection connection;
    int rc = connection.Open(request.server, request.user, request.password, RootDseRead::MayStayInFlight);
    UserQueryOnConnection query(connection, request, counters);
    LdapEntry domain;
    if (rc == kLdapSuccess) {
        rc = query.Send();
        if (rc == kLdapSuccess) rc = query.ReadDomainObject(&domain);
        if (rc != kLdapSuccess) connection.NoteFailure(rc);
    }
    if (hooks.failure) *hooks.failure = connection.Failure();
    if (rc != kLdapSuccess) return rc;
    if (hooks.accepted) hooks.accepted();
    const bool queried = query.Finish(
        domain, hooks.onUser ? hooks.onUser : [](UserRecord&&) {});
    if (hooks.queried) *hooks.queried = queried;
    return rc;
}

}  // namespace ok
