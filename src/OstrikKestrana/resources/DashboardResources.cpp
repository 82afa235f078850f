#include "OstrikKestrana/resources/DashboardResources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitDashboardQrc() { Q_INIT_RESOURCE(dashboard); }

namespace ok::console {

void EnsureDashboardResources()
{
    static std::once_flag once;
    std::call_once(once, InitDashboardQrc);
}

}  // namespace ok::console
