#pragma once

namespace ok {

// Every block of 128 KiB or more is given back to the system when it is
// freed. A daemon that builds a report of megabytes once a day and then idles
// keeps no heap the size of its largest run, and a long report grows in place
// (the system moves its pages) instead of being copied. Without it the C
// library raises that size to the largest block freed so far, up to 32 MiB.
// The scheduler calls this first thing in main().
void ReturnLargeBlocksToTheSystem();

}  // namespace ok
