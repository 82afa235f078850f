#pragma once

#include <QString>

namespace ok {

// Reads a number stored as text the lenient way the settings files expect:
// optional leading white space and sign, then the leading digits; 0 when there
// are none. Values beyond int saturate instead of overflowing.
int ReadDecimalInt(const QString& text);

}  // namespace ok
