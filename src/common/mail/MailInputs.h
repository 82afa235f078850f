#pragma once

#include <QString>
#include <QStringList>

namespace ok::mail {

// What every way of a send needs before it starts: a sender and recipients
// that can go into a header as they are, and attachments that can be read.
// A missing attachment fails the send: a report mail never goes out without its report.
bool CheckMailInputs(const QString& sender, const QStringList& recipients, const QStringList& attachments,
                     QString* error);

}  // namespace ok::mail
