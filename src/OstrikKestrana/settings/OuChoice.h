#pragma once

// The OU picker's decisions: which rows open ticked, what OK hands back, and
// the directory work behind the list.

#include "OstrikKestrana/core/Directory.h"
#include "common/settingsfiles/AdsSettingFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ok::console {

// The rows that open ticked: all of them when CURRENT_OUS is exactly "All" or
// SELECTED_DNS is empty; otherwise those whose DN equals an entry of
// SELECTED_DNS ignoring case.
QList<bool> PrecheckedRows(const QStringList& rowDns, const QString& currentOUs, const QStringList& selectedDNs);

// What OK hands back, in list order.
struct OuChoice {
    QStringList selectedNames;
    QStringList selectedDNs;
    QStringList unselectedNames;
};
// Nothing when no row is ticked (OK refuses then).
std::optional<OuChoice> CollectOuChoice(const QList<CDomainOUsData>& rows, const QList<bool>& ticked);

inline const QString kSelectOneOuMessage = QStringLiteral("Please select at least one OU.");

// The account test and the OU list of one domain.
struct OuLoadResult {
    bool accountAccepted = false;
    QString errorText;          // the account test's text (it begins with a blank)
    QList<CDomainOUsData> ous;  // empty when the listing failed or found nothing
    ok::BindFailure failure;    // the account test's cause
};
// Through DIRECTORY: CheckDomainCredentials, then EnumerateDomainOUs.
OuLoadResult LoadDomainOUs(Directory& directory, const DomainConnectionSettings& account);

}  // namespace ok::console
