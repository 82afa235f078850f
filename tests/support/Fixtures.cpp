/*
 * Reads the facts that running peers left in env files below OK_FIXTURE_ROOT, and drives those
 * peers for the tests. The first Get() of each fixture loads its file and keeps the result for the
 * life of the process; an empty host marks it as not up. Changes to the directory go through
 * RunDcctl, which runs one script process and turns a failed run into a test failure. Mail is read
 * back from the files in the SMTP server's spool folder, by polling where a test has to wait.
 */
#include "support/Fixtures.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace ok::test {

namespace {

constexpr auto kSystemPython = "/usr/bin/python3";
// Thousands of users go in one call; the directory takes its time with them.
constexpr int kDcctlTimeoutMs = 30 * 60 * 1000;

// KEY=VALUE lines of a fixture's env file; nullopt when it cannot be read.
std::optional<QMap<QString, QString>> ReadEnvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QMap<QString, QString> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Lines without a key before the '=' are skipped. Only the first '=' splits, so A=b=c
        // gives A the value b=c. The value is trimmed, the key is not, and the last of two equal
        // keys wins.
        if (eq <= 0) continue;
        values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

// Tells two causes apart in the test's output: no root at all, or a root without a readable env
// file for this fixture. A key missing from a readable file is not reported here.
std::optional<QMap<QString, QString>> LoadFixtureEnv(const char* fixture)
{
    const QString root = FixtureRoot();
    if (root.isEmpty()) {
        ADD_FAILURE() << "OK_FIXTURE_ROOT is not set: run this test through ctest so the '" << fixture
                      << "' fixture starts its peer";
        return std::nullopt;
    }
    const QString path = QDir(root).filePath(QString::fromLatin1(fixture) + QStringLiteral("/env"));
    auto values = ReadEnvFile(path);
    if (!values) {
        ADD_FAILURE() << "the '" << fixture << "' fixture is not up (no " << path.toStdString()
                      << "); name it in ok_add_gtest(... FIXTURES " << fixture << ")";
    }
    return values;
}

int ToPort(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // A missing key arrives as empty text, which is no number, and so gives port 0.
    return ok ? port : 0;
}

QJsonValue OptionalNumber(const std::optional<qint64>& value)
{
    // JSON numbers are doubles; FILETIMEs need all 64 bits, so they travel as text.
    return value ? QJsonValue(QString::number(*value)) : QJsonValue();
}

// Each attribute becomes an array, even with one value. An empty list stays an empty array, which
// is how SetRaw asks for a removal.
QJsonObject ToJson(const QMap<QString, QStringList>& values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return object;
}

}  // namespace

QString FixtureRoot() { return qEnvironmentVariable("OK_FIXTURE_ROOT"); }

QString TestLoopbackAddress()
{
    const QString address = qEnvironmentVariable("OK_TEST_DC_ADDRESS");
    return address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
}

// ---------------------------------------------------------------- Samba

const SambaFixture& SambaFixture::Get()
{
    // Initialized once per process, even when threads call Get() together. A failed load is kept
    // too: later calls do not read the file again.
    static const SambaFixture fixture = [] {
        SambaFixture f;
        const auto env = LoadFixtureEnv("samba");
        if (!env) return f;
        f.host = env->value(QStringLiteral("HOST"));
        f.ldapUri = env->value(QStringLiteral("LDAP_URI"));
        f.ldapsUri = env->value(QStringLiteral("LDAPS_URI"));
        f.realm = env->value(QStringLiteral("REALM"));
        f.netbios = env->value(QStringLiteral("NETBIOS"));
        f.baseDn = env->value(QStringLiteral("BASE_DN"));
        f.dcHostName = env->value(QStringLiteral("DC_HOSTNAME"));
        f.adminUser = env->value(QStringLiteral("ADMIN_USER"));
        f.adminUpn = env->value(QStringLiteral("ADMIN_UPN"));
        f.adminPassword = env->value(QStringLiteral("ADMIN_PASSWORD"));
        f.caFile = env->value(QStringLiteral("CA_FILE"));
        f.prefix = env->value(QStringLiteral("PREFIX"));
        f.dcctl_ = env->value(QStringLiteral("DCCTL"));
        return f;
    }();
    // Outside the initializer, so that every test calling Get() fails while the fixture is down,
    // not just the first.
    if (!fixture.IsUp()) ADD_FAILURE() << "the test domain controller is not available";
    return fixture;
}

// 116444736000000000 is 1970-01-01 UTC as a file time: 11644473600 seconds after 1601 at 10000000
// units each. One second past 1970 gives 116444736010000000.
qint64 FileTimeOf(const QDateTime& time) { return time.toSecsSinceEpoch() * 10000000LL + 116444736000000000LL; }

// Returns the script's standard output, which may be empty on success; only nullopt means failure.
// That is why the callers without a result test has_value() and not the text.
std::optional<QByteArray> SambaFixture::RunDcctl(const QStringList& arguments, const QByteArray& input) const
{
    if (!IsUp() || dcctl_.isEmpty()) {
        ADD_FAILURE() << "the test domain controller is not available";
        return std::nullopt;
    }
    const ProcessResult run =
        RunProcess(QString::fromLatin1(kSystemPython),
                   QStringList{dcctl_, QStringLiteral("--prefix"), prefix} + arguments, kDcctlTimeoutMs, input);
    if (!run.Succeeded()) {
        ADD_FAILURE() << "dcctl.py " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << run.error.toStdString() << run.standardError.toStdString();
        return std::nullopt;
    }
    return run.standardOutput;
}

QString SambaFixture::AddOu(const QString& parentDn, const QString& name) const
{
    const auto out = RunDcctl({QStringLiteral("add-ou"), parentDn, name});
    // A line end left on the DN would end up inside the DNs built from it, hence trimmed(). A
    // failed run gives an empty text.
    return out ? QString::fromUtf8(*out).trimmed() : QString();
}

bool SambaFixture::AddUsers(const std::vector<TestUser>& users) const
{
    QJsonArray list;
    for (const TestUser& u : users) {
        QJsonObject o{{QStringLiteral("ou"), u.ou},
                      {QStringLiteral("name"), u.name},
                      {QStringLiteral("userAccountControl"), u.userAccountControl}};
        if (!u.mail.isEmpty()) o.insert(QStringLiteral("mail"), u.mail);
        if (!u.password.isEmpty()) o.insert(QStringLiteral("password"), u.password);
        // Tests whether a value is there, not whether it is zero: a pwdLastSet of 0 is sent, while
        // an unset one is left out of the object.
        if (u.pwdLastSet) o.insert(QStringLiteral("pwdLastSet"), OptionalNumber(u.pwdLastSet));
        if (u.badPasswordTime) o.insert(QStringLiteral("badPasswordTime"), OptionalNumber(u.badPasswordTime));
        if (!u.attributes.isEmpty()) o.insert(QStringLiteral("attributes"), ToJson(u.attributes));
        list.append(o);
    }
    return RunDcctl({QStringLiteral("add-users")}, QJsonDocument(list).toJson(QJsonDocument::Compact)).has_value();
}

QString SambaFixture::CreatePso(const QString& name, int precedence, int maxPwdAgeDays) const
{
    const auto out =
        RunDcctl({QStringLiteral("create-pso"), name, QString::number(precedence), QString::number(maxPwdAgeDays)});
    return out ? QString::fromUtf8(*out).trimmed() : QString();
}

bool SambaFixture::ApplyPso(const QString& psoName, const QString& userOrGroupDn) const
{
    return RunDcctl({QStringLiteral("apply-pso"), psoName, userOrGroupDn}).has_value();
}

bool SambaFixture::AddUsersUnderPso(const std::vector<TestUser>& users, const QString& groupName,
                                    const QString& psoName, int precedence, int maxPwdAgeDays) const
{
    // The group goes into the first user's OU, so an empty list has no place for it and is refused
    // before the directory is touched.
    if (users.empty()) return false;
    // The policy is on the group before the users exist, so a query running
    // meanwhile sees them without it only between the two last calls.
    const QString group = QStringLiteral("CN=%1,%2").arg(groupName, users.front().ou);
    // The chain stops at the first step that fails. Steps already done stay in the directory, so
    // after a false result there may still be a group or a policy to delete. ApplyPso takes the
    // policy's name, not the DN that CreatePso returns.
    if (!Ldif(QStringLiteral("dn: %1\nchangetype: add\nobjectClass: group\nsAMAccountName: %2\n")
                  .arg(group, groupName)) ||
        CreatePso(psoName, precedence, maxPwdAgeDays).isEmpty() || !ApplyPso(psoName, group) || !AddUsers(users))
        return false;
    QString members;
    // All members go in one modify, after the users exist for the group to refer to. Users u1 and
    // u2 in OU=x give the lines "member: CN=u1,OU=x" and "member: CN=u2,OU=x".
    for (const TestUser& u : users) members += QStringLiteral("member: CN=%1,%2\n").arg(u.name, u.ou);
    return Ldif(QStringLiteral("dn: %1\nchangetype: modify\nadd: member\n").arg(group) + members);
}

bool SambaFixture::SetDomainMaxPwdAgeDays(int days) const
{
    return RunDcctl({QStringLiteral("set-max-pwd-age"), QString::number(days)}).has_value();
}

bool SambaFixture::DeleteSubtree(const QString& dn) const
{
    return RunDcctl({QStringLiteral("delete-subtree"), dn}).has_value();
}

bool SambaFixture::Ldif(const QString& ldif) const
{
    return RunDcctl({QStringLiteral("ldif")}, ldif.toUtf8()).has_value();
}

bool SambaFixture::SetRaw(const QString& dn, const QMap<QString, QStringList>& values) const
{
    const QJsonArray list{QJsonObject{{QStringLiteral("dn"), dn}, {QStringLiteral("attributes"), ToJson(values)}}};
    return RunDcctl({QStringLiteral("set-raw")}, QJsonDocument(list).toJson(QJsonDocument::Compact)).has_value();
}

// ----------------------------------------------------------------- SMTP

const SmtpFixture& SmtpFixture::Get()
{
    static const SmtpFixture fixture = [] {
        SmtpFixture f;
        const auto env = LoadFixtureEnv("smtp");
        if (!env) return f;
        f.host = env->value(QStringLiteral("HOST"));
        f.starttlsPort = ToPort(env->value(QStringLiteral("STARTTLS_PORT")));
        f.plainPort = ToPort(env->value(QStringLiteral("PLAIN_PORT")));
        f.refusingPort = ToPort(env->value(QStringLiteral("REFUSING_PORT")));
        f.limitedPort = ToPort(env->value(QStringLiteral("LIMITED_PORT")));
        f.user = env->value(QStringLiteral("USER"));
        f.password = env->value(QStringLiteral("PASSWORD"));
        f.caFile = env->value(QStringLiteral("CA_FILE"));
        f.spoolDir = env->value(QStringLiteral("SPOOL_DIR"));
        return f;
    }();
    if (!fixture.IsUp()) ADD_FAILURE() << "the test SMTP server is not available";
    return fixture;
}

// Reads the whole spool anew on each call. Without a spool folder the list is empty, with no test
// failure from here.
std::vector<StoredMail> SmtpFixture::Messages(const QString& rcptTo) const
{
    std::vector<StoredMail> mails;
    if (spoolDir.isEmpty()) return mails;
    const QDir dir(spoolDir);
    // The envelope file is written after the message, so each one listed is whole;
    // the names start with the arrival time, so name order is arrival order.
    const QStringList envelopes = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : envelopes) {
        QFile envelopeFile(dir.filePath(name));
        // completeBaseName drops only the last suffix, so 12.5.json pairs with 12.5.eml.
        QFile messageFile(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".eml")));
        // Either file may be gone since the listing, for example through Clear(); such a message
        // is skipped.
        if (!envelopeFile.open(QIODevice::ReadOnly) || !messageFile.open(QIODevice::ReadOnly)) continue;
        const QJsonObject o = QJsonDocument::fromJson(envelopeFile.readAll()).object();
        StoredMail mail;
        mail.raw = messageFile.readAll();
        mail.mailFrom = o.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue& rcpt : o.value(QStringLiteral("rcpt_tos")).toArray()) mail.rcptTos << rcpt.toString();
        mail.authUser = o.value(QStringLiteral("auth_user")).toString();
        mail.tls = o.value(QStringLiteral("tls")).toBool();
        mail.listener = o.value(QStringLiteral("listener")).toString();
        mail.connection = o.value(QStringLiteral("connection")).toInt();
        mail.greeting = o.value(QStringLiteral("greeting")).toString();
        // A message to several recipients matches when one of them equals rcptTo, whatever the
        // case of the letters.
        if (!rcptTo.isEmpty() && !mail.rcptTos.contains(rcptTo, Qt::CaseInsensitive)) continue;
        mails.push_back(std::move(mail));
    }
    return mails;
}

void SmtpFixture::Clear() const
{
    if (spoolDir.isEmpty()) return;
    QDir dir(spoolDir);
    for (const QString& name : dir.entryList(QDir::Files)) dir.remove(name);
}

// Looks at the spool before the clock, so there is one look even with a timeout of 0. When time
// runs out, the messages found so far come back with a false result, which lets the test show what
// did arrive.
StoredMails SmtpFixture::WaitForMessages(int n, int timeoutMs, const QString& rcptTo) const
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        std::vector<StoredMail> mails = Messages(rcptTo);
        const bool enough = mails.size() >= static_cast<std::size_t>(n);
        if (enough || deadline.hasExpired()) return StoredMails(std::move(mails), enough);
        QThread::msleep(20);
    }
}

}  // namespace ok::test
