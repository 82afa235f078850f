#pragma once

// The asynchronous forms of the connection's operations, used while an
// LdapWaitScope lives on the calling thread (LdapWaiting.h), and by the
// certificate look, which has one deadline for all of its waits. Only the
// directory code includes this header.

#include "common/directory/LdapConnection.h"

#include <ldap.h>

#include <QDeadlineTimer>

#include <memory>

namespace ok::detail {

// Makes the connection's reads wait in steps too: the TLS handshake reads
// from the socket itself, not through ldap_result. Call before the first
// operation (the hook is added when the connection is made).
void AddWaitingTransport(LDAP* ld);

// The StartTLS request (the extended operation), its answer waited for until
// DEADLINE; the handshake that follows (ldap_install_tls) reads through the
// waiting transport. Without a scope on the thread the wait is one wait.
int StartTlsRequestWaiting(LDAP* ld, const QDeadlineTimer& deadline);
int StartTlsRequestWaiting(LDAP* ld);  // until the operation time limit

// A simple bind.
int SimpleBindWaiting(LDAP* ld, const char* who, berval* credentials);

// The paged search of LdapConnection::Search (PAGED false: one request, no
// paging control), entry by entry.
int SearchWaiting(LDAP* ld, const char* base, int scope, const char* filter, char** attributes, bool paged,
                  const LdapEntryVisitor& visit);

// One deadline for a whole short exchange (the second look at a server's
// certificate): connect, StartTLS and handshake together. Every read and write
// of the connection waits for its socket no later than the deadline (in steps
// while a scope lives on the thread, as the query it belongs to does) and then
// fails with ETIMEDOUT, however slowly the server trickles its bytes.
class BoundedTransport {
public:
    explicit BoundedTransport(int seconds);
    BoundedTransport(const BoundedTransport&) = delete;
    BoundedTransport& operator=(const BoundedTransport&) = delete;

    // Puts the bound under the connections LD makes. The object must outlive LD.
    void AddTo(LDAP* ld);
    const QDeadlineTimer& Deadline() const { return m_deadline; }
    // True when the server gave no answer: no connection, the deadline passed
    // in a wait, or the link was reset after the server had begun to answer.
    // A reset before its first byte is the server's refusal of what it was
    // sent (a server without TLS on that port does that), and a server that
    // closes the connection in order has answered too.
    bool NoAnswer() const { return !m_connected || m_timedOut || (m_broken && m_received); }

private:
    static int Connected(LDAP* ld, Sockbuf* sb, LDAPURLDesc* url, sockaddr* address, ldap_conncb* callback);
    static void Closed(LDAP* ld, Sockbuf* sb, ldap_conncb* callback);
    static int Setup(Sockbuf_IO_Desc* sbiod, void* argument);
    static int Remove(Sockbuf_IO_Desc* sbiod);
    static ber_slen_t Read(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length);
    static ber_slen_t Write(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length);
    // Waits for the socket of SBIOD; false (errno ETIMEDOUT) once the deadline passed.
    bool Ready(Sockbuf_IO_Desc* sbiod, short events);
    // Notes a read or write that failed with the link (not for want of data).
    ber_slen_t Note(ber_slen_t result);

    static Sockbuf_IO s_io;
    QDeadlineTimer m_deadline;
    ldap_conncb m_callback;
    bool m_connected = false;
    bool m_timedOut = false;
    bool m_broken = false;
    bool m_received = false;  // the server sent at least one byte
};

// Owners of what libldap hands out, for the blocking and the stepped operations alike.
struct MessageFree {
    void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};
using MessagePtr = std::unique_ptr<LDAPMessage, MessageFree>;
struct ControlFree {
    void operator()(LDAPControl* control) const { ldap_control_free(control); }
};

// Reads one search entry message into ENTRY (defined with the connection).
void ReadLdapEntry(LDAP* ld, LDAPMessage* message, LdapEntry* entry);

// The pages of one search, shared by the blocking and the stepped search
// (defined with the connection). A search that is not paged (a base search:
// one entry at the most, and the root DSE refuses the control) sends no
// control. Otherwise the control is critical: a server that cannot page must
// fail the search rather than cut it short.
class SearchPages {
public:
    explicit SearchPages(bool paged) : m_paged(paged) {}
    ~SearchPages() { ber_memfree(m_cookie.bv_val); }
    SearchPages(const SearchPages&) = delete;
    SearchPages& operator=(const SearchPages&) = delete;

    // The server controls of the next request: a null-ended list (empty when
    // not paged), valid until the next call.
    int NextControls(LDAP* ld, LDAPControl*** controls);
    // Reads RESULT, the end of one request: its result code, and the cookie
    // of the next page. *MORE tells whether another page is to be asked for.
    int Finish(LDAP* ld, LDAPMessage* result, bool* more);

private:
    bool m_paged;
    berval m_cookie{0, nullptr};
    std::unique_ptr<LDAPControl, ControlFree> m_control;
    LDAPControl* m_controls[2] = {nullptr, nullptr};
};

}  // namespace ok::detail
