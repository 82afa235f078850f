#pragma once

#include <QString>

namespace ok {

// The active domain of the console: the active tab's label trimmed at both ends.
QString ActiveDomainFromTabLabel(const QString& tabLabel);
// The label of a domain's tab: the name upper-cased and five blanks.
QString TabLabelForDomain(const QString& domain);

}  // namespace ok
