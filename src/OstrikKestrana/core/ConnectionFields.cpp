/*
 * Trims and checks the account fields, then words the outcome of a connection attempt. Input goes
 * through TrimConnectionFields first and then CheckConnectionFields, whose result
 * ConnectionFieldMessage turns into text. The failure messages build on each other: the domain
 * with the error text, then a TLS cause, then a hint about a server that did not answer.
 */
#include "OstrikKestrana/core/ConnectionFields.h"

#include "OstrikKestrana/core/ConsoleTexts.h"

namespace ok::console {

ConnectionFields TrimConnectionFields(const QString& domain, const QString& user, const QString& password)
{
    return {domain.trimmed(), user.trimmed(), password};
}

ConnectionFieldError CheckConnectionFields(const ConnectionFields& fields)
{
    // Expects trimmed fields: a domain of blanks alone would not count as empty here.
    if (fields.domain.isEmpty()) return ConnectionFieldError::EmptyDomain;
    if (fields.user.isEmpty()) return ConnectionFieldError::EmptyUser;
    // Either separator is enough: "administrator" fails, while "SALES\administrator" goes on to
    // the password check.
    if (!fields.user.contains(QLatin1Char('@')) && !fields.user.contains(QLatin1Char('\\'))) {
        return ConnectionFieldError::UserFormat;
    }
    // Checked trimmed: blanks alone are no password, though blanks around
    // one belong to it and are passed on.
    if (fields.password.trimmed().isEmpty()) return ConnectionFieldError::EmptyPassword;
    return ConnectionFieldError::None;
}

QString ConnectionFieldMessage(ConnectionFieldError error)
{
    switch (error) {
        case ConnectionFieldError::None: return {};
        case ConnectionFieldError::EmptyDomain: return QStringLiteral("Please enter domain name.");
        case ConnectionFieldError::EmptyUser: return kEnterUserMessage;
        case ConnectionFieldError::UserFormat:
            return QStringLiteral(
                "Please enter user name in given format.\n(SALES\\administrator or "
                "administrator@sales.example.com)");
        case ConnectionFieldError::EmptyPassword: return kEnterPasswordMessage;
    }
    return {};
}

QString UserNameFormsHint() { return QStringLiteral("e.g. SALES\\administrator or administrator@sales.example.com"); }

QString ConnectionFailureMessage(const QString& domain, const QString& errorText)
{
    // No blank is put between the closing quote and the error text, so the error text has to begin
    // with its own.
    return QLatin1Char('"') + domain + QLatin1Char('"') + errorText;
}

QString ConnectionFailureMessage(const QString& domain, const QString& errorText, const ok::BindFailure& failure)
{
    const QString message = ConnectionFailureMessage(domain, errorText);
    if (!failure.IsTlsCause()) return message;
    QString cause = ok::DescribeBindFailure(failure);
    // Made into a sentence of its own with a capital and a full stop; ConnectionCauseLine uses the
    // same text unchanged after a colon. The description must not be empty, as its first character
    // is replaced.
    cause[0] = cause[0].toUpper();
    return message + QLatin1Char('\n') + cause + QLatin1Char('.');
}

QString DomainSearchFailureMessage(const QString& domain, const QString& errorText, const ok::BindFailure& failure)
{
    const QString message = ConnectionFailureMessage(domain, errorText, failure);
    if (failure.kind != ok::BindFailureKind::Unreachable) return message;
    const QString server = QLatin1Char('"') + failure.server + QLatin1Char('"');
    if (failure.noDnsRecords) {
        // arg applies to this literal alone, not to the joined text, so a "%1" inside the domain
        // or the error text stays as it is.
        return message + QStringLiteral(
                             "\nNo DNS records were found for %1: type a domain controller's name or "
                             "address instead.")
                             .arg(server);
    }
    return message + QStringLiteral("\nServer %1 does not answer.").arg(server);
}

QString ConnectionCauseLine(const QString& domain, const ok::BindFailure& failure)
{
    if (!failure.IsTlsCause()) return {};
    // Both values are filled in by one arg call; with two calls in a row, a "%2" inside the domain
    // would be replaced as well.
    return QStringLiteral("OstrikKestrana: warning: domain \"%1\": %2").arg(domain, ok::DescribeBindFailure(failure));
}

}  // namespace ok::console
