/*
 * Decides which OU rows open ticked, gathers the ticked ones into the dialog's answer, and fetches
 * the list through the directory. The first two work on parallel lists, where one index means the
 * same OU.
 */
#include "OstrikKestrana/settings/OuChoice.h"

namespace ok::console {

QList<bool> PrecheckedRows(const QStringList& rowDns, const QString& currentOUs, const QStringList& selectedDNs)
{
    QList<bool> ticked;
    // "All" must match exactly here, while the DNs below are compared ignoring case.
    const bool all = currentOUs == QLatin1String("All") || selectedDNs.isEmpty();
    for (const QString& dn : rowDns) ticked << (all || selectedDNs.contains(dn, Qt::CaseInsensitive));
    return ticked;
}

std::optional<OuChoice> CollectOuChoice(const QList<CDomainOUsData>& rows, const QList<bool>& ticked)
{
    OuChoice choice;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // value(i) yields false past the end, so a row without an entry in TICKED counts as
        // unselected.
        if (ticked.value(i)) {
            choice.selectedNames << rows[i].m_strName;
            choice.selectedDNs << rows[i].m_strDN;
        } else {
            choice.unselectedNames << rows[i].m_strName;
        }
    }
    if (choice.selectedNames.isEmpty()) return std::nullopt;
    return choice;
}

OuLoadResult LoadDomainOUs(Directory& directory, const DomainConnectionSettings& account)
{
    OuLoadResult result;
    result.accountAccepted = directory.CheckDomainCredentials(account.domain, account.user, account.password,
                                                              account.server, &result.errorText, &result.failure);
    if (!result.accountAccepted) return result;
    QList<CDomainOUsData> ous;
    if (directory.EnumerateDomainOUs(&ous, account.server, account.user, account.password)) result.ous = ous;
    // The list is copied into the result before this call, which runs whether or not the listing
    // succeeded.
    FreeDomainOUsList(&ous);
    return result;
}

}  // namespace ok::console
