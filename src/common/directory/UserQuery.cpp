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

int ReadDomainMaxPasswordAge(LdapConnection& connection, int* days)
{
    LdapEntry domain;
    const int rc = connection.ReadEntry(connection.DefaultNamingContext(), {QByteArrayLiteral("maxPwdAge")}, &domain);
    if (rc != kLdapSuccess) return rc;
    const QList<QByteArray>* value = domain.Find("maxPwdAge");
    const std::optional<int> age =
        value && !value->isEmpty() ? MaxPasswordAgeDaysFromText(value->first()) : std::nullopt;
    if (!age) return kLdapNoSuchAttribute;
    *days = *age;
    return kLdapSuccess;
}

bool RunUserQuery(const UserQueryRequest& request, const UserQueryCounters& counters,
                  const std::function<void(UserRecord&&)>& onUser)
{
    // Client-side codes (negative: server down, timeout, connect error ...)
    // mean the connection itself failed.
    const auto failed = [&counters](int rc, bool opening) {
        if (counters.connectionFailed && (opening || rc < 0)) *counters.connectionFailed = true;
        return false;
    };
    LdapConnection connection;
    if (const int rc = connection.Open(request.server, request.user, request.password); rc != kLdapSuccess)
        return failed(rc, true);
    if (connection.DefaultNamingContext().isEmpty()) return false;

    int domainAge = 0;
    if (const int rc = ReadDomainMaxPasswordAge(connection, &domainAge); rc != kLdapSuccess) return failed(rc, false);
    if (counters.maxPasswordAgeDays) *counters.maxPasswordAgeDays = domainAge;

    // Each password settings object is read once per query.
    QHash<QString, std::optional<int>> psoAges;
    RowContext context;
    context.domainMaxAgeDays = domainAge;
    context.zone = request.zone;
    // The system's zone data is looked at here, once for the whole query; now
    // is held as the records hold their times, so comparing converts nothing.
    RefreshLocalTimeZone();
    context.now = InRecordZone(request.now, request.zone);
    context.rounding = request.rounding;
    context.psoMaxAgeDays = [&](const QString& psoDn) -> std::optional<int> {
        const QString key = psoDn.toLower();
        if (auto cached = psoAges.constFind(key); cached != psoAges.constEnd()) return *cached;
        std::optional<int> age;
        LdapEntry pso;
        if (connection.ReadEntry(psoDn, {QByteArrayLiteral("msDS-MaximumPasswordAge")}, &pso) == kLdapSuccess) {
            if (const QList<QByteArray>* value = pso.Find("msDS-MaximumPasswordAge"); value && !value->isEmpty())
                age = MaxPasswordAgeDaysFromText(value->first());
        }
        psoAges.insert(key, age);
        return age;
    };

    const LdapScope scope = request.subtree ? LdapScope::Subtree : LdapScope::OneLevel;
    const LdapEntryVisitor visit = [&](const LdapEntry& entry) {
        if (counters.rowsSeen) ++*counters.rowsSeen;
        if (std::optional<UserRecord> record = BuildUserRecord(AttributesOf(entry), context))
            onUser(std::move(*record));
        return true;
    };

    if (!request.ouDns) {
        const int rc =
            connection.Search(connection.DefaultNamingContext(), scope, kUserFilter, UserAttributeNames(), visit);
        return rc == kLdapSuccess || failed(rc, false);
    }

    int searched = 0;
    for (const QString& ou : *request.ouDns) {
        const int rc = connection.Search(ou, scope, kUserFilter, UserAttributeNames(), visit);
        if (rc == kLdapNoSuchObject) continue;  // the OU was removed since it was chosen
        if (rc != kLdapSuccess) return failed(rc, false);
        ++searched;
    }
    return searched > 0 || request.ouDns->isEmpty() || request.everyOuGoneIsEmpty;
}

}  // namespace ok
