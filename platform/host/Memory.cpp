/*
 * Asks the C library's allocator to release free heap memory, with 0 bytes of extra padding kept
 * at the top of the heap.
 */
#include "platform/host/Memory.h"

#include <malloc.h>

namespace platform {

void Memory::ReturnFreeMemory() { ::malloc_trim(0); }

} // namespace platform
