#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ok::mail {

// Addresses as the settings hold them: one text, separated by "," or ";".
// Blanks around each address are dropped, empty entries left out.
QStringList SplitAddressList(const QString& text);

// Checks every address of ADDRESSES by the mail layer's one rule
// (IsWireSafeAddress); false with *error naming the first that fails it.
bool CheckAddresses(const QStringList& addresses, QString* error);

// ADDRESS (one CheckAddresses takes) exactly as a message's header writes
// it: WrittenMailbox, its domain in the ASCII form the MIME library gives it
// (left as it is where it has none). The envelope names each mailbox in this
// form too, so the server is told the bytes a reader parses from the header:
// given a domain outside ASCII, libcurl would convert it by rules of its own,
// and not at all behind a quoted local part that holds an "@".
QByteArray HeaderMailbox(const QString& address);

// One mail to build: headers are handed to GMime as values (it encodes them
// per RFC 2047), attachments are read from disk in the order given.
struct MailMessageSpec {
    QString sender;
    QStringList to;
    QStringList cc;
    QString subject;
    QString body;
    // The body's UTF-8 bytes in place of BODY when not null (a long report
    // composed as UTF-8): they go into the message as they are.
    QByteArray bodyUtf8;
    bool htmlBody = false;
    QStringList attachments;  // full paths; empty entries are skipped
    // Reads one attachment; ReadRegularFile when not set. The mail program
    // reads each only beneath the folder its caller made for the mail.
    std::function<std::optional<QByteArray>(const QString& path)> readAttachment;
    // The archive copy keeps what it can; a mail to send fails instead.
    bool skipUnreadableAttachments = false;
    QDateTime date;  // local time of the Date header; now when invalid
};

// The whole message in MIME form (UTF-8, CR LF line ends). False with *error
// when an address is unsafe or an attachment cannot be read (unless skipped).
bool BuildMimeMessage(const MailMessageSpec& spec, QByteArray* out, QString* error);
// The same, letting go of SPEC.body (or SPEC.bodyUtf8) as soon as it is
// encoded when ComposedTextBody (ComposedUtf8Body) gives it back exactly (valid
// UTF-16 or UTF-8, every line break CR LF); otherwise, and whenever the mail
// cannot be composed, it stays. A long report is then never held as text, as
// UTF-8 and as message at once.
bool BuildMimeMessageReleasingBody(MailMessageSpec& spec, QByteArray* out, QString* error);
// Room to leave in front of a long body's bytes (Utf8TextOut): a body that
// goes into the message as it is (7-bit, CR LF line ends) then becomes the
// message in place, its header written into that room.
inline constexpr qsizetype kRoomForMailHeader = 8192;

// The text of MESSAGE's body (its first text part) as it was composed, LENGTH
// units long; *OK false when the message holds no such text.
QString ComposedTextBody(const QByteArray& message, qsizetype length, bool* ok);
// The same as UTF-8 bytes, LENGTH bytes long.
QByteArray ComposedUtf8Body(const QByteArray& message, qsizetype length, bool* ok);

}  // namespace ok::mail
