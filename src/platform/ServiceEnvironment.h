#pragma once

// The variables the scheduler needs from the console that installs or starts
// it: the directory's and the mail server's CA, libldap's certificate rule
// and the time zone of the alert times. A console started without one of them
// (sudo drops them) never takes it away from the scheduler.

#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>

namespace ok {

// Name and value, in the order of HandedOnVariableNames().
using HandedOnEnvironment = QList<QPair<QString, QString>>;

// LDAPTLS_CACERT, LDAPTLS_REQCERT, OSTRIK_SMTP_CA_FILE, TZ.
const QStringList& HandedOnVariableNames();

// The handed-on variables ENVIRONMENT sets to a non-empty value.
HandedOnEnvironment HandedOnVariables(const QProcessEnvironment& environment);

// PREVIOUS (what the scheduler has) with every variable CURRENT sets put in
// its place; one CURRENT lacks keeps PREVIOUS's value. Names that are not
// handed on are dropped.
HandedOnEnvironment MergeHandedOn(const HandedOnEnvironment& previous, const HandedOnEnvironment& current);

// True when VALUE, as LDAPTLS_REQCERT, lets libldap go on with a certificate
// it could not verify: "never", "allow" or "try" (in any case), the levels
// libldap takes as weaker. libldap ignores a value it does not know (and
// keeps checking), so such a value weakens nothing; nor does an empty one.
bool WeakensCertificateChecks(const QString& value);

// The warning line (without the program's name) for an LDAPTLS_REQCERT of
// VALUE that weakens the checks; empty when it does not. WHERE tells how to
// take it away.
QString WeakCertificateRuleWarning(const QString& value, const QString& where);

// The files among the values (the CA files), for the unit's sandbox.
QStringList HandedOnFiles(const HandedOnEnvironment& environment);

}  // namespace ok
