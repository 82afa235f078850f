#include "common/mail/MailMessage.h"

#include "common/settingsfiles/EmailAddressRule.h"
#include "platform/SafeFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

// Qt's "signals" keyword would clash with a GLib member of that name.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ok::mail {

namespace {

void EnsureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct FormatOptionsFree {
    void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};
struct DateTimeUnref {
    void operator()(GDateTime* time) const { g_date_time_unref(time); }
};
struct TimeZoneUnref {
    void operator()(GTimeZone* zone) const { g_time_zone_unref(zone); }
};

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// A subject is a single header line: any control character becomes a blank.
QString OneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (IsMailControlCharacter(c)) c = QLatin1Char(' ');
    }
    return line;
}

const char* AttachmentSubtype(const QString& fileName, const char** type)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        *type = "application";
        return "pdf";
    }
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
        *type = "text";
        return "html";
    }
    if (suffix == QLatin1String("csv")) {
        *type = "text";
        return "csv";
    }
    *type = "application";
    return "octet-stream";
}

// The part's content: BYTES as they are, not yet transfer-encoded.
void SetPartContent(GMimePart* part, const QByteArray& bytes)
{
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
}

// A text part whose bytes are UTF-8, as its charset says. (Setting the text
// through GMime would store it in the narrowest charset that holds it, e.g.
// Latin-1, whatever label is put on it afterwards.)
// ENCODING is the transfer encoding to use, the best for the bytes when none.
GMimeTextPart* MakeUtf8TextPart(const char* subtype, const QByteArray& utf8,
                                std::optional<GMimeContentEncoding> encoding = std::nullopt)
{
    GMimeTextPart* text = g_mime_text_part_new_with_subtype(subtype);
    SetPartContent(GMIME_PART(text), utf8);
    g_mime_text_part_set_charset(text, "utf-8");
    if (!encoding) encoding = g_mime_part_get_best_content_encoding(GMIME_PART(text), GMIME_ENCODING_CONSTRAINT_7BIT);
    g_mime_part_set_content_encoding(GMIME_PART(text), *encoding);
    return text;
}

// The transfer encoding MakeUtf8TextPart picks for BYTES, found without
// copying them into a part: they pass through the same filter in the pieces
// a part's content would.
GMimeContentEncoding BestEncodingOf(QByteArrayView bytes)
{
    GPtr<GMimeStream> sink(g_mime_stream_null_new());
    GPtr<GMimeStream> filtered(g_mime_stream_filter_new(sink.get()));
    GPtr<GMimeFilter> best(g_mime_filter_best_new(GMIME_FILTER_BEST_ENCODING));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), best.get());
    constexpr qsizetype kPiece = 4096;
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        const qsizetype n = std::min(kPiece, bytes.size() - at);
        if (g_mime_stream_write(filtered.get(), bytes.data() + at, size_t(n)) < 0)
            return GMIME_CONTENT_ENCODING_DEFAULT;
    }
    g_mime_stream_flush(filtered.get());
    return g_mime_filter_best_encoding(GMIME_FILTER_BEST(best.get()), GMIME_ENCODING_CONSTRAINT_7BIT);
}

GMimeObject* MakeAttachment(const QString& path, const QByteArray& content)
{
    const char* type = nullptr;
    const char* subtype = AttachmentSubtype(path, &type);
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    SetPartContent(part, content);
    g_mime_part_set_filename(part, Utf8(QFileInfo(path).fileName()).constData());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    // Non-ASCII file names are written in UTF-8, not in the narrowest charset GMime would pick.
    GMimeParamList* dispositionParams =
        g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(GMIME_OBJECT(part)));
    GMimeParamList* typeParams = g_mime_content_type_get_parameters(g_mime_object_get_content_type(GMIME_OBJECT(part)));
    for (GMimeParam* param : {g_mime_param_list_get_parameter(dispositionParams, "filename"),
                              g_mime_param_list_get_parameter(typeParams, "name")}) {
        if (param) g_mime_param_set_charset(param, "UTF-8");
    }
    return GMIME_OBJECT(part);
}

// What a memory stream holds.
QByteArray BytesOf(GMimeStream& memoryStream)
{
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(&memoryStream));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// The decoded content of TEXT's part.
QByteArray BytesOf(GMimeTextPart& text)
{
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(&text));
    if (!content) return {};
    GPtr<GMimeStream> decoded(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0) return {};
    return BytesOf(*decoded);
}

}  // namespace

QStringList SplitAddressList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList result;
    for (const QString& part : text.split(separators)) {
        const QString address = part.trimmed();
        if (!address.isEmpty()) result << address;
    }
    return result;
}

QByteArray HeaderMailbox(const QString& address)
{
    const QByteArray written = Utf8(WrittenMailbox(address));
    const qsizetype at = written.lastIndexOf('@');
    if (at < 0) return written;
    // A domain of ASCII without an encoded label is written as it is given.
    const QByteArray domain = written.sliced(at + 1).toLower();
    const bool ascii = std::all_of(domain.begin(), domain.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii && !domain.contains("xn--")) return written;
    EnsureGMime();
    const GPtr<InternetAddress> mailbox(internet_address_mailbox_new(nullptr, written.constData()));
    const char* idn = internet_address_mailbox_get_idn_addr(INTERNET_ADDRESS_MAILBOX(mailbox.get()));
    return idn ? QByteArray(idn) : written;
}

bool CheckAddresses(const QStringList& addresses, QString* error)
{
    for (const QString& address : addresses) {
        const AddressFault fault = MailAddressFault(address);
        if (fault == AddressFault::None) continue;
        if (error) {
            QString shown = address;
            for (QChar& c : shown) {
                if (IsMailControlCharacter(c)) c = QLatin1Char('?');
            }
            *error = fault == AddressFault::Character
                         ? QStringLiteral(
                               "The mail address \"%1\" holds a character no mail can carry in an address (a "
                               "control character, a blank, \"<\", \">\", \",\" or \";\") and is not used.")
                               .arg(shown)
                         : QStringLiteral(
                               "The mail address \"%1\" is no mail address (a name, \"@\" and a domain) "
                               "and is not used.")
                               .arg(shown);
        }
        return false;
    }
    return true;
}

namespace {

// True when every line break of TEXT is CR LF (the composed message has CR
// LF line ends, whatever the text had).
template <typename View>
bool HasCrLfLineEnds(View text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') && (i + 1 == text.size() || text[i + 1] != QLatin1Char('\n'))) return false;
        if (text[i] == QLatin1Char('\n') && (i == 0 || text[i - 1] != QLatin1Char('\r'))) return false;
    }
    return true;
}

// True when TEXT comes back unchanged from its part in a composed message:
// valid UTF-16 (so UTF-8 gives it back), every line break CR LF.
bool ComesBackFromMessage(QStringView text) { return text.isValidUtf16() && HasCrLfLineEnds(text); }
bool ComesBackFromMessage(QByteArrayView utf8) { return utf8.isValidUtf8() && HasCrLfLineEnds(utf8); }

enum class Released { None, Text, Utf8 };

// SPEC's body as the part's content, and which of the caller's copies (TEXT or
// UTF8, SPEC's own) was let go of.
QByteArray BodyBytes(const MailMessageSpec& spec, QString* text, QByteArray* utf8, Released* released)
{
    *released = Released::None;
    if (!spec.bodyUtf8.isNull()) {
        QByteArray bytes = spec.bodyUtf8;  // shared, not copied
        if (utf8 && ComesBackFromMessage(QByteArrayView(bytes))) {
            utf8->clear();
            *released = Released::Utf8;
        }
        return bytes;
    }
    QByteArray bytes = Utf8(spec.body);
    bytes.squeeze();  // not the three bytes a unit the conversion sets aside
    if (text && ComesBackFromMessage(QStringView(*text))) {
        text->clear();
        *released = Released::Text;
    }
    return bytes;
}

const QString kNotComposed = QStringLiteral("The mail could not be composed.");

// How messages are written: CR LF line ends, RFC 2231 parameters. Made once
// a process; writing only reads it.
GMimeFormatOptions* MessageFormat()
{
    static const std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> options = [] {
        std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> made(g_mime_format_options_new());
        g_mime_format_options_set_newline_format(made.get(), GMIME_NEWLINE_FORMAT_DOS);
        g_mime_format_options_set_param_encoding_method(made.get(), GMIME_PARAM_ENCODING_METHOD_RFC2231);
        return made;
    }();
    return options.get();
}

// MESSAGE in MIME form into STREAM.
bool WriteMessage(GMimeMessage* message, GMimeStream* stream)
{
    return g_mime_object_write_to_stream(GMIME_OBJECT(message), MessageFormat(), stream) >= 0;
}

// The mailbox of SENDER (UTF-8), shared by the messages this thread composes
// while the sender stays the same: a run's mails all come from one sender,
// and the MIME library works out a mailbox's ASCII domain (an IDNA
// conversion) once for each mailbox object, not once for each mail.
InternetAddress* SenderMailbox(const QByteArray& sender)
{
    struct Kept {
        QByteArray sender;
        GPtr<InternetAddress> mailbox;
    };
    thread_local Kept kept;
    if (!kept.mailbox || kept.sender != sender) {
        kept.mailbox.reset(internet_address_mailbox_new(nullptr, sender.constData()));
        kept.sender = sender;
    }
    return kept.mailbox.get();
}

// True when UTF8 goes into a message's text part byte for byte: text that
// needs no transfer encoding (7-bit, no over-long line, no line that begins
// with "From ") and whose every line break is CR LF.
bool ComposesAroundItself(const QByteArray& utf8)
{
    return !utf8.isEmpty() && ComesBackFromMessage(QByteArrayView(utf8)) &&
           BestEncodingOf(utf8) == GMIME_CONTENT_ENCODING_DEFAULT;
}

// SECONDS as a local time, with the offset the C library gives it from the
// zone data as it last read it (the scheduler has it read them once a run).
// GLib's own local zone, like Qt's local time, would look at the zone file
// again for every mail.
GDateTime* LocalDateTime(qint64 seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    tm parts{};
    if (!localtime_r(&t, &parts)) return g_date_time_new_from_unix_local(seconds);
    const std::unique_ptr<GTimeZone, TimeZoneUnref> zone(g_time_zone_new_offset(static_cast<gint32>(parts.tm_gmtoff)));
    const std::unique_ptr<GDateTime, DateTimeUnref> utc(g_date_time_new_from_unix_utc(seconds));
    GDateTime* local = zone && utc ? g_date_time_to_timezone(utc.get(), zone.get()) : nullptr;
    return local ? local : g_date_time_new_from_unix_local(seconds);
}

// A new Message-Id in the MIME library's form: the time and 64 random bits,
// each in base 36 (lowest digit first), then the domain. The random bits
// come from a generator seeded once per process, not from the system's
// random device opened for every mail.
QByteArray NewMessageId()
{
    static constexpr char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray id;
    const auto append = [&id](quint64 value) {
        do {
            id += kBase36[value % 36];
            value /= 36;
        } while (value != 0);
    };
    append(static_cast<quint64>(std::time(nullptr)));
    id += '.';
    append(QRandomGenerator::global()->generate64());
    return id + "@ostrik.kestrana";
}

// MESSAGE (addressed, without a body) around *BODY, which ComposesAroundItself:
// the body is not copied. The message is written around a one-letter stand-in
// of the body, and what comes before and after the stand-in goes around the
// body's own bytes (in the room Utf8TextOut left in front of them). *BODY is
// let go of. Nothing when GMime wrote the stand-in other than as it is.
std::optional<bool> ComposeAroundBody(GMimeMessage* message, const char* subtype, QByteArray* body, QByteArray* out,
                                      QString* error)
{
    // The part ends with a line break of its own only when the body has none.
    const QByteArray standIn = body->endsWith('\n') ? QByteArrayLiteral("X\r\n") : QByteArrayLiteral("X");
    GPtr<GMimeTextPart> text(MakeUtf8TextPart(subtype, standIn, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_message_set_mime_part(message, GMIME_OBJECT(text.get()));
    GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    if (!WriteMessage(message, stream.get())) {
        if (error) *error = kNotComposed;
        return false;
    }
    const QByteArray framed = BytesOf(*stream);
    const qsizetype bodyAt = framed.indexOf("\r\n\r\n") + 4;
    if (bodyAt < 4 || !QByteArrayView(framed).sliced(bodyAt).startsWith(standIn)) return std::nullopt;
    QByteArray composed = std::exchange(*body, {});
    composed.prepend(QByteArrayView(framed).first(bodyAt));
    composed.append(QByteArrayView(framed).sliced(bodyAt + standIn.size()));
    *out = std::move(composed);
    return true;
}

// Composes SPEC; with BODY_TO_RELEASE and UTF8_TO_RELEASE (SPEC's own body
// and bodyUtf8), lets go of the one in use once it is encoded when it comes
// back from the message, and gives it back when the mail cannot be composed
// after all.
bool Compose(const MailMessageSpec& spec, QString* bodyToRelease, QByteArray* utf8ToRelease, QByteArray* out,
             QString* error)
{
    EnsureGMime();
    out->clear();
    if (!spec.sender.isEmpty() && !CheckAddresses({spec.sender}, error)) return false;
    if (!CheckAddresses(spec.to, error) || !CheckAddresses(spec.cc, error)) return false;

    GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    if (!spec.sender.isEmpty()) {
        internet_address_list_add(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_FROM),
                                  SenderMailbox(Utf8(WrittenMailbox(spec.sender))));
    }
    // The header writes each as HeaderMailbox gives it, the form the envelope names (SmtpSend).
    for (const QString& address : spec.to) {
        g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, nullptr,
                                   Utf8(WrittenMailbox(address)).constData());
    }
    for (const QString& address : spec.cc) {
        g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_CC, nullptr,
                                   Utf8(WrittenMailbox(address)).constData());
    }
    g_mime_message_set_subject(message.get(), Utf8(OneLine(spec.subject)).constData(), "utf-8");

    const qint64 when = spec.date.isValid() ? spec.date.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
    std::unique_ptr<GDateTime, DateTimeUnref> local(LocalDateTime(when));
    g_mime_message_set_date(message.get(), local.get());
    g_mime_message_set_message_id(message.get(), NewMessageId().constData());

    QList<QPair<QString, QByteArray>> files;
    for (const QString& path : spec.attachments) {
        if (path.isEmpty()) continue;
        std::optional<QByteArray> bytes = spec.readAttachment ? spec.readAttachment(path) : ReadRegularFile(path);
        if (!bytes) {
            if (spec.skipUnreadableAttachments) continue;
            if (error) *error = QStringLiteral("The file \"%1\" to attach cannot be read.").arg(path);
            return false;
        }
        files.append({path, std::move(*bytes)});
    }

    if (files.isEmpty() && utf8ToRelease && ComposesAroundItself(spec.bodyUtf8)) {
        // Only a message GMime wrote in an unforeseen form falls through to the copying way.
        if (const std::optional<bool> done =
                ComposeAroundBody(message.get(), spec.htmlBody ? "html" : "plain", utf8ToRelease, out, error))
            return *done;
    }

    // The text once: as UTF-8 it becomes the part's content. A long report
    // is not also held as UTF-16 meanwhile when the caller lets it go.
    Released released = Released::None;
    QByteArray utf8 = BodyBytes(spec, bodyToRelease, utf8ToRelease, &released);
    GPtr<GMimeTextPart> text(MakeUtf8TextPart(spec.htmlBody ? "html" : "plain", utf8));
    utf8.clear();

    if (files.isEmpty()) {
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(text.get()));
    } else {
        GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
        for (const auto& [path, content] : files) {
            GPtr<GMimeObject> part(MakeAttachment(path, content));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }

    GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    if (!WriteMessage(message.get(), stream.get())) {
        if (error) *error = kNotComposed;
        if (released == Released::Text) *bodyToRelease = QString::fromUtf8(BytesOf(*text));
        if (released == Released::Utf8) *utf8ToRelease = BytesOf(*text);
        return false;
    }
    // The parts' contents go before the message's bytes are copied out.
    text.reset();
    message.reset();
    files.clear();
    *out = BytesOf(*stream);
    return true;
}

}  // namespace

bool BuildMimeMessage(const MailMessageSpec& spec, QByteArray* out, QString* error)
{
    return Compose(spec, nullptr, nullptr, out, error);
}

bool BuildMimeMessageReleasingBody(MailMessageSpec& spec, QByteArray* out, QString* error)
{
    return Compose(spec, &spec.body, &spec.bodyUtf8, out, error);
}

namespace {

// The bytes of MESSAGE's body (its first text part) as composed.
QByteArray ComposedBodyBytes(const QByteArray& message, bool* ok)
{
    EnsureGMime();
    *ok = false;
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.constData(), size_t(message.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!parsed) return {};
    GMimeObject* part = g_mime_message_get_mime_part(parsed.get());
    if (part && GMIME_IS_MULTIPART(part)) part = g_mime_multipart_get_part(GMIME_MULTIPART(part), 0);
    if (!part || !GMIME_IS_TEXT_PART(part)) return {};
    *ok = true;
    return BytesOf(*GMIME_TEXT_PART(part));
}

// TEXT back as it went in, LENGTH long: the transfer encoding ends the part
// with a line break of its own.
template <typename Text>
Text Trimmed(Text text, qsizetype length, bool* ok)
{
    const qsizetype size = text.size();
    if (size == length + 2 && text.at(size - 2) == u'\r' && text.at(size - 1) == u'\n') text.chop(2);
    *ok = *ok && text.size() == length;
    return *ok ? text : Text();
}

}  // namespace

QString ComposedTextBody(const QByteArray& message, qsizetype length, bool* ok)
{
    return Trimmed(QString::fromUtf8(ComposedBodyBytes(message, ok)), length, ok);
}

QByteArray ComposedUtf8Body(const QByteArray& message, qsizetype length, bool* ok)
{
    return Trimmed(ComposedBodyBytes(message, ok), length, ok);
}

}  // namespace ok::mail
