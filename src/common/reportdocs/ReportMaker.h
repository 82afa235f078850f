#pragma once

#include <QString>

namespace ok {

// The maker's web address that every report file and report mail names, with
// its scheme (for links) and without it (for the text people read).
inline QString MakerWebAddress() { return QStringLiteral("https://www.kestrana.example"); }
inline QString MakerWebAddressWithoutScheme() { return QStringLiteral("www.kestrana.example"); }

}  // namespace ok
