#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace ok::mail {

// How a connection is secured.
enum class TlsMode {
    None,      // plain SMTP; never used with a login
    StartTls,  // plain connect, then STARTTLS is required before anything else
    Implicit,  // TLS from the first byte (smtps)
};

struct SmtpAccount {
    QString server;
    int port = 0;        // 0 or less: the protocol's default port
    bool login = false;  // send AUTH with the user name and password
    QString userName;
    QString password;
};

// The TLS mode an account's SSL flag asks for: TLS from the first byte on the
// port made for it (465), STARTTLS on any other port.
TlsMode TlsModeForSsl(int port);

// The file of trusted certificate authorities for the mail server's
// certificate: OSTRIK_SMTP_CA_FILE when set, else the system's store (empty).
QString SmtpCaFile();

// The name the client greets the server with (EHLO): HOST_NAME when it is
// fully qualified (holds a dot), else the domain of SENDER's address, else
// HOST_NAME as it is; non-ASCII names in their ASCII form. Empty when none of
// them is a usable host name.
QString GreetingName(const QString& hostName, const QString& sender);

// This machine's fully qualified name as the resolver gives it, or its bare
// host name when it has none; looked up once per process.
QString LocalHostName();

// While one of these lives, the SMTP sends of its thread keep their connection
// open after a mail and send the next mail to the same server, port, TLS mode,
// login and greeting over it (each mail still its own transaction with its own
// envelope). When the server has closed the connection meanwhile, or answers
// a reused connection with 421 (no more on this connection), the mail is sent
// once more on a new connection. The connection is closed (QUIT) when the last
// one on the thread ends. Nested ones share the outer one's connection.
class SmtpConnectionReuse {
public:
    SmtpConnectionReuse();
    ~SmtpConnectionReuse();
    SmtpConnectionReuse(const SmtpConnectionReuse&) = delete;
    SmtpConnectionReuse& operator=(const SmtpConnectionReuse&) = delete;

    struct Connection;

private:
    std::unique_ptr<Connection> m_connection;  // null for a nested one
};

// One SMTP transaction through libcurl, on a new connection (or a kept one,
// see SmtpConnectionReuse): peer certificate and host name verified, AUTH only
// with a login, and never a login over a connection without TLS; the greeting
// is GreetingName(LocalHostName(), SENDER). MESSAGE is the whole MIME message
// with CR LF line ends. False with *error (a sentence that never holds the
// password) on any failure; where it failed because no TLS session with the
// server came about (its certificate not trusted or made out to another host
// name, no STARTTLS offered), a second line says so and how to mend it (the
// system's certificate store or OSTRIK_SMTP_CA_FILE, the server's name, its
// TLS). A server reply code is named only when it is a refusal (4xx, 5xx).
bool SmtpSend(const SmtpAccount& account, TlsMode tls, const QString& sender, const QStringList& recipients,
              const QByteArray& message, QString* error);

// The attempt the mail jobs make: TLS as the SSL flag asks (STARTTLS without
// it); when that fails and no login is to be sent, once more without STARTTLS.
// With a login, a server without STARTTLS is a failure. *ERROR as SmtpSend's:
// the first attempt's failure (and the second's), then the remedy line.
// *NO_ANSWER_IN_TIME (when given): every attempt failed because the server
// did not answer in time (connect, greeting or a reply), as libcurl judged it.
bool SmtpSendWithStartTlsFallback(const SmtpAccount& account, bool ssl, const QString& sender,
                                  const QStringList& recipients, const QByteArray& message, QString* error,
                                  bool* noAnswerInTime = nullptr);

}  // namespace ok::mail
