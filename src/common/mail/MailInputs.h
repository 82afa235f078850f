#pragma once

#include <QString>
#include <QStringList>

namespace ok::mail {

// What every way of a send needs before it starts: a sender and recipients
// that can go into a header as they are, and attachments that can be read.
// A missing attachment fails the send: a report mail never goes out without its report.
// "The mail has no recipient.": every way of a send refuses such a mail alike.
QString NoRecipientText();

// The body of a report mail whose sender wrote none (the console's report
// mails and the scheduler's direct way; the scheduler's job file has its own).
QString AttachmentMailBodyText();

bool CheckMailInputs(const QString& sender, const QStringList& recipients, const QStringList& attachments,
                     QString* error);

}  // namespace ok::mail
