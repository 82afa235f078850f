#include "common/directory/LdapWaitingOps.h"

#include "common/directory/LdapWaiting.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <poll.h>

namespace ok::detail {

namespace {

QDeadlineTimer OperationDeadline() { return QDeadlineTimer(LdapConnection::kOperationTimeoutSeconds * 1000LL); }

int LastError(LDAP* ld)
{
    int rc = LDAP_OTHER;
    ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &rc);
    return rc == LDAP_SUCCESS ? LDAP_OTHER : rc;
}

// An operation that was sent and not answered to its end is abandoned when
// the caller leaves early (an error, a time-out, a visitor that stopped).
class PendingOperation {
public:
    PendingOperation(LDAP* ld, int msgid) : m_ld(ld), m_msgid(msgid) {}
    ~PendingOperation()
    {
        if (!m_answered) ldap_abandon_ext(m_ld, m_msgid, nullptr, nullptr);
    }
    PendingOperation(const PendingOperation&) = delete;
    PendingOperation& operator=(const PendingOperation&) = delete;
    int Id() const { return m_msgid; }
    void Answered() { m_answered = true; }

private:
    LDAP* m_ld;
    int m_msgid;
    bool m_answered = false;
};

// How long one wait may last before the deadline: one step while a scope
// lives on the thread, otherwise all that is left (-1: no deadline).
int WaitMs(const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();
    if (LdapWaitScope::Active())
        return left < 0 ? LdapWaitScope::kStepMs : int(std::min<qint64>(left, LdapWaitScope::kStepMs));
    return left < 0 ? -1 : int(std::min<qint64>(left, std::numeric_limits<int>::max()));
}

// Waits until FD is ready for EVENTS (or failed, which the read or write then
// tells), running the scope's function between the steps; false when the
// deadline passed first.
bool WaitForSocket(int fd, short events, const QDeadlineTimer& deadline)
{
    pollfd ready{fd, events, 0};
    const auto done = [](int rc) { return rc > 0 || (rc < 0 && errno != EINTR); };
    for (;;) {
        if (done(poll(&ready, 1, 0))) return true;
        if (deadline.hasExpired()) return false;
        LdapWaitScope::Breathe();
        if (done(poll(&ready, 1, WaitMs(deadline)))) return true;
    }
}

// The next message of operation MSGID (ALL: its whole answer), fetched in
// steps of LdapWaitScope::kStepMs with the scope's function between them
// (without a scope: one wait until DEADLINE).
int NextMessage(LDAP* ld, int msgid, int all, const QDeadlineTimer& deadline, MessagePtr* message)
{
    for (;;) {
        // Without a deadline at all, still wake now and then.
        const int left = WaitMs(deadline);
        const int waitMs = left < 0 ? 1000 : left;
        timeval step{waitMs / 1000, (waitMs % 1000) * 1000};
        LDAPMessage* raw = nullptr;
        const int rc = ldap_result(ld, msgid, all, &step, &raw);
        message->reset(raw);
        LdapWaitScope::Breathe();
        if (rc > 0 && raw != nullptr) return LDAP_SUCCESS;
        if (rc < 0) return LastError(ld);
        if (deadline.hasExpired()) return LDAP_TIMEOUT;
    }
}

// The result code of a final message (bind, extended operation).
int ResultOf(LDAP* ld, LDAPMessage* message)
{
    int code = LDAP_SUCCESS;
    const int rc = ldap_parse_result(ld, message, &code, nullptr, nullptr, nullptr, nullptr, 0);
    return rc != LDAP_SUCCESS ? rc : code;
}

int AnswerOf(LDAP* ld, int msgid, const QDeadlineTimer& deadline)
{
    PendingOperation operation(ld, msgid);
    MessagePtr answer;
    const int rc = NextMessage(ld, msgid, LDAP_MSG_ALL, deadline, &answer);
    if (rc != LDAP_SUCCESS) return rc;
    operation.Answered();
    return ResultOf(ld, answer.get());
}

int PassControl(Sockbuf_IO_Desc* sbiod, int option, void* argument)
{
    return LBER_SBIOD_CTRL_NEXT(sbiod, option, argument);
}

}  // namespace

int StartTlsRequestWaiting(LDAP* ld, const QDeadlineTimer& deadline)
{
    if (ldap_tls_inplace(ld)) return LDAP_LOCAL_ERROR;
    int msgid = 0;
    const int rc = ldap_start_tls(ld, nullptr, nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return rc;
    return AnswerOf(ld, msgid, deadline);
}

int SimpleBindWaiting(LDAP* ld, const char* who, berval* credentials)
{
    int msgid = 0;
    const int rc = ldap_sasl_bind(ld, who, LDAP_SASL_SIMPLE, credentials, nullptr, nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return rc;
    return AnswerOf(ld, msgid, OperationDeadline());
}

AttributeList::AttributeList(const QList<QByteArray>& names)
    : m_names(names.isEmpty() ? QList<QByteArray>{QByteArrayLiteral("1.1")} : names)
{
    for (QByteArray& name : m_names) m_pointers.push_back(name.data());
    m_pointers.push_back(nullptr);
}

SearchInFlight::SearchInFlight(LDAP* ld, const QString& base, int scope, const char* filter,
                               const QList<QByteArray>& attributes, bool paged)
    : m_ld(ld), m_base(base.toUtf8()), m_scope(scope), m_filter(filter), m_attributes(attributes), m_pages(paged)
{}

SearchInFlight::~SearchInFlight()
{
    if (m_msgid >= 0) ldap_abandon_ext(m_ld, m_msgid, nullptr, nullptr);
}

int SearchInFlight::Send()
{
    m_sent = true;
    m_msgid = -1;
    LDAPControl** serverControls = nullptr;
    int rc = m_pages.NextControls(m_ld, &serverControls);
    if (rc == LDAP_SUCCESS) {
        timeval limit{LdapConnection::kOperationTimeoutSeconds, 0};
        int msgid = 0;
        rc = ldap_search_ext(m_ld, m_base.constData(), m_scope, m_filter.constData(), m_attributes.Get(), 0,
                             serverControls, nullptr, &limit, LDAP_NO_LIMIT, &msgid);
        if (rc == LDAP_SUCCESS) m_msgid = msgid;
    }
    m_sendResult = rc;
    return rc;
}

int SearchInFlight::Read(const LdapEntryVisitor& visit)
{
    if (!m_sent) Send();
    LdapEntry entry;
    for (;;) {
        if (m_sendResult != LDAP_SUCCESS) return m_sendResult;
        const QDeadlineTimer deadline = OperationDeadline();
        MessagePtr message;
        for (;;) {
            const int rc = NextMessage(m_ld, m_msgid, LDAP_MSG_ONE, deadline, &message);
            if (rc != LDAP_SUCCESS) return rc;
            const int type = ldap_msgtype(message.get());
            if (type == LDAP_RES_SEARCH_RESULT) break;
            if (type != LDAP_RES_SEARCH_ENTRY) continue;  // references are not chased
            ReadLdapEntry(m_ld, message.get(), &entry);
            if (!visit(entry)) return LDAP_SUCCESS;
        }
        m_msgid = -1;  // answered to its end

        bool more = false;
        const int rc = m_pages.Finish(m_ld, message.get(), &more);
        if (rc != LDAP_SUCCESS || !more) return rc;
        Send();
    }
}

Sockbuf_IO BoundedTransport::s_io{&BoundedTransport::Setup, &BoundedTransport::Remove, &PassControl,
                                  &BoundedTransport::Read,  &BoundedTransport::Write,  nullptr};

BoundedTransport::BoundedTransport(int seconds)
    : m_deadline(seconds * 1000LL), m_callback{&BoundedTransport::Connected, &BoundedTransport::Closed, this}
{}

void BoundedTransport::AddTo(LDAP* ld) { ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &m_callback); }

int BoundedTransport::Connected(LDAP*, Sockbuf* sb, LDAPURLDesc*, sockaddr*, ldap_conncb* callback)
{
    auto* self = static_cast<BoundedTransport*>(callback->lc_arg);
    self->m_connected = true;
    // Above the socket, below TLS, as the waiting layer.
    ber_sockbuf_add_io(sb, &s_io, LBER_SBIOD_LEVEL_TRANSPORT, self);
    return 0;
}

void BoundedTransport::Closed(LDAP*, Sockbuf*, ldap_conncb*) {}

int BoundedTransport::Setup(Sockbuf_IO_Desc* sbiod, void* argument)
{
    sbiod->sbiod_pvt = argument;
    return 0;
}

int BoundedTransport::Remove(Sockbuf_IO_Desc*) { return 0; }

bool BoundedTransport::Ready(Sockbuf_IO_Desc* sbiod, short events)
{
    if (m_lifted && !LdapWaitScope::Active()) return true;  // the socket's own time limits bound the wait
    ber_socket_t fd = -1;
    if (ber_sockbuf_ctrl(sbiod->sbiod_sb, LBER_SB_OPT_GET_FD, &fd) != 1 || fd < 0) return true;
    if (m_lifted) {
        // Past the operation's limit the read or write itself tells.
        WaitForSocket(fd, events, OperationDeadline());
        return true;
    }
    if (WaitForSocket(fd, events, m_deadline)) return true;
    // A hard error, not "try again": the TLS layer would call again at once.
    m_timedOut = true;
    errno = ETIMEDOUT;
    return false;
}

ber_slen_t BoundedTransport::Note(ber_slen_t result)
{
    if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) m_broken = true;
    return result;
}

ber_slen_t BoundedTransport::Read(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length)
{
    auto* self = static_cast<BoundedTransport*>(sbiod->sbiod_pvt);
    if (!self->Ready(sbiod, POLLIN)) return -1;
    const ber_slen_t result = self->Note(LBER_SBIOD_READ_NEXT(sbiod, buffer, length));
    if (result > 0) self->m_received = true;
    return result;
}

ber_slen_t BoundedTransport::Write(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length)
{
    auto* self = static_cast<BoundedTransport*>(sbiod->sbiod_pvt);
    if (!self->Ready(sbiod, POLLOUT)) return -1;
    return self->Note(LBER_SBIOD_WRITE_NEXT(sbiod, buffer, length));
}

}  // namespace ok::detail
