#pragma once

// The asynchronous forms of the connection's operations, used while an
// LdapWaitScope lives on the calling thread (LdapWaiting.h). Only the
// directory code includes this header.

#include "common/directory/LdapConnection.h"

#include <ldap.h>

#include <memory>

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

// The paged search of LdapConnection::Search (PAGED false: one request, no
// paging control), entry by entry.
int SearchWaiting(LDAP* ld, const char* base, int scope, const char* filter, char** attributes, bool paged,
                  const LdapEntryVisitor& visit);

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
