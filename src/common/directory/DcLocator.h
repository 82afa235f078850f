#pragma once

// Finds the primary domain controller of a domain through its DNS SRV record
// "_ldap._tcp.pdc._msdcs.<domain>".

#include <QString>

#include <optional>

namespace ok {

struct DnsServerAddress {
    QString ipv4;  // dotted IPv4 address
    quint16 port = 53;
};

// Sends the lookups to this server instead of the system's resolvers (tests
// point it at a small DNS server of their own); nullopt restores the system's.
void SetDcLocatorDnsServer(const std::optional<DnsServerAddress>& server);

// The host of the domain's primary domain controller (the SRV target of the
// best priority and weight, without the final dot); empty when there is no
// such record or the domain text is not a DNS name.
QString FindPrimaryDomainController(const QString& domain);

}  // namespace ok
