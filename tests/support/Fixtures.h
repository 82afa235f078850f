#pragma once
// The real peers the fixtures start for a test run (tests/fixtures): a Samba
// AD domain controller and an SMTP server. Tests that use them name the
// fixtures in ok_add_gtest(... FIXTURES samba smtp).

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace ok::test {

// The folder where the fixtures leave their facts (env var OK_FIXTURE_ROOT).
QString FixtureRoot();

// The loopback address of this test run (OK_TEST_DC_ADDRESS, 127.0.0.1
// without it): the run's peers, proxies and helper servers listen there, so
// two runs on different addresses share nothing.
QString TestLoopbackAddress();

// TIME as a Windows file time (100 ns units since 1601), whole seconds.
qint64 FileTimeOf(const QDateTime& time);

// One user for SambaFixture::AddUsers.
struct TestUser {
    QString ou;    // DN of the container
    QString name;  // cn and sAMAccountName (userPrincipalName is name@<dns domain>)
    QString mail;
    int userAccountControl = 512;
    std::optional<qint64> pwdLastSet;       // FILETIME; 0 = must change; written directly, any value
    std::optional<qint64> badPasswordTime;  // FILETIME, written directly
    QString password;                       // empty: no password (the fastest)
    QMap<QString, QStringList> attributes;  // more attributes for the add (givenName, description, ...)
};

// The test domain controller. Get() fails the test (and returns an empty
// description) when the fixture is not up. The methods change the directory
// through tests/fixtures/dcctl.py, one process per call; each reports its own
// failure with ADD_FAILURE and returns false or an empty text.
class SambaFixture {
public:
    static const SambaFixture& Get();

    QString host;        // the DC's loopback address
    QString ldapUri;     // "ldap://<host>" (StartTLS)
    QString ldapsUri;    // "ldaps://<host>"
    QString realm;       // "OKTEST.LAN"
    QString netbios;     // "OKTEST"
    QString baseDn;      // "DC=oktest,DC=lan"
    QString dcHostName;  // the DC's own name, "okdc.oktest.lan" (also in its certificate)
    QString adminUser;   // "Administrator"
    QString adminUpn;    // "Administrator@oktest.lan"
    QString adminPassword;
    QString caFile;  // the test CA that signed the DC's certificate
    QString prefix;  // the provision folder

    bool IsUp() const { return !host.isEmpty(); }

    // Adds an organizational unit; returns its DN.
    QString AddOu(const QString& parentDn, const QString& name) const;
    // Adds all users in one transaction.
    bool AddUsers(const std::vector<TestUser>& users) const;
    // Creates a password settings object; maxPwdAgeDays 0 = never expires. Returns its DN.
    QString CreatePso(const QString& name, int precedence, int maxPwdAgeDays) const;
    bool ApplyPso(const QString& psoName, const QString& userOrGroupDn) const;
    // Adds USERS (all in one OU), a group GROUP_NAME of them in that OU, and a
    // new password settings object PSO_NAME applied to the group.
    bool AddUsersUnderPso(const std::vector<TestUser>& users, const QString& groupName, const QString& psoName,
                          int precedence, int maxPwdAgeDays) const;
    // The domain's maxPwdAge; 0 = never expires.
    bool SetDomainMaxPwdAgeDays(int days) const;
    bool DeleteSubtree(const QString& dn) const;
    // Applies LDIF (changetype add/modify/delete) through the directory's own rules.
    bool Ldif(const QString& ldif) const;
    // Writes attribute values straight into the domain partition, where any
    // value goes (pwdLastSet, badPasswordTime, ...); an empty list removes one.
    bool SetRaw(const QString& dn, const QMap<QString, QStringList>& values) const;

private:
    std::optional<QByteArray> RunDcctl(const QStringList& arguments, const QByteArray& input = {}) const;

    QString dcctl_;
};

// One message the SMTP server accepted.
struct StoredMail {
    QByteArray raw;  // the message as received (CR LF lines, dots unstuffed)
    QString mailFrom;
    QStringList rcptTos;
    QString authUser;  // empty without AUTH
    bool tls = false;
    QString listener;    // "starttls", "plain" or "limited"
    int connection = 0;  // the same number for the messages of one connection
    QString greeting;    // the name the client gave in EHLO (or HELO)
};

// What WaitForMessages found: the messages, and true when there were enough.
class StoredMails : public std::vector<StoredMail> {
public:
    StoredMails(std::vector<StoredMail> mails, bool enough) : std::vector<StoredMail>(std::move(mails)), enough_(enough)
    {}
    explicit operator bool() const { return enough_; }

private:
    bool enough_;
};

// The test SMTP server on the run's loopback address. Get() fails the test (and returns an
// empty description) when the fixture is not up.
class SmtpFixture {
public:
    static const SmtpFixture& Get();

    QString host;          // the run's loopback address (TestLoopbackAddress())
    int starttlsPort = 0;  // STARTTLS + AUTH PLAIN/LOGIN (AUTH only inside TLS, mail only after AUTH)
    int plainPort = 0;     // no TLS, no AUTH, accepts every message
    int refusingPort = 0;  // 550 at MAIL FROM
    // As starttlsPort, but two messages a connection (the third MAIL FROM gets
    // 421 and the connection is closed); RCPT TO "refused..." gets 550.
    int limitedPort = 0;
    QString user;
    QString password;
    QString caFile;
    QString spoolDir;

    bool IsUp() const { return !host.isEmpty(); }

    // Every stored message, oldest first; with rcptTo, only those with that
    // envelope recipient. Tests of one run share the server and may run in
    // parallel: give each test its own recipient and filter by it.
    std::vector<StoredMail> Messages(const QString& rcptTo = {}) const;
    // Forgets every stored message (of every test: only for tests that run alone).
    void Clear() const;
    // Waits until at least n messages (to rcptTo, when given) are stored or the time is up.
    StoredMails WaitForMessages(int n, int timeoutMs, const QString& rcptTo = {}) const;
};

}  // namespace ok::test
