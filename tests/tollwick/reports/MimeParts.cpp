// GMime (through GLib) first: Qt's keyword macros would break its headers.
#include <gmime/gmime.h>

#include "MimeParts.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

#include <optional>

namespace ok::test {

namespace {

// GMime's data wrapper undoes the transfer encoding (base64, quoted-printable) while it writes to
// the memory stream, so the result holds the file's own bytes. A part without content gives an
// empty array. ParseMail stores these bytes for attachments; DecodedText starts from them too.
QByteArray Decoded(GMimePart* part)
{
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return {};
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(wrapper, out);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The constructor copies the bytes, and this must happen before the unref below: the byte
    // array belongs to the stream and goes with it.
    QByteArray result(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
    g_object_unref(out);
    return result;
}

// The part's text as a mail reader shows it: its bytes read in the charset its
// header names (UTF-8 when it names none this decoder knows).
QString DecodedText(GMimePart* part)
{
    const QByteArray bytes = Decoded(part);
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    const std::optional<QStringConverter::Encoding> encoding =
        charset ? QStringConverter::encodingForName(charset) : std::nullopt;
    if (!encoding) return QString::fromUtf8(bytes);
    QStringDecoder decoder(*encoding);
    return decoder.decode(bytes);
}

// The mailboxes of LIST as a reader parses them (a group, whose members a
// misread address would swallow, as its name and ":").
QStringList Mailboxes(InternetAddressList* list)
{
    QStringList mailboxes;
    // The test of list sits in the loop condition, so a null list gives an empty result.
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            mailboxes << QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        else
            mailboxes << QString::fromUtf8(internet_address_get_name(address)) + QLatin1Char(':');
    }
    return mailboxes;
}

}  // namespace

// Splits at the last "@", because a quoted local part may hold one itself: "a@b"@x.org, quotes
// included, has the local part a@b and the domain x.org.
QString Mailbox(const QString& written)
{
    const qsizetype at = written.lastIndexOf(QLatin1Char('@'));
    // Without an "@", at is -1 and the local part is empty, so the unquoting is skipped and the
    // text comes back as written.
    QString local = written.left(std::max<qsizetype>(at, 0));
    if (local.size() >= 2 && local.startsWith(QLatin1Char('"')) && local.endsWith(QLatin1Char('"'))) {
        QString unquoted;
        // Runs between the two quotes. A backslash is dropped and the character after it taken as
        // it is. The second bound check matters when the backslash is the last character inside
        // the quotes: i then points at the closing quote, which must not be copied.
        for (qsizetype i = 1; i < local.size() - 1; ++i) {
            if (local[i] == QLatin1Char('\\')) ++i;
            if (i < local.size() - 1) unquoted += local[i];
        }
        local = unquoted;
    }
    if (at < 0) return written;
    const QString domain = written.mid(at + 1);
    // An address literal in brackets is no host name, so it bypasses toAce. For a name such as
    // bücher.example the result is xn--bcher-kva.example; when toAce gives nothing, the domain
    // stays as written.
    const QString ace = domain.startsWith(QLatin1Char('[')) ? domain : QString::fromLatin1(QUrl::toAce(domain));
    return local + QLatin1Char('@') + (ace.isEmpty() ? domain : ace);
}

ParsedMail ParseMail(const QByteArray& raw)
{
    // A function-local static runs its initialiser once for the process, however often mails are
    // parsed.
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
    ParsedMail parsed;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), static_cast<size_t>(raw.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message) {
        if (const char* subject = g_mime_message_get_subject(message)) parsed.subject = QString::fromUtf8(subject);
        parsed.from = Mailboxes(g_mime_message_get_from(message));
        parsed.to = Mailboxes(g_mime_message_get_to(message));
        GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
        bool more = true;
        // The iterator starts at the message's top part and walks every part below it.
        for (; more && g_mime_part_iter_is_valid(iter); more = g_mime_part_iter_next(iter)) {
            GMimeObject* current = g_mime_part_iter_get_current(iter);
            // A multipart container holds no content of its own; the iterator reaches its children
            // separately.
            if (!GMIME_IS_PART(current)) continue;
            GMimePart* part = GMIME_PART(current);
            // The file name alone decides: a named part is an attachment even if it is text, and
            // an unnamed one is appended to the text.
            if (const char* name = g_mime_part_get_filename(part))
                parsed.attachments.append({QString::fromUtf8(name), Decoded(part)});
            else
                parsed.text += DecodedText(part);
        }
        g_mime_part_iter_free(iter);
        // A message of one part only.
        GMimeObject* top = g_mime_message_get_mime_part(message);
        if (parsed.attachments.isEmpty() && parsed.text.isEmpty() && top && GMIME_IS_PART(top))
            parsed.text = DecodedText(GMIME_PART(top));
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return parsed;
}

// Two bytes make one character unit, so an odd last byte is left out: 5 bytes give 2 units. The
// mark is removed when the conversion left it in front.
QString Utf16FileText(const QByteArray& bytes)
{
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

QStringList AttachmentNames(const ParsedMail& mail)
{
    QStringList names;
    for (const MimeAttachment& a : mail.attachments) names << a.fileName;
    return names;
}

// Names are compared exactly, case included, and the first match in message order wins. An
// attachment that is present but empty gives the same result as a missing one.
QString AttachmentText(const ParsedMail& mail, const QString& name)
{
    for (const MimeAttachment& a : mail.attachments)
        if (a.fileName == name) return Utf16FileText(a.content);
    return {};
}

}  // namespace ok::test
