#pragma once

namespace ok::console {

// Registers the dashboard's pictures (a Qt resource linked from a static
// library is not registered on its own). Safe to call any number of times.
void EnsureDashboardResources();

}  // namespace ok::console
