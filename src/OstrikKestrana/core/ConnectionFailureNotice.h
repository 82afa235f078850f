#pragma once

// How the console says that an account test or a domain search failed: the
// page's message box, and the cause of a refused TLS session also on
// standard error, where an administrator who started the console from a
// shell or a service log finds it.

#include "OstrikKestrana/core/ConsoleServices.h"
#include "common/directory/BindFailure.h"

#include <QString>

class QWidget;

namespace ok::console {

// Shows the domain in double quotes with ERROR_TEXT (and the cause line of
// ConnectionFailureMessage) as a message of KIND, the kind the page's own
// rule gives; the cause of a refused TLS session also goes to the journal.
void ShowConnectionFailure(const ConsoleServices& services, QWidget* parent, MessageKind kind, const QString& domain,
                           const QString& errorText, const ok::BindFailure& failure);

// The same for a failed domain search, with DomainSearchFailureMessage.
void ShowDomainSearchFailure(const ConsoleServices& services, QWidget* parent, const QString& domain,
                             const QString& errorText, const ok::BindFailure& failure);

// One line to standard error (to the services' journal when one is set).
void WriteJournalLine(const ConsoleServices& services, const QString& line);

}  // namespace ok::console
