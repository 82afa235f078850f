/*
 * Converts between domain names and tab labels; trimming drops the padding but keeps the upper
 * case.
 */
#include "OstrikKestrana/domains/TabLabels.h"

namespace ok {

QString ActiveDomainFromTabLabel(const QString& tabLabel) { return tabLabel.trimmed(); }

QString TabLabelForDomain(const QString& domain) { return domain.toUpper() + QStringLiteral("     "); }

}  // namespace ok
