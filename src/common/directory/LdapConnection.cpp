#include "common/directory/LdapConnection.h"

#include "common/directory/LdapWaiting.h"
#include "common/directory/LdapWaitingOps.h"
#include "platform/StopRequest.h"

#include <ldap.h>

#include <QRegularExpression>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace ok {

namespace {

using detail::MessagePtr;

struct ControlsFree {
    void operator()(LDAPControl** controls) const { ldap_controls_free(controls); }
};

struct BerFree {
    void operator()(BerElement* ber) const { ber_free(ber, 0); }
};

struct MemFree {
    void operator()(void* memory) const { ldap_memfree(memory); }
};

using detail::AttributeList;

int ScopeCode(LdapScope scope)
{
    switch (scope) {
        case LdapScope::Base: return LDAP_SCOPE_BASE;
        case LdapScope::OneLevel: return LDAP_SCOPE_ONELEVEL;
        case LdapScope::Subtree: return LDAP_SCOPE_SUBTREE;
    }
    return LDAP_SCOPE_BASE;
}

// BYTES into TEXT, reusing TEXT's memory when it is its own and large enough.
void AssignBytes(QByteArray& text, const berval& bytes)
{
    const auto size = static_cast<qsizetype>(bytes.bv_len);
    if (text.isDetached() && text.capacity() >= size) {
        text.resize(size);
        if (size > 0) std::memcpy(text.data(), bytes.bv_val, static_cast<size_t>(size));
    } else {
        text = QByteArray(bytes.bv_val, size);
    }
}

// Reads the entry's name and values in one pass over the message, in place
// (looking each attribute up by name would scan the message again each time).
// ENTRY's memory is reused: the entries of one search look alike.
void ReadEntryInto(LDAP* ld, LDAPMessage* message, LdapEntry* entry)
{
    entry->dn.clear();
    size_t count = 0;
    BerElement* rawBer = nullptr;
    berval dn{0, nullptr};
    if (ldap_get_dn_ber(ld, message, &rawBer, &dn) == LDAP_SUCCESS) {
        std::unique_ptr<BerElement, BerFree> ber{rawBer};
        entry->dn = QString::fromUtf8(dn.bv_val, static_cast<qsizetype>(dn.bv_len));
        for (;; ++count) {
            berval name{0, nullptr};
            berval* rawValues = nullptr;
            if (ldap_get_attribute_ber(ld, message, ber.get(), &name, &rawValues) != LDAP_SUCCESS) break;
            const std::unique_ptr<berval, MemFree> values{rawValues};
            if (name.bv_val == nullptr) break;
            if (count == entry->attributes.size()) entry->attributes.emplace_back();
            auto& [attributeName, texts] = entry->attributes[count];
            AssignBytes(attributeName, name);
            qsizetype valueCount = 0;
            while (values && values.get()[valueCount].bv_val != nullptr) ++valueCount;
            texts.resize(valueCount);
            for (qsizetype i = 0; i < valueCount; ++i) AssignBytes(texts[i], values.get()[i]);
        }
    } else {
        ber_free(rawBer, 0);
    }
    entry->attributes.resize(count);
}

// Called by libldap once the TCP connection stands (the network timeout has
// bounded the connect). With a network timeout set, libldap makes the socket
// non-blocking for the TLS handshake and then reads it in a loop while the
// server is slow: a busy wait. So the network timeout is dropped now that it
// has served, and the socket is made blocking with the operation timeout on
// every read and write: a wait costs no CPU and still ends. A stop of the
// program shuts the socket down, which ends such a wait at once.
// The callback's argument, when set, is a shorter bound (seconds) for its
// connection's reads and writes.
int MakeSocketBlocking(LDAP* ld, Sockbuf* sb, LDAPURLDesc*, sockaddr*, ldap_conncb* callback)
{
    const timeval none{-1, 0};  // no network timeout
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &none);
    ber_socket_t fd = -1;
    if (ber_sockbuf_ctrl(sb, LBER_SB_OPT_GET_FD, &fd) != 1 || fd < 0) return 0;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const int seconds = callback && callback->lc_arg ? *static_cast<const int*>(callback->lc_arg)
                                                     : LdapConnection::kOperationTimeoutSeconds;
    const timeval bound{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    WatchSocketForStop(fd);
    return 0;
}

// Called by libldap before it closes the socket, and once more without one
// when the handle is freed.
void ForgetSocket(LDAP*, Sockbuf* sb, ldap_conncb*)
{
    ber_socket_t fd = -1;
    if (sb && ber_sockbuf_ctrl(sb, LBER_SB_OPT_GET_FD, &fd) == 1 && fd >= 0) ForgetSocketForStop(fd);
}

ldap_conncb g_blockingSocket{&MakeSocketBlocking, &ForgetSocket, nullptr};

// The second look at a refused certificate only reads it: no read or write
// of it waits longer than the look's own bound, not a query's operation
// timeout (the look's one deadline bounds all of them together).
int g_certificateLookSeconds = kCertificateLookSeconds;
ldap_conncb g_certificateLookSocket{&MakeSocketBlocking, &ForgetSocket, &g_certificateLookSeconds};

const QList<QByteArray>& RootDseAttributes()
{
    static const QList<QByteArray> names{QByteArrayLiteral("defaultNamingContext"),
                                         QByteArrayLiteral("configurationNamingContext")};
    return names;
}

}  // namespace

void detail::ReadLdapEntry(LDAP* ld, LDAPMessage* message, LdapEntry* entry) { ReadEntryInto(ld, message, entry); }

int detail::SearchPages::NextControls(LDAP* ld, LDAPControl*** controls)
{
    m_control.reset();
    m_controls[0] = nullptr;
    *controls = m_controls;
    if (!m_paged) return LDAP_SUCCESS;
    LDAPControl* control = nullptr;
    const int rc =
        ldap_create_page_control(ld, LdapConnection::kPageSize, m_cookie.bv_len ? &m_cookie : nullptr, 1, &control);
    m_control.reset(control);
    m_controls[0] = control;
    return rc;
}

int detail::SearchPages::Finish(LDAP* ld, LDAPMessage* result, bool* more)
{
    *more = false;
    int resultCode = LDAP_SUCCESS;
    LDAPControl** rawControls = nullptr;
    int rc = ldap_parse_result(ld, result, &resultCode, nullptr, nullptr, nullptr, &rawControls, 0);
    const std::unique_ptr<LDAPControl*, ControlsFree> controls{rawControls};
    if (rc != LDAP_SUCCESS) return rc;
    if (resultCode != LDAP_SUCCESS) return resultCode;
    if (!m_paged) return LDAP_SUCCESS;
    LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls.get(), nullptr);
    if (!response) return LDAP_PROTOCOL_ERROR;
    ber_int_t estimate = 0;
    ber_memfree(m_cookie.bv_val);
    m_cookie = berval{0, nullptr};
    rc = ldap_parse_pageresponse_control(ld, response, &estimate, &m_cookie);
    if (rc != LDAP_SUCCESS) return rc;
    *more = m_cookie.bv_len != 0;
    return LDAP_SUCCESS;
}

const QList<QByteArray>* LdapEntry::Find(const char* name) const
{
    // Attribute names are ASCII; compared ignoring case without a locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    const size_t length = std::strlen(name);
    for (const auto& [attributeName, values] : attributes) {
        if (static_cast<size_t>(attributeName.size()) != length) continue;
        const char* candidate = attributeName.constData();
        size_t i = 0;
        while (i < length && lower(candidate[i]) == lower(name[i])) ++i;
        if (i == length) return &values;
    }
    return nullptr;
}

QString LdapEntry::Text(const char* name) const
{
    const QList<QByteArray>* values = Find(name);
    return values && !values->isEmpty() ? QString::fromUtf8(values->first()) : QString();
}

void LdapConnection::Unbind::operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }

LdapConnection::LdapConnection() = default;
LdapConnection::~LdapConnection() = default;

QString LdapConnection::ServerUri(const QString& server, bool* startTls)
{
    QString host = server.trimmed();
    QString scheme = QStringLiteral("ldap://");
    *startTls = true;
    if (host.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive)) {
        host = host.mid(8);
        scheme = QStringLiteral("ldaps://");
        *startTls = false;
    } else if (host.startsWith(QLatin1String("ldap://"), Qt::CaseInsensitive)) {
        host = host.mid(7);
    }
    if (host.endsWith(QLatin1Char('/'))) host.chop(1);
    // A host name, an IPv4 address or a bracketed IPv6 address, optionally with
    // a port: nothing that could add a path, a filter or a second host.
    static const QRegularExpression kHostPort(
        QStringLiteral(R"(^(?:[A-Za-z0-9_](?:[A-Za-z0-9_.-]*[A-Za-z0-9_])?\.?|\[[0-9A-Fa-f:.]+\])(?::[0-9]{1,5})?$)"));
    if (!kHostPort.match(host).hasMatch()) return {};
    return scheme + host;
}

QString LdapConnection::DnsDomainOfNamingContext(const QString& namingContext)
{
    QStringList labels;
    for (const QString& part : namingContext.split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (trimmed.startsWith(QLatin1String("DC="), Qt::CaseInsensitive)) labels.append(trimmed.mid(3));
    }
    return labels.join(QLatin1Char('.'));
}

bool LdapConnection::IsBareUserName(const QString& user)
{
    // Not a user principal name, DOMAIN\user, or a distinguished name.
    return !user.contains(QLatin1Char('@')) && !user.contains(QLatin1Char('\\')) && !user.contains(QLatin1Char('='));
}

QString LdapConnection::QualifyUserName(const QString& user, const QString& dnsDomain)
{
    if (!IsBareUserName(user) || dnsDomain.isEmpty()) return user;
    return user + QLatin1Char('@') + dnsDomain;
}

int LdapConnection::Open(const QString& server, const QString& user, const QString& password, RootDseRead rootDse)
{
    m_server = server;
    BindStep step = BindStep::Prepare;
    int rc = OpenSteps(server, user, password, &step);
    if (rc == LDAP_SUCCESS && rootDse == RootDseRead::BeforeOpenReturns) {
        step = BindStep::Directory;
        rc = ReadRootDse();
    }
    m_failure = FailureAt(step, rc);
    return rc;
}

int LdapConnection::ReadRootDse()
{
    if (m_rootDseKnown) return LDAP_SUCCESS;
    LdapEntry rootDse;
    const int rc = m_rootDse.ReadEntry(&rootDse);
    m_rootDse = LdapPendingSearch();
    if (rc != LDAP_SUCCESS) return rc;
    m_defaultNamingContext = rootDse.Text("defaultNamingContext");
    m_configurationNamingContext = rootDse.Text("configurationNamingContext");
    m_rootDseKnown = true;
    return LDAP_SUCCESS;
}

const BindFailure& LdapConnection::NoteFailure(int resultCode)
{
    m_failure = FailureAt(BindStep::Directory, resultCode);
    return m_failure;
}

BindFailure LdapConnection::FailureAt(BindStep step, int resultCode) const
{
    if (resultCode == LDAP_SUCCESS) return {};
    QString diagnostic;
    char* message = nullptr;
    if (m_ld && ldap_get_option(m_ld.get(), LDAP_OPT_DIAGNOSTIC_MESSAGE, &message) == LDAP_OPT_SUCCESS && message) {
        diagnostic = QString::fromUtf8(message);
        ldap_memfree(message);
    }
    BindFailure failure;
    failure.server = m_server;
    failure.resultCode = resultCode;
    failure.libraryText = QString::fromUtf8(ldap_err2string(resultCode));
    if (!diagnostic.isEmpty()) failure.libraryText += QStringLiteral(": ") + diagnostic;
    bool startTls = true;
    const QString uri = ServerUri(m_server, &startTls);
    if (uri.isEmpty()) failure.libraryText = QStringLiteral("not a host name or address");
    // A server that let the deadline of the start pass is said as that: a
    // handshake cut short by the deadline tells nothing of its certificate.
    if (resultCode < 0 && m_transport && m_transport->StartTimedOut()) {
        failure.kind = BindFailureKind::TlsStartTimedOut;
        return failure;
    }
    // No second connection once the program is ending.
    const CertificateCheck check = IsTlsHandshakeFailure(step, resultCode, diagnostic, !startTls) && !StopRequested()
                                       ? CheckServerCertificate(uri, &g_certificateLookSocket)
                                       : CertificateCheck::NotMade;
    failure.kind = ClassifyBindFailure(step, resultCode, diagnostic, !startTls, check);
    return failure;
}

int LdapConnection::OpenSteps(const QString& server, const QString& user, const QString& password, BindStep* step)
{
    m_rootDse = LdapPendingSearch();
    m_ld.reset();
    m_rootDseKnown = false;
    m_defaultNamingContext.clear();
    m_configurationNamingContext.clear();
    if (user.isEmpty() || password.isEmpty()) return kLdapInvalidCredentials;
    if (StopRequested()) return LDAP_SERVER_DOWN;  // the program is ending: no new connection

    bool startTls = true;
    const QString uri = ServerUri(server, &startTls);
    if (uri.isEmpty()) return LDAP_PARAM_ERROR;

    // The deadline of the start runs from here: connect, StartTLS and the
    // handshake together, however slowly the server trickles its answers.
    m_transport = std::make_unique<detail::BoundedTransport>(kConnectTimeoutSeconds);
    LDAP* raw = nullptr;
    int rc = ldap_initialize(&raw, uri.toUtf8().constData());
    m_ld.reset(raw);
    if (rc != LDAP_SUCCESS) return rc;
    LDAP* ld = m_ld.get();

    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(ld, LDAP_OPT_RESTART, LDAP_OPT_ON);
    timeval connectTimeout{kConnectTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &connectTimeout);
    timeval operationTimeout{kOperationTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &operationTimeout);
    ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &g_blockingSocket);
    m_transport->AddTo(ld);

    if (startTls) {
        // The two steps of StartTLS apart, so a refused request can be told
        // from a failed handshake.
        *step = BindStep::StartTlsRequest;
        rc = detail::StartTlsRequestWaiting(ld, m_transport->Deadline());
        if (rc != LDAP_SUCCESS) return rc;
        *step = BindStep::TlsHandshake;
        rc = ldap_install_tls(ld);
    } else {
        // On ldaps:// the connect makes the handshake.
        *step = BindStep::FirstRead;
        rc = ldap_connect(ld);
    }
    if (rc != LDAP_SUCCESS) return rc;
    m_transport->Lift();

    // A bare user name is qualified with the domain the root DSE names, which
    // it tells before the bind; any other name binds first, and the read
    // travels with the caller's first requests.
    const bool bare = IsBareUserName(user);
    if (bare) {
        *step = BindStep::FirstRead;
        m_rootDse = SendSearch(QString(), LdapScope::Base, "(objectClass=*)", RootDseAttributes());
        rc = ReadRootDse();
        if (rc != LDAP_SUCCESS) return rc;
    }
    const QByteArray who = QualifyUserName(user, DnsDomainOfNamingContext(m_defaultNamingContext)).toUtf8();
    QByteArray secret = password.toUtf8();
    *step = BindStep::Bind;
    berval credentials{static_cast<ber_len_t>(secret.size()), secret.data()};
    rc = detail::SimpleBindWaiting(ld, who.constData(), &credentials);
    secret.fill('\0');
    if (rc != LDAP_SUCCESS) {
        m_rootDseKnown = false;
        m_defaultNamingContext.clear();
        m_configurationNamingContext.clear();
        return rc;
    }
    if (!bare) m_rootDse = SendSearch(QString(), LdapScope::Base, "(objectClass=*)", RootDseAttributes());
    return LDAP_SUCCESS;
}

LdapPendingSearch LdapConnection::SendSearch(const QString& base, LdapScope scope, const char* filter,
                                             const QList<QByteArray>& attributes)
{
    LdapPendingSearch pending;
    if (LDAP* ld = m_ld.get()) {
        pending.m_search = std::make_unique<detail::SearchInFlight>(ld, base, ScopeCode(scope), filter, attributes,
                                                                    scope != LdapScope::Base);
        pending.m_search->Send();
    }
    return pending;
}

LdapPendingSearch::LdapPendingSearch() = default;
LdapPendingSearch::~LdapPendingSearch() = default;
LdapPendingSearch::LdapPendingSearch(LdapPendingSearch&&) noexcept = default;
LdapPendingSearch& LdapPendingSearch::operator=(LdapPendingSearch&&) noexcept = default;

int LdapPendingSearch::Read(const LdapEntryVisitor& visit)
{
    return m_search ? m_search->Read(visit) : LDAP_SERVER_DOWN;
}

int LdapPendingSearch::ReadEntry(LdapEntry* entry)
{
    bool found = false;
    const int rc = Read([&](const LdapEntry& e) {
        *entry = e;
        found = true;
        return true;
    });
    if (rc != LDAP_SUCCESS) return rc;
    return found ? LDAP_SUCCESS : LDAP_NO_SUCH_OBJECT;
}

int LdapConnection::ReadEntry(const QString& dn, const QList<QByteArray>& attributes, LdapEntry* entry)
{
    return SendSearch(dn, LdapScope::Base, "(objectClass=*)", attributes).ReadEntry(entry);
}

int LdapConnection::Search(const QString& base, LdapScope scope, const char* filter,
                           const QList<QByteArray>& attributes, const LdapEntryVisitor& visit)
{
    LDAP* ld = m_ld.get();
    if (!ld) return LDAP_SERVER_DOWN;
    if (LdapWaitScope::Active()) return SendSearch(base, scope, filter, attributes).Read(visit);
    const QByteArray baseText = base.toUtf8();
    AttributeList attributeList(attributes);
    detail::SearchPages pages(scope != LdapScope::Base);
    LdapEntry entry;
    for (;;) {
        LDAPControl** serverControls = nullptr;
        int rc = pages.NextControls(ld, &serverControls);
        if (rc != LDAP_SUCCESS) return rc;
        timeval timeout{kOperationTimeoutSeconds, 0};
        LDAPMessage* rawResult = nullptr;
        rc = ldap_search_ext_s(ld, baseText.constData(), ScopeCode(scope), filter, attributeList.Get(), 0,
                               serverControls, nullptr, &timeout, LDAP_NO_LIMIT, &rawResult);
        MessagePtr result{rawResult};
        if (rc != LDAP_SUCCESS) return rc;

        for (LDAPMessage* message = ldap_first_entry(ld, result.get()); message;
             message = ldap_next_entry(ld, message)) {
            ReadEntryInto(ld, message, &entry);
            if (!visit(entry)) return LDAP_SUCCESS;
        }

        bool more = false;
        rc = pages.Finish(ld, result.get(), &more);
        if (rc != LDAP_SUCCESS || !more) return rc;
    }
}

}  // namespace ok
