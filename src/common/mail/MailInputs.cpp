#include "common/mail/MailInputs.h"

#include "common/mail/MailMessage.h"

#include <QFileInfo>

namespace ok::mail {

bool CheckMailInputs(const QString& sender, const QStringList& recipients, const QStringList& attachments,
                     QString* error)
{
    if (!sender.isEmpty() && !CheckAddresses({sender}, error)) return false;
    if (recipients.isEmpty()) {
        if (error) *error = QStringLiteral("The mail has no recipient.");
        return false;
    }
    if (!CheckAddresses(recipients, error)) return false;
    for (const QString& path : attachments) {
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            if (error) *error = QStringLiteral("The file \"%1\" to attach cannot be read.").arg(path);
            return false;
        }
    }
    return true;
}

}  // namespace ok::mail
