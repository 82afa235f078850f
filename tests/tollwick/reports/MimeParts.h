#pragma once
// The attachments of a stored mail, decoded, for checking what was delivered.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ok::test {

struct MimeAttachment {
    QString fileName;
    QByteArray content;  // decoded
};

struct ParsedMail {
    QString subject;
    QList<MimeAttachment> attachments;  // in message order
    QString text;                       // the text parts joined, each read in the charset its header names
    QStringList from;                   // the mailboxes a reader parses from the From header
    QStringList to;                     // ... the To header, each as the header writes it (groups as "group:")
};

ParsedMail ParseMail(const QByteArray& raw);

// The mailbox WRITTEN names (as a header or the envelope writes it): a quoted
// local part unquoted, the domain in its ASCII form, so that two ways of
// writing one mailbox compare equal.
QString Mailbox(const QString& written);

// A UTF-16LE report file (with its byte-order mark) as text.
QString Utf16FileText(const QByteArray& bytes);

// The file names of MAIL's attachments, in message order.
QStringList AttachmentNames(const ParsedMail& mail);

// The attachment NAME of MAIL as a UTF-16LE report file's text (empty when
// the mail has no such attachment).
QString AttachmentText(const ParsedMail& mail, const QString& name);

}  // namespace ok::test
