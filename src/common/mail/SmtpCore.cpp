#include "common/mail/SmtpCore.h"

#include "common/mail/MailInputs.h"
#include "common/mail/MailMessage.h"

#include "platform/StopRequest.h"

#include <QCryptographicHash>
#include <QUrl>

#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace ok::mail {

namespace {

QString NotPreparedText() { return QStringLiteral("The SMTP connection could not be prepared."); }

constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than one byte a second for this long is given up.
constexpr long kStallSeconds = 120;
// How long the QUIT that closes a kept connection may wait for its answer.
constexpr long kQuitSeconds = 10;
// libcurl's smallest upload buffer.
constexpr long kUploadBufferBytes = 16 * 1024;

void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->data->size() - upload->offset);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->data->constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

// libcurl calls this about once a second even while nothing moves; a stop
// of the program ends the transfer there.
int AbortOnStop(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return StopRequested() ? 1 : 0; }

void CutOnStop(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &AbortOnStop);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

QString HostForUrl(const QString& server)
{
    return server.contains(QLatin1Char(':')) && !server.startsWith(QLatin1Char('['))
               ? QLatin1Char('[') + server + QLatin1Char(']')
               : server;
}

bool IsUrlSafeHost(const QString& server)
{
    if (server.isEmpty()) return false;
    for (QChar c : server) {
        if (c.unicode() <= 0x20 || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?') ||
            c == QLatin1Char('#') || c == QLatin1Char('\\') || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// NAME in the ASCII form a greeting takes, without a final dot; empty when it
// is not a host name (labels of letters, digits and hyphens).
QString AsGreetingName(QString name)
{
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    const QString ascii = QString::fromLatin1(QUrl::toAce(name));
    if (ascii.isEmpty()) return {};
    for (const QString& label : ascii.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63) return {};
        for (QChar c : label) {
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-')) return {};
        }
    }
    return ascii;
}

QString LookUpLocalHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    const QString bare = QString::fromLocal8Bit(name);
    if (bare.contains(QLatin1Char('.'))) return bare;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return bare;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    const QString canonical = found && found->ai_canonname ? QString::fromLocal8Bit(found->ai_canonname) : QString();
    return canonical.contains(QLatin1Char('.')) ? canonical : bare;
}

// Why no TLS session with the mail server came about, where that is why a
// send failed: each has its own remedy.
enum class TlsTrouble { None, UntrustedCertificate, OtherHostName, NoTlsOffered };

// OpenSSL's verify results (x509_vfy.h) saying that no authority the client
// trusts issued the server's certificate: unable to get the issuer's
// certificate (2), self-signed (18), self-signed in the chain (19), issuer not
// found locally (20), leaf signature not verifiable (21).
bool IsUntrustedChain(long verifyResult) { return verifyResult == 2 || (verifyResult >= 18 && verifyResult <= 21); }

TlsTrouble TlsTroubleOf(CURLcode result, long verifyResult, const char* errorText)
{
    if (result == CURLE_USE_SSL_FAILED) return TlsTrouble::NoTlsOffered;
    if (result != CURLE_PEER_FAILED_VERIFICATION) return TlsTrouble::None;
    if (IsUntrustedChain(verifyResult)) return TlsTrouble::UntrustedCertificate;
    // The chain was trusted; libcurl's own check of the name failed.
    if (std::strstr(errorText, "host name") != nullptr) return TlsTrouble::OtherHostName;
    return TlsTrouble::None;
}

// The line that says what TROUBLE means and how to mend it.
QString TlsAdvice(TlsTrouble trouble, const QString& server)
{
    const QString caFile = SmtpCaFile();
    switch (trouble) {
        case TlsTrouble::UntrustedCertificate:
            if (!caFile.isEmpty())
                return QStringLiteral(
                           "The mail server's certificate is not trusted: no authority in OSTRIK_SMTP_CA_FILE "
                           "(%1) issued it. Name there the certificate file of the authority that did, or unset "
                           "OSTRIK_SMTP_CA_FILE to use the system's certificate store.")
                    .arg(caFile);
            return QStringLiteral(
                "The mail server's certificate is not trusted: no authority in the system's certificate store "
                "issued it. Add the certificate of the authority that did to the system's store "
                "(/usr/local/share/ca-certificates, then update-ca-certificates), or name its file in "
                "OSTRIK_SMTP_CA_FILE.");
        case TlsTrouble::OtherHostName:
            return QStringLiteral(
                       "The mail server's certificate is made out to another host name than \"%1\": give the "
                       "mail server by a name its certificate holds, or give it a certificate for \"%1\".")
                .arg(server);
        case TlsTrouble::NoTlsOffered:
            return QStringLiteral(
                "The mail server offers no TLS (it does not announce STARTTLS), which the login or the SSL "
                "setting requires: switch STARTTLS on at the server, or give the port on which it offers TLS.");
        case TlsTrouble::None: break;
    }
    return {};
}

// A failure's sentence, and on a line of its own what a failed TLS session
// means and how to mend it.
QString WithAdvice(const QString& text, const QString& advice)
{
    return advice.isEmpty() ? text : text + QLatin1Char('\n') + advice;
}

// Whether a failed transaction on a kept connection means only that the
// connection is gone: no reply at all, or 421 (the server closes it).
bool ConnectionEnded(CURLcode result, long response)
{
    if (response == 421) return true;
    return response == 0 && (result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING ||
                             result == CURLE_WEIRD_SERVER_REPLY);
}

// What the server offered in its last EHLO reply, as libcurl's trace of the
// dialogue shows it (libcurl keeps it to itself). Only SMTPUTF8 matters here.
struct ServerOffers {
    bool inEhloReply = false;
    bool smtpUtf8 = false;
};

int WatchEhloReply(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* offers = static_cast<ServerOffers*>(user);
    const QByteArrayView text(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        // Only the command's name is looked at: an AUTH line holds the login.
        const QByteArrayView command = text.first(std::min<qsizetype>(text.size(), 5));
        offers->inEhloReply = command.compare("EHLO ", Qt::CaseInsensitive) == 0;
        if (offers->inEhloReply || command.compare("HELO ", Qt::CaseInsensitive) == 0) offers->smtpUtf8 = false;
    } else if (type == CURLINFO_HEADER_IN && offers->inEhloReply && text.size() > 4 && text.startsWith("250")) {
        const QByteArrayView keyword = text.sliced(4).trimmed();
        const qsizetype end = keyword.indexOf(' ');
        if ((end < 0 ? keyword : keyword.first(end)).compare("SMTPUTF8", Qt::CaseInsensitive) == 0)
            offers->smtpUtf8 = true;
    }
    return 0;
}

// The envelope's first mailbox that only SMTPUTF8 carries (a local part
// outside ASCII; domains go in their ASCII form), and whether the server
// refused to be given it.
struct Utf8Envelope {
    const ServerOffers* offers = nullptr;
    QByteArray mailbox;  // empty: the envelope is ASCII
    bool refused = false;
};

// Called once the server has answered the greeting (EHLO, STARTTLS, AUTH)
// and before MAIL FROM: a mailbox outside ASCII goes only to a server that
// takes one; to any other it would go as raw bytes it never agreed to.
int RefuseUtf8WithoutOffer(void* user, char*, char*, int, int)
{
    auto* envelope = static_cast<Utf8Envelope*>(user);
    if (envelope->offers->smtpUtf8) return CURL_PREREQFUNC_OK;
    envelope->refused = true;
    return CURL_PREREQFUNC_ABORT;
}

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

}  // namespace

struct SmtpConnectionReuse::Connection {
    QByteArray key;  // what the kept connection is for: server, port, TLS, login, CA file, greeting
    std::unique_ptr<CURL, EasyCleanup> handle;
    ServerOffers offers;  // what the server offered when this connection opened
};

namespace {

thread_local SmtpConnectionReuse::Connection* t_keptConnection = nullptr;

// What a connection may be kept for. The password enters only as a hash. The
// greeting is part of it: the server saw it once, when the connection opened.
QByteArray ConnectionKey(const SmtpAccount& account, TlsMode tls, const QByteArray& caFile, const QString& greeting)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& part :
         {account.server.toUtf8(), QByteArray::number(account.port), QByteArray::number(static_cast<int>(tls)),
          QByteArray(account.login ? "1" : "0"), account.login ? account.userName.toUtf8() : QByteArray(),
          account.login ? account.password.toUtf8() : QByteArray(), caFile, greeting.toUtf8()}) {
        hash.addData(QByteArray::number(part.size()) + ':');
        hash.addData(part);
    }
    return hash.result();
}

}  // namespace

SmtpConnectionReuse::SmtpConnectionReuse()
{
    if (t_keptConnection == nullptr) {
        m_connection = std::make_unique<Connection>();
        t_keptConnection = m_connection.get();
    }
}

SmtpConnectionReuse::~SmtpConnectionReuse()
{
    if (m_connection) t_keptConnection = nullptr;
}

QString GreetingName(const QString& hostName, const QString& sender)
{
    const QString host = AsGreetingName(hostName);
    if (host.contains(QLatin1Char('.'))) return host;
    const qsizetype at = sender.lastIndexOf(QLatin1Char('@'));
    const QString domain = at < 0 ? QString() : AsGreetingName(sender.mid(at + 1));
    return domain.isEmpty() ? host : domain;
}

QString LocalHostName()
{
    // Once: a resolver that cannot be reached would otherwise hold up every send.
    static const QString name = LookUpLocalHostName();
    return name;
}

TlsMode TlsModeForSsl(int port) { return port == 465 ? TlsMode::Implicit : TlsMode::StartTls; }

QString SmtpCaFile() { return qEnvironmentVariable("OSTRIK_SMTP_CA_FILE"); }

namespace {

// One transaction (see SmtpSend); a failure's sentence in *ERROR and in
// *TROUBLE why no TLS session with the server came about, where that is why.
// *TIMED_OUT (when given): it failed because the server did not answer in time.
bool SendOnce(const SmtpAccount& account, TlsMode tls, const QString& sender, const QStringList& recipients,
              const QByteArray& message, QString* error, TlsTrouble* trouble, bool* timedOut = nullptr)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!IsUrlSafeHost(account.server))
        return fail(QStringLiteral("The SMTP server name \"%1\" is not valid.").arg(account.server));
    if (recipients.isEmpty()) return fail(NoRecipientText());
    if (account.login && tls == TlsMode::None)
        return fail(QStringLiteral("The SMTP login is not sent over a connection without TLS."));
    if (StopRequested()) return fail(QStringLiteral("The mail was not sent: the program is stopping."));

    EnsureCurl();
    const QByteArray caFile = SmtpCaFile().toLocal8Bit();
    const QString greeting = GreetingName(LocalHostName(), sender);
    // A kept connection serves only the same server, port, TLS mode, login and greeting.
    SmtpConnectionReuse::Connection* kept = t_keptConnection;
    std::unique_ptr<CURL, EasyCleanup> ownHandle;
    if (kept) {
        const QByteArray key = ConnectionKey(account, tls, caFile, greeting);
        if (kept->handle && kept->key != key) kept->handle.reset();  // QUIT to the other server
        if (!kept->handle) {
            kept->handle.reset(curl_easy_init());
            kept->key = key;
            kept->offers = {};
        }
    } else {
        ownHandle.reset(curl_easy_init());
    }
    CURL* h = kept ? kept->handle.get() : ownHandle.get();
    if (!h) return fail(NotPreparedText());
    // Options are set anew for every mail; the kept handle forgets them after it.
    struct ForgetOptions {
        CURL* handle;
        bool kept;
        ~ForgetOptions()
        {
            if (!kept) return;
            curl_easy_reset(handle);
            // What the closing QUIT may take, when the connection's user ends.
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, kQuitSeconds);
            CutOnStop(handle);
        }
    } forget{h, kept != nullptr};

    QString url = (tls == TlsMode::Implicit ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) +
                  HostForUrl(account.server);
    if (account.port > 0) url += QLatin1Char(':') + QString::number(account.port);
    // libcurl greets with the URL's path; without one it would use the bare host name.
    const QByteArray urlBytes = (url + QLatin1Char('/') + greeting).toUtf8();
    // Each mailbox in the bytes the message's headers write (BuildMimeMessage):
    // quoted where it must be, its domain already ASCII, so that libcurl,
    // which converts a domain itself only where it is not, hands it on as it is.
    ServerOffers ownOffers;
    ServerOffers& offers = kept ? kept->offers : ownOffers;
    Utf8Envelope utf8Envelope{&offers};
    const auto envelopeMailbox = [&utf8Envelope](const QString& address) {
        const QByteArray mailbox = HeaderMailbox(address);
        if (utf8Envelope.mailbox.isEmpty() && !IsAscii(mailbox)) utf8Envelope.mailbox = mailbox;
        return "<" + mailbox + ">";
    };
    const QByteArray from = envelopeMailbox(sender);
    std::unique_ptr<curl_slist, SlistFree> rcpt;
    for (const QString& recipient : recipients) {
        curl_slist* grown = curl_slist_append(rcpt.get(), envelopeMailbox(recipient).constData());
        if (!grown) return fail(NotPreparedText());
        (void)rcpt.release();
        rcpt.reset(grown);
    }
    const QByteArray user = account.userName.toUtf8();
    const QByteArray password = account.password.toUtf8();
    Upload upload{&message};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(tls == TlsMode::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (account.login) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    // The smallest upload buffer: libcurl takes twice its size for every mail
    // to stuff the message's dots, and at the default size that block is
    // mapped from the system and given back again for each mail.
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
    CutOnStop(h);
    // What the server offers is watched on every connection, so that a kept
    // one knows it for a later mail; only a mailbox outside ASCII asks.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &WatchEhloReply);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &offers);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    if (!utf8Envelope.mailbox.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &RefuseUtf8WithoutOffer);
        curl_easy_setopt(h, CURLOPT_PREREQDATA, &utf8Envelope);
    }

    CURLcode result = curl_easy_perform(h);
    long response = 0;
    long verifyResult = 0;
    if (result != CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response);
    long newConnections = 1;
    if (kept && result != CURLE_OK) curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &newConnections);
    if (kept && result != CURLE_OK && newConnections == 0 && ConnectionEnded(result, response)) {
        // The kept connection was gone: this mail once more, on a new one.
        upload.offset = 0;
        errorBuffer[0] = '\0';
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        result = curl_easy_perform(h);
        response = 0;
        if (result != CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response);
    }
    if (result == CURLE_OK) return true;
    // libcurl's one code for every deadline: the connect phase (connect,
    // greeting, EHLO, STARTTLS) and a reply that does not come.
    if (timedOut) *timedOut = result == CURLE_OPERATION_TIMEDOUT;
    if (utf8Envelope.refused)
        return fail(QStringLiteral("Sending through %1 failed: the server cannot take the address <%2>: its part "
                                   "before the \"@\" is not ASCII, and the server does not offer SMTPUTF8.")
                        .arg(url, QString::fromUtf8(utf8Envelope.mailbox)));
    if (result == CURLE_PEER_FAILED_VERIFICATION) curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return fail(QStringLiteral("Sending through %1 was cut short: the program is stopping.").arg(url));

    QString text = QStringLiteral("Sending through %1 failed: %2")
                       .arg(url, QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)));
    if (result == CURLE_USE_SSL_FAILED)
        text = QStringLiteral("Sending through %1 failed: the server offers no STARTTLS.").arg(url);
    // Only a refusal is the server's error code: the last reply before a
    // failed TLS handshake is its 220 "go ahead", after a missing STARTTLS its 250.
    if (response >= 400) text += QStringLiteral(" (server reply %1)").arg(response);
    *trouble = TlsTroubleOf(result, verifyResult, errorBuffer);
    return fail(text);
}

}  // namespace

bool SmtpSend(const SmtpAccount& account, TlsMode tls, const QString& sender, const QStringList& recipients,
              const QByteArray& message, QString* error)
{
    QString text;
    TlsTrouble trouble = TlsTrouble::None;
    if (SendOnce(account, tls, sender, recipients, message, &text, &trouble)) return true;
    if (error) *error = WithAdvice(text, TlsAdvice(trouble, account.server));
    return false;
}

bool SmtpSendWithStartTlsFallback(const SmtpAccount& account, bool ssl, const QString& sender,
                                  const QStringList& recipients, const QByteArray& message, QString* error,
                                  bool* noAnswerInTime)
{
    const TlsMode first = ssl ? TlsModeForSsl(account.port) : TlsMode::StartTls;
    QString text;
    TlsTrouble trouble = TlsTrouble::None;
    bool timedOut = false;
    if (noAnswerInTime) *noAnswerInTime = false;
    if (SendOnce(account, first, sender, recipients, message, &text, &trouble, &timedOut)) return true;
    if (!account.login && !ssl) {
        // Without a login nothing secret is on the wire: a server without STARTTLS still gets the mail.
        QString secondError;
        TlsTrouble none = TlsTrouble::None;
        bool secondTimedOut = false;
        if (SendOnce(account, TlsMode::None, sender, recipients, message, &secondError, &none, &secondTimedOut))
            return true;
        // A server that offers no STARTTLS answered the first way; whether it
        // was silent is the second way's to tell.
        timedOut = (timedOut || trouble == TlsTrouble::NoTlsOffered) && secondTimedOut;
        text += QStringLiteral(" Without STARTTLS: ") + secondError;
        // Nothing here needed TLS: its absence is no failure to mend.
        if (trouble == TlsTrouble::NoTlsOffered) trouble = TlsTrouble::None;
    }
    if (noAnswerInTime) *noAnswerInTime = timedOut;
    if (error) *error = WithAdvice(text, TlsAdvice(trouble, account.server));
    return false;
}

}  // namespace ok::mail
