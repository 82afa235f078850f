#pragma once

// The asynchronous forms of the connection's operations, used while an
// LdapWaitScope lives on the calling thread (LdapWaiting.h). Only the
// directory code includes this header.

#include "common/directory/LdapConnection.h"

#include <ldap.h>

#include <memory>
#include <vector>

namespace ok::detail {

// Makes the connection's reads wait in steps too: the TLS handshake reads
// from the socket itself, not through ldap_result. Call before the first
// operation (the hook is added when the connection is made).
void AddWaitingTransport(LDAP* ld);

// The StartTLS request (the extended operation); the handshake that follows
// (ldap_install_tls) reads through the waiting transport.
int StartTlsRequestWaiting(LDAP* ld);

// A simple bind.
int SimpleBindWaiting(LDAP* ld, const char* who, berval* credentials);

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
