#pragma once

// The asynchronous forms of the connection's operations, used while an
// LdapWaitScope lives on the calling thread (LdapWaiting.h), and by the
// certificate look, which has one deadline for all of its waits. Only the
// directory code includes this header.

#include "common/directory/LdapConnection.h"

#include <ldap.h>

#include <QDeadlineTimer>

#include <memory>
#include <vector>

namespace ok::detail {

// The StartTLS request (the extended operation), its answer waited for until
// DEADLINE; the handshake that follows (ldap_install_tls) reads through the
// bounded transport. Without a scope on the thread the wait is one wait.
int StartTlsRequestWaiting(LDAP* ld, const QDeadlineTimer& deadline);

// A simple bind.
int SimpleBindWaiting(LDAP* ld, const char* who, berval* credentials);

// One deadline for the start of a connection: connect, StartTLS and
// handshake together (of every directory connection, and of the second look
// at a server's certificate). Until Lift, every read and write of the
// connection waits for its socket no later than the deadline and then fails
// with ETIMEDOUT, however slowly the server trickles its bytes. Every wait
// goes in steps while an LdapWaitScope lives on the thread, as the query the
// connection belongs to does: the TLS layer reads from the socket itself,
// not through ldap_result. After Lift the reads and writes wait as long as
// the socket's own time limits let them (still in steps under a scope).
class BoundedTransport {
public:
    explicit BoundedTransport(int seconds);
    BoundedTransport(const BoundedTransport&) = delete;
    BoundedTransport& operator=(const BoundedTransport&) = delete;

    // Puts the bound under the connections LD makes. The object must outlive LD.
    void AddTo(LDAP* ld);
    const QDeadlineTimer& Deadline() const { return m_deadline; }
    // The connection has started: the deadline no longer applies.
    void Lift() { m_lifted = true; }
    // True when the connection stood and the deadline passed before Lift:
    // the server did not finish the start in time.
    bool StartTimedOut() const { return m_connected && !m_lifted && m_deadline.hasExpired(); }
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
    bool m_lifted = false;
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

// The attribute list as libldap wants it: NUL-terminated C strings and a null
// at the end. No attributes at all is asked for as "1.1".
class AttributeList {
public:
    explicit AttributeList(const QList<QByteArray>& names);
    char** Get() { return m_pointers.data(); }

private:
    QList<QByteArray> m_names;
    std::vector<char*> m_pointers;
};

// One search (paged unless PAGED is false: a base search), sent by Send and
// read by Read, entry by entry, asking for the further pages as it goes.
// Searches sent one after another travel together and are answered together;
// libldap keeps each one's answer until it is read. Waits go in steps while
// an LdapWaitScope lives on the thread, else they block (bounded by the
// operation timeout). An operation sent and not read to its end is abandoned
// when the object goes.
class SearchInFlight {
public:
    SearchInFlight(LDAP* ld, const QString& base, int scope, const char* filter, const QList<QByteArray>& attributes,
                   bool paged);
    ~SearchInFlight();
    SearchInFlight(const SearchInFlight&) = delete;
    SearchInFlight& operator=(const SearchInFlight&) = delete;

    // Sends the request of the next page.
    int Send();
    // Reads every entry to the end of the search (sending first when Send was
    // not called); the visitor may stop it early (success).
    int Read(const LdapEntryVisitor& visit);

private:
    LDAP* m_ld;
    QByteArray m_base;
    int m_scope;
    QByteArray m_filter;
    AttributeList m_attributes;
    SearchPages m_pages;
    int m_msgid = -1;  // the request of the page in flight, -1 when none
    int m_sendResult = 0;
    bool m_sent = false;
};

}  // namespace ok::detail
