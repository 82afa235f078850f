#pragma once

#include "support/TestClock.h"
#include "platform/Clock.h"

namespace ok::test {

using FixedClock = TestClock;

}  // namespace ok::test
