#pragma once

// The asynchronous forms of the connection's operations, used while an
// LdapWaitScope lives on the calling thread (LdapWaiting.h). Only the
// directory code includes this header.

#include "common/directory/LdapConnection.h"

#include <ldap.h>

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

// Reads one search entry message into ENTRY (defined with the connection).
void ReadLdapEntry(LDAP* ld, LDAPMessage* message, LdapEntry* entry);

}  // namespace ok::detail
