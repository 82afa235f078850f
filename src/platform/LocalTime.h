#pragma once

#include <QDateTime>

namespace ok {

// MILLISECONDS since 1970 in local time with the offset of that moment, from
// the zone data as the C library last read it: the zone file is not looked at
// again (localtime_r does not, unlike Qt's local time, which does it for every
// value, and again for every conversion of such a value). A zero offset gives
// a UTC time, which takes no memory of its own. Invalid out of range.
QDateTime LocalFromMSecs(qint64 milliseconds);

}  // namespace ok
