/*
 * Turns an epoch time into a date with its local offset.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace ok {

QDateTime LocalFromMSecs(qint64 milliseconds)
{
    // Division truncates toward zero, so -1 ms needs the correction to give second -1.
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (static_cast<qint64>(t) != seconds || localtime_r(&t, &local) == nullptr) return {};
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::OffsetFromUTC, static_cast<int>(local.tm_gmtoff));
}

}  // namespace ok
