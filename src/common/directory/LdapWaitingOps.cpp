#include "common/directory/LdapWaitingOps.h"

#include "common/directory/LdapWaiting.h"

#include <QDeadlineTimer>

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

// The next message of operation MSGID (ALL: its whole answer), fetched in
// steps of LdapWaitScope::kStepMs with the scope's function between them.
int NextMessage(LDAP* ld, int msgid, int all, const QDeadlineTimer& deadline, MessagePtr* message)
{
    // Without a scope nothing runs between the waits: longer ones do.
    const int stepMs = LdapWaitScope::Active() ? LdapWaitScope::kStepMs : 1000;
    for (;;) {
        timeval step{stepMs / 1000, (stepMs % 1000) * 1000};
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

int AnswerOf(LDAP* ld, int msgid)
{
    PendingOperation operation(ld, msgid);
    MessagePtr answer;
    const int rc = NextMessage(ld, msgid, LDAP_MSG_ALL, OperationDeadline(), &answer);
    if (rc != LDAP_SUCCESS) return rc;
    operation.Answered();
    return ResultOf(ld, answer.get());
}

// The socket layer under TLS: before a read that would block it waits in
// steps, running the scope's function between them.
ber_slen_t WaitingRead(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length)
{
    ber_socket_t fd = -1;
    if (LdapWaitScope::Active() && ber_sockbuf_ctrl(sbiod->sbiod_sb, LBER_SB_OPT_GET_FD, &fd) == 1 && fd >= 0) {
        const QDeadlineTimer deadline = OperationDeadline();
        pollfd readable{fd, POLLIN, 0};
        while (poll(&readable, 1, 0) == 0 && !deadline.hasExpired()) {
            LdapWaitScope::Breathe();
            poll(&readable, 1, LdapWaitScope::kStepMs);
            if (readable.revents != 0) break;
        }
    }
    return LBER_SBIOD_READ_NEXT(sbiod, buffer, length);
}

ber_slen_t PassWrite(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length)
{
    return LBER_SBIOD_WRITE_NEXT(sbiod, buffer, length);
}

int PassControl(Sockbuf_IO_Desc* sbiod, int option, void* argument)
{
    return LBER_SBIOD_CTRL_NEXT(sbiod, option, argument);
}

Sockbuf_IO g_waitingIo{nullptr, nullptr, &PassControl, &WaitingRead, &PassWrite, nullptr};

int AddWaitingLayer(LDAP*, Sockbuf* sb, LDAPURLDesc*, sockaddr*, ldap_conncb*)
{
    // Above the socket, below TLS (which is added later at the same level,
    // and so above this layer).
    ber_sockbuf_add_io(sb, &g_waitingIo, LBER_SBIOD_LEVEL_TRANSPORT, nullptr);
    return 0;
}

void ForgetConnection(LDAP*, Sockbuf*, ldap_conncb*) {}

ldap_conncb g_waitingConnection{&AddWaitingLayer, &ForgetConnection, nullptr};

}  // namespace

void AddWaitingTransport(LDAP* ld) { ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &g_waitingConnection); }

int StartTlsRequestWaiting(LDAP* ld)
{
    if (ldap_tls_inplace(ld)) return LDAP_LOCAL_ERROR;
    int msgid = 0;
    const int rc = ldap_start_tls(ld, nullptr, nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return rc;
    return AnswerOf(ld, msgid);
}

int SimpleBindWaiting(LDAP* ld, const char* who, berval* credentials)
{
    int msgid = 0;
    const int rc = ldap_sasl_bind(ld, who, LDAP_SASL_SIMPLE, credentials, nullptr, nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return rc;
    return AnswerOf(ld, msgid);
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

}  // namespace ok::detail
