#pragma once

#include <QString>

namespace ok::console {

// The add and remove pictures of the tool bar, also on the schedules page.
inline const QString kAddPicture = QStringLiteral(":/kestrana/adddomain.png");
inline const QString kRemovePicture = QStringLiteral(":/kestrana/removedomain.png");

// Registers the console's pictures (a Qt resource linked from a static
// library is not registered on its own). Safe to call any number of times.
void EnsureKestranaResources();

}  // namespace ok::console
