#include "OstrikKestrana/resources/KestranaResources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitKestranaQrc() { Q_INIT_RESOURCE(kestrana); }

namespace ok::console {

void EnsureKestranaResources()
{
    static std::once_flag once;
    std::call_once(once, InitKestranaQrc);
}

}  // namespace ok::console
