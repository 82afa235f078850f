/*
 * Reads a domain's structure through searches on a connection the caller supplies, filtering the
 * entries on this side as they arrive. The container walk leaves out the System tree by comparing
 * DN text, while the NetBIOS lookup scans the partitions for the one that matches the naming
 * context.
 */
#include "common/directory/DomainEntries.h"

namespace ok {

bool IsUnderSystemContainer(const QString& dn, const QString& namingContext)
{
    const QString system = QStringLiteral("CN=System,") + namingContext;
    if (dn.compare(system, Qt::CaseInsensitive) == 0) return true;
    if (dn.size() <= system.size() || !dn.endsWith(system, Qt::CaseInsensitive)) return false;
    // In "CN=Policies,CN=System,DC=a,DC=b" the suffix is 19 of 31 characters, so the separator
    // must be at index 11.
    qsizetype comma = dn.size() - system.size() - 1;
    if (dn.at(comma) != QLatin1Char(',')) return false;
    // An odd run of backslashes escapes the comma, making it part of a name; in an even run they
    // escape each other and the comma separates.
    qsizetype backslashes = 0;
    for (qsizetype i = comma - 1; i >= 0 && dn.at(i) == QLatin1Char('\\'); --i) ++backslashes;
    return backslashes % 2 == 0;
}

int CollectDomainContainers(LdapConnection& connection, const QString& namingContext,
                            const std::function<void(const QString& name, const QString& dn)>& onEntry)
{
    return connection.Search(namingContext, LdapScope::Subtree, kContainerFilter,
                             {QByteArrayLiteral("name"), QByteArrayLiteral("distinguishedName")},
                             [&](const LdapEntry& entry) {
                                 const QString dn = entry.Text("distinguishedName");
                                 if (!dn.isEmpty() && !IsUnderSystemContainer(dn, namingContext))
                                     onEntry(entry.Text("name"), dn);
                                 return true;
                             });
}

QString FindDomainNetBIOSName(LdapConnection& connection, const QString& namingContext)
{
    QString name;
    const QString wanted = namingContext.toLower();
    const int rc =
        connection.Search(QStringLiteral("CN=Partitions,") + connection.ConfigurationNamingContext(),
                          LdapScope::OneLevel, "(objectClass=*)",
                          {QByteArrayLiteral("nCName"), QByteArrayLiteral("nETBIOSName")}, [&](const LdapEntry& entry) {
                              if (entry.Text("nCName").toLower() == wanted) name = entry.Text("nETBIOSName");
                              return true;
                          });
    // A name already found is dropped when the search ends in an error.
    return rc == kLdapSuccess ? name : QString();
}

}  // namespace ok
