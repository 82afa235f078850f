/*
 * Checks a mail's sender, recipients and attachments before a send and stops at the first fault,
 * whose text goes to *error when the caller passes one.
 */
#include "common/mail/MailInputs.h"

#include "common/mail/MailMessage.h"
#include "platform/SafeFiles.h"

#include <QFileInfo>

namespace ok::mail {

QString NoRecipientText() { return QStringLiteral("The mail has no recipient."); }

QString AttachmentMailBodyText()
{
    return QStringLiteral("This Mail is from Ostrik Kestrana. Please check the Attachment with this Mail.");
}

bool CheckMailInputs(const QString& sender, const QStringList& recipients, const QStringList& attachments,
                     QString* error)
{
    // An empty sender is let through, while an empty recipient list is refused below.
    if (!sender.isEmpty() && !CheckAddresses({sender}, error)) return false;
    if (recipients.isEmpty()) {
        if (error) *error = NoRecipientText();
        return false;
    }
    if (!CheckAddresses(recipients, error)) return false;
    for (const QString& path : attachments) {
        // An empty path counts as no attachment, just as the job file writers pass over it.
        if (path.isEmpty()) continue;
        if (!IsRegularFileNoFollow(path) || !QFileInfo(path).isReadable()) {
            if (error) *error = QStringLiteral("The file \"%1\" to attach cannot be read.").arg(path);
            return false;
        }
    }
    return true;
}

}  // namespace ok::mail
