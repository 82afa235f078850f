/*
 * Looks up one SRV record set in DNS and picks a single host name out of the raw reply. A domain
 * text that passes the pattern check becomes a query on a resolver state made for that call, and
 * the reply bytes are then walked by hand with a bounds check ahead of the reads. The only state
 * shared between calls is the server override, kept behind a mutex. Failures come back as an empty
 * string, without a reason.
 */
#include "common/directory/DcLocator.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <array>
#include <cstring>
#include <memory>

namespace ok {

namespace {

QMutex& OverrideMutex()
{
    static QMutex mutex;
    return mutex;
}

// Hold OverrideMutex() for as long as the returned reference is in use.
std::optional<DnsServerAddress>& Override()
{
    static std::optional<DnsServerAddress> server;
    return server;
}

// The flag stays false until res_ninit has succeeded, so the destructor closes only a state that
// was really opened, on early returns too.
struct ResolverState {
    struct __res_state state;  // "struct": a function has the same name
    bool open = false;
    ResolverState() { std::memset(&state, 0, sizeof state); }
    ~ResolverState()
    {
        if (open) res_nclose(&state);
    }
};

quint16 Read16(const unsigned char* p) { return static_cast<quint16>((p[0] << 8) | p[1]); }

struct SrvTarget {
    int priority = 0;
    int weight = 0;
    QString host;
};

// The best SRV target of a reply: lowest priority, then highest weight.
QString BestSrvTarget(const unsigned char* message, int length)
{
    if (length < NS_HFIXEDSZ) return {};
    const unsigned char* end = message + length;
    const int questions = Read16(message + 4);
    const int answers = Read16(message + 6);
    const unsigned char* p = message + NS_HFIXEDSZ;
    std::array<char, NS_MAXDNAME> name{};
    for (int i = 0; i < questions; ++i) {
        const int used = dn_expand(message, end, p, name.data(), static_cast<int>(name.size()));
        // A question is a name followed by four bytes, its type and class.
        if (used < 0 || p + used + 4 > end) return {};
        p += used + 4;
    }
    std::optional<SrvTarget> best;
    for (int i = 0; i < answers; ++i) {
        const int used = dn_expand(message, end, p, name.data(), static_cast<int>(name.size()));
        // Ten fixed bytes follow the name: type, class, TTL and data length. A record cut short
        // ends the walk but keeps the best target found so far.
        if (used < 0 || p + used + 10 > end) return best ? best->host : QString();
        p += used;
        const int type = Read16(p);
        const int dataLength = Read16(p + 8);
        p += 10;
        if (p + dataLength > end) break;
        // SRV data holds priority, weight and port in two bytes each, so the target name starts at
        // offset 6.
        if (type == ns_t_srv && dataLength > 6) {
            SrvTarget target;
            target.priority = Read16(p);
            target.weight = Read16(p + 2);
            if (dn_expand(message, end, p + 6, name.data(), static_cast<int>(name.size())) >= 0) {
                target.host = QString::fromLatin1(name.data());
                if (target.host.endsWith(QLatin1Char('.'))) target.host.chop(1);
                // Priority 0 beats 10 whatever the weights; at equal priority weight 100 beats 50,
                // and on a full tie the earlier record stays.
                if (!target.host.isEmpty() && (!best || target.priority < best->priority ||
                                               (target.priority == best->priority && target.weight > best->weight)))
                    best = target;
            }
        }
        p += dataLength;
    }
    return best ? best->host : QString();
}

}  // namespace

void SetDcLocatorDnsServer(const std::optional<DnsServerAddress>& server)
{
    QMutexLocker lock(&OverrideMutex());
    Override() = server;
}

QString FindPrimaryDomainController(const QString& domain)
{
    static const QRegularExpression kDnsName(
        QStringLiteral(R"(^[A-Za-z0-9_](?:[A-Za-z0-9_.-]{0,250}[A-Za-z0-9_])?\.?$)"));
    if (!kDnsName.match(domain).hasMatch()) return {};
    std::optional<DnsServerAddress> server;
    {
        // Copied under the lock, so that the mutex is not held during the network wait.
        QMutexLocker lock(&OverrideMutex());
        server = Override();
    }

    ResolverState resolver;
    if (res_ninit(&resolver.state) != 0) return {};
    resolver.open = true;
    resolver.state.retrans = 2;
    resolver.state.retry = 2;
    if (server) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->port);
        if (inet_pton(AF_INET, server->ipv4.toLatin1().constData(), &address.sin_addr) != 1) return {};
        // With the count at one, the system's own servers are not asked.
        resolver.state.nsaddr_list[0] = address;
        resolver.state.nscount = 1;
    }

    QString name = domain;
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    const QByteArray query = QByteArrayLiteral("_ldap._tcp.pdc._msdcs.") + name.toLatin1();
    std::array<unsigned char, 8192> answer{};
    const int length = res_nquery(&resolver.state, query.constData(), ns_c_in, ns_t_srv, answer.data(),
                                  static_cast<int>(answer.size()));
    if (length <= 0) return {};
    // res_nquery can report a length greater than the buffer for a large reply; the cap keeps the
    // parser inside the array.
    return BestSrvTarget(answer.data(), std::min(length, static_cast<int>(answer.size())));
}

}  // namespace ok
