#include "OstrikKestrana/core/ConnectionFailureNotice.h"

#include "OstrikKestrana/core/ConnectionFields.h"

#include <cstdio>

namespace ok::console {

void ShowConnectionFailure(const ConsoleServices& services, QWidget* parent, MessageKind kind, const QString& domain,
                           const QString& errorText, const ok::BindFailure& failure)
{
    const QString cause = ConnectionCauseLine(domain, failure);
    if (!cause.isEmpty()) WriteJournalLine(services, cause);
    if (services.messages) services.messages->Show(parent, kind, ConnectionFailureMessage(domain, errorText, failure));
}

void WriteJournalLine(const ConsoleServices& services, const QString& line)
{
    if (services.journal) {
        services.journal(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace ok::console
