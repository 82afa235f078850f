/*
 * Reports a failed connection along two paths: the full message goes to the message sink, and a
 * TLS cause also goes to the journal as one line. Both public notices build their text and hand it
 * to Say, which treats the two outputs independently.
 */
#include "OstrikKestrana/core/ConnectionFailureNotice.h"

#include "OstrikKestrana/core/ConnectionFields.h"

#include <cstdio>

namespace ok::console {

namespace {

void Say(const ConsoleServices& services, QWidget* parent, MessageKind kind, const QString& domain,
         const ok::BindFailure& failure, const QString& message)
{
    const QString cause = ConnectionCauseLine(domain, failure);
    // Written before the message is shown, because Show returns only with the button pressed. The
    // line is also written when there is no message sink.
    if (!cause.isEmpty()) WriteJournalLine(services, cause);
    if (services.messages) services.messages->Show(parent, kind, message);
}

}  // namespace

void ShowConnectionFailure(const ConsoleServices& services, QWidget* parent, MessageKind kind, const QString& domain,
                           const QString& errorText, const ok::BindFailure& failure)
{
    Say(services, parent, kind, domain, failure, ConnectionFailureMessage(domain, errorText, failure));
}

void ShowDomainSearchFailure(const ConsoleServices& services, QWidget* parent, const QString& domain,
                             const QString& errorText, const ok::BindFailure& failure)
{
    Say(services, parent, MessageKind::Error, domain, failure, DomainSearchFailureMessage(domain, errorText, failure));
}

void WriteJournalLine(const ConsoleServices& services, const QString& line)
{
    if (services.journal) {
        services.journal(line);
        return;
    }
    // The line is passed as an argument, so a percent sign in a domain name is not read as a
    // format.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace ok::console
