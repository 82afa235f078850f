#include "common/directory/BindFailure.h"

#include "common/directory/LdapWaitingOps.h"

#include <ldap.h>

#include <arpa/inet.h>

#include <memory>

namespace ok {

namespace {

// Client-side codes that mean no server answered at all.
bool IsNoAnswer(int resultCode)
{
    return resultCode == LDAP_SERVER_DOWN || resultCode == LDAP_TIMEOUT || resultCode == LDAP_CONNECT_ERROR;
}

// TEXT with every control character (a line break from a server's message,
// say) turned into a blank, so a description stays one line of a journal.
QString OneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line.trimmed();
}

QString Quoted(const QString& text) { return QLatin1Char('"') + OneLine(text) + QLatin1Char('"'); }

// ------------------------------------------------------------------ DER

// One element of a DER encoding: its tag and its content.
struct Tlv {
    unsigned char tag = 0;
    QByteArrayView content;
};

// Takes the first whole element off DATA; false (DATA unchanged) when DATA
// does not start with one. Certificates use single-byte tags and definite
// lengths only.
bool TakeTlv(QByteArrayView& data, Tlv* element)
{
    if (data.size() < 2) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const unsigned char tag = bytes[0];
    if ((tag & 0x1f) == 0x1f) return false;
    qsizetype header = 2;
    qsizetype length = bytes[1];
    if (length & 0x80) {
        const int count = static_cast<int>(length & 0x7f);
        if (count == 0 || count > 4 || data.size() < 2 + count) return false;
        length = 0;
        for (int i = 0; i < count; ++i) length = (length << 8) | bytes[2 + i];
        header += count;
    }
    if (length > data.size() - header) return false;
    element->tag = tag;
    element->content = data.sliced(header, length);
    data = data.sliced(header + length);
    return true;
}

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kSet = 0x31;
constexpr unsigned char kOid = 0x06;
constexpr unsigned char kOctetString = 0x04;
constexpr unsigned char kBmpString = 0x1e;
constexpr unsigned char kExtensions = 0xa3;                  // [3] of the certificate body
constexpr unsigned char kVersion = 0xa0;                     // [0] of the certificate body
constexpr unsigned char kDnsName = 0x82;                     // [2] of GeneralName
constexpr unsigned char kIpAddress = 0x87;                   // [7] of GeneralName
const QByteArrayView kCommonNameOid("\x55\x04\x03", 3);      // 2.5.4.3
const QByteArrayView kSubjectAltNameOid("\x55\x1d\x11", 3);  // 2.5.29.17

QString DirectoryString(const Tlv& value)
{
    if (value.tag == kBmpString) {
        QString text;
        for (qsizetype i = 0; i + 1 < value.content.size(); i += 2)
            text += QChar((static_cast<unsigned char>(value.content[i]) << 8) |
                          static_cast<unsigned char>(value.content[i + 1]));
        return text;
    }
    return QString::fromUtf8(value.content);
}

// Calls VISIT with each element of DATA in turn, up to the first that is not whole.
template <class Visit>
void ForEachTlv(QByteArrayView data, Visit visit)
{
    Tlv element;
    while (TakeTlv(data, &element)) visit(element);
}

// The elements of the SEQUENCE that DATA begins with.
template <class Visit>
void ForEachInSequence(QByteArrayView data, Visit visit)
{
    Tlv sequence;
    if (TakeTlv(data, &sequence) && sequence.tag == kSequence) ForEachTlv(sequence.content, visit);
}

// The common names of a distinguished name (SEQUENCE OF SET OF SEQUENCE {OID, value}).
void ReadCommonNames(QByteArrayView name, QStringList* commonNames)
{
    ForEachTlv(name, [&](const Tlv& set) {
        if (set.tag != kSet) return;
        ForEachTlv(set.content, [&](const Tlv& attribute) {
            QByteArrayView parts = attribute.content;
            Tlv type;
            Tlv value;
            if (attribute.tag == kSequence && TakeTlv(parts, &type) && type.tag == kOid &&
                type.content == kCommonNameOid && TakeTlv(parts, &value))
                commonNames->append(DirectoryString(value));
        });
    });
}

// The DNS names and addresses of the extensions' subject alternative names.
void ReadExtensions(QByteArrayView extensions, CertificateNames* names)
{
    ForEachInSequence(extensions, [&](const Tlv& extension) {
        QByteArrayView parts = extension.content;
        Tlv id;
        if (extension.tag != kSequence || !TakeTlv(parts, &id) || id.tag != kOid || id.content != kSubjectAltNameOid)
            return;
        // An optional "critical" flag, then the value: a SEQUENCE of names.
        ForEachTlv(parts, [&](const Tlv& part) {
            if (part.tag != kOctetString) return;
            ForEachInSequence(part.content, [&](const Tlv& entry) {
                if (entry.tag == kDnsName)
                    names->dnsNames.append(QString::fromLatin1(entry.content));
                else if (entry.tag == kIpAddress && (entry.content.size() == 4 || entry.content.size() == 16))
                    names->addresses.append(entry.content.toByteArray());
            });
        });
    });
}

// Does PATTERN (a name of the certificate) cover the DNS name HOST?
bool NameCovers(const QString& pattern, const QString& host)
{
    if (pattern.compare(host, Qt::CaseInsensitive) == 0) return true;
    if (!pattern.startsWith(QLatin1String("*."))) return false;
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    return dot > 0 && QStringView(host).mid(dot).compare(QStringView(pattern).mid(1), Qt::CaseInsensitive) == 0;
}

// Freed without an unbind request: the StartTLS request is all that goes
// over a connection whose certificate is not trusted.
struct LdapFree {
    void operator()(LDAP* ld) const { ldap_destroy(ld); }
};

struct UrlFree {
    void operator()(LDAPURLDesc* url) const { ldap_free_urldesc(url); }
};

}  // namespace

bool IsTlsHandshakeFailure(BindStep step, int resultCode, const QString& diagnostic, bool ldaps)
{
    if (resultCode == LDAP_SUCCESS) return false;
    if (step == BindStep::TlsHandshake) return true;
    // A refused or unanswered connect leaves no diagnostic; the TLS layer
    // always leaves its own.
    return ldaps && step == BindStep::FirstRead &&
           (resultCode == LDAP_SERVER_DOWN || resultCode == LDAP_CONNECT_ERROR) && !diagnostic.isEmpty();
}

BindFailureKind ClassifyBindFailure(BindStep step, int resultCode, const QString& diagnostic, bool ldaps,
                                    CertificateCheck check)
{
    if (resultCode == LDAP_SUCCESS) return BindFailureKind::None;
    if (IsTlsHandshakeFailure(step, resultCode, diagnostic, ldaps)) {
        switch (check) {
            case CertificateCheck::NamesHost: return BindFailureKind::CertificateUntrusted;
            case CertificateCheck::NotNamingHost: return BindFailureKind::CertificateNameMismatch;
            case CertificateCheck::NoAnswer: return BindFailureKind::TlsUnexamined;
            case CertificateCheck::NoTls:
            case CertificateCheck::NotMade: return BindFailureKind::TlsRefused;
        }
    }
    if (resultCode == LDAP_INVALID_CREDENTIALS) return BindFailureKind::RefusedCredentials;
    if (step == BindStep::Prepare) return BindFailureKind::Other;
    if (IsNoAnswer(resultCode)) return BindFailureKind::Unreachable;
    // The server answered the StartTLS request, and not with yes.
    if (step == BindStep::StartTlsRequest && resultCode > 0) return BindFailureKind::TlsRefused;
    return BindFailureKind::Other;
}

QString DescribeBindFailure(const BindFailure& failure)
{
    const QString server = Quoted(failure.server);
    switch (failure.kind) {
        case BindFailureKind::None: return {};
        case BindFailureKind::RefusedCredentials:
            return QStringLiteral("server %1 refused the user name or password").arg(server);
        case BindFailureKind::Unreachable: return QStringLiteral("server %1 could not be reached").arg(server);
        case BindFailureKind::TlsRefused:
            return QStringLiteral("server %1 refused a TLS session (StartTLS refused, or no TLS on that port)")
                .arg(server);
        case BindFailureKind::CertificateUntrusted:
            return QStringLiteral(
                       "the certificate of server %1 is not trusted (its CA is not in LDAPTLS_CACERT or "
                       "the TLS_CACERT of ldap.conf, or the certificate is out of date)")
                .arg(server);
        case BindFailureKind::CertificateNameMismatch:
            return QStringLiteral("the certificate of server %1 is made out for another host name").arg(server);
        case BindFailureKind::TlsUnexamined:
            return QStringLiteral(
                       "the TLS handshake with server %1 failed (an untrusted certificate, one made out for "
                       "another host name, or a TLS fault), and its certificate could not be examined (a "
                       "second connection got no answer in time, or was cut)")
                .arg(server);
        case BindFailureKind::TlsStartTimedOut:
            return QStringLiteral(
                       "server %1 did not finish the TLS start in time (connect, StartTLS and handshake "
                       "within %2 seconds)")
                .arg(server)
                .arg(kCertificateLookSeconds);
        case BindFailureKind::Other: break;
    }
    return QStringLiteral("the directory on server %1 failed: %2").arg(server, OneLine(failure.libraryText));
}

CertificateNames ReadCertificateNames(QByteArrayView der)
{
    CertificateNames names;
    Tlv certificate;
    if (!TakeTlv(der, &certificate) || certificate.tag != kSequence) return names;
    QByteArrayView outer = certificate.content;
    Tlv body;
    if (!TakeTlv(outer, &body) || body.tag != kSequence) return names;
    // serial number, signature algorithm, issuer, validity, subject, key, ...
    QByteArrayView fields = body.content;
    Tlv field;
    int position = 0;
    while (TakeTlv(fields, &field)) {
        if (field.tag == kVersion) continue;
        ++position;
        if (position == 5 && field.tag == kSequence) ReadCommonNames(field.content, &names.commonNames);
        if (field.tag == kExtensions) ReadExtensions(field.content, &names);
    }
    return names;
}

bool CertificateNamesHost(const CertificateNames& names, const QString& host)
{
    QString name = host;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) name = name.mid(1, name.size() - 2);
    const QByteArray text = name.toLatin1();
    unsigned char address[16];
    qsizetype addressSize = 0;
    if (inet_pton(AF_INET, text.constData(), address) == 1)
        addressSize = 4;
    else if (inet_pton(AF_INET6, text.constData(), address) == 1)
        addressSize = 16;
    if (addressSize > 0) {
        const QByteArrayView wanted(reinterpret_cast<const char*>(address), addressSize);
        for (const QByteArray& candidate : names.addresses)
            if (candidate == wanted) return true;
        for (const QString& common : names.commonNames)
            if (common.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    for (const QStringList* list : {&names.dnsNames, &names.commonNames})
        for (const QString& pattern : *list)
            if (NameCovers(pattern, name)) return true;
    return false;
}

CertificateCheck CheckServerCertificate(const QString& uri, ldap_conncb* connected)
{
    const QByteArray uriText = uri.toUtf8();
    LDAPURLDesc* rawUrl = nullptr;
    if (ldap_url_parse(uriText.constData(), &rawUrl) != LDAP_URL_SUCCESS) return CertificateCheck::NotMade;
    const std::unique_ptr<LDAPURLDesc, UrlFree> url{rawUrl};
    const QString host = QString::fromUtf8(url->lud_host ? url->lud_host : "");
    const bool startTls = qstrcmp(url->lud_scheme, "ldaps") != 0;

    // Declared before the handle, which calls on it until it is freed.
    detail::BoundedTransport transport(kCertificateLookSeconds);
    LDAP* raw = nullptr;
    if (ldap_initialize(&raw, uriText.constData()) != LDAP_SUCCESS) return CertificateCheck::NotMade;
    const std::unique_ptr<LDAP, LdapFree> ld{raw};
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval bound{kCertificateLookSeconds, 0};
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &bound);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &bound);
    if (connected) ldap_set_option(ld.get(), LDAP_OPT_CONNECT_CB, connected);
    transport.AddTo(ld.get());
    // Any certificate is taken, only to be read: nothing else goes over
    // this connection, so trusting it does not matter.
    const int allow = LDAP_OPT_X_TLS_ALLOW;
    const int client = 0;
    if (ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &allow) != LDAP_OPT_SUCCESS ||
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &client) != LDAP_OPT_SUCCESS)
        return CertificateCheck::NotMade;
    int rc = LDAP_SUCCESS;
    if (startTls) {
        rc = detail::StartTlsRequestWaiting(ld.get(), transport.Deadline());
        if (rc > 0) return CertificateCheck::NoTls;  // the server said no to StartTLS
        if (rc == LDAP_SUCCESS) rc = ldap_install_tls(ld.get());
    } else {
        rc = ldap_connect(ld.get());
    }
    if (rc != LDAP_SUCCESS)
        return rc == LDAP_TIMEOUT || transport.NoAnswer() ? CertificateCheck::NoAnswer : CertificateCheck::NoTls;

    berval der{0, nullptr};
    if (ldap_get_option(ld.get(), LDAP_OPT_X_TLS_PEERCERT, &der) != LDAP_OPT_SUCCESS || der.bv_val == nullptr) {
        // A session without a certificate to read: the handshake failed
        // only because verification was on.
        return CertificateCheck::NamesHost;
    }
    const CertificateNames names = ReadCertificateNames(QByteArrayView(der.bv_val, static_cast<qsizetype>(der.bv_len)));
    ber_memfree(der.bv_val);
    // A certificate whose names cannot be read shows no other name either.
    if (names.dnsNames.isEmpty() && names.addresses.isEmpty() && names.commonNames.isEmpty())
        return CertificateCheck::NamesHost;
    return CertificateNamesHost(names, host) ? CertificateCheck::NamesHost : CertificateCheck::NotNamingHost;
}

}  // namespace ok
