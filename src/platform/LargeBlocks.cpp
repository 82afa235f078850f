#include "platform/LargeBlocks.h"

#include <malloc.h>

namespace ok {

void ReturnLargeBlocksToTheSystem()
{
    // Setting the size fixes it: the C library stops adjusting it (and its
    // trim size) on its own.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace ok
