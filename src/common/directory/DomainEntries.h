#pragma once

// Walks of the domain's structure: its OUs and containers, and the NetBIOS
// name in the partitions container.

#include "common/directory/LdapConnection.h"

#include <QString>

#include <functional>

namespace ok {

inline constexpr char kContainerFilter[] =
    "(|(objectclass=domain)(objectclass=organization)(objectclass=organizationalUnit)(objectclass=container))";

// Whether `dn` is the System container of the naming context or lies below it.
// Escaped commas inside a name do not count as separators.
bool IsUnderSystemContainer(const QString& dn, const QString& namingContext);

// Hands every container of the domain (the domain object, OUs, organizations,
// containers) except the System tree and entries without a DN to `onEntry`,
// in the order the server sends them. Returns the libldap result code.
int CollectDomainContainers(LdapConnection& connection, const QString& namingContext,
                            const std::function<void(const QString& name, const QString& dn)>& onEntry);

// The NetBIOS name of the partition whose nCName matches the naming context
// (ignoring case; the last match wins); empty when none or unreadable.
QString FindDomainNetBIOSName(LdapConnection& connection, const QString& namingContext);

}  // namespace ok
