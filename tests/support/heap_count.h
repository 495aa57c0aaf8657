// What the game's own code holds on the heap. The test binary is linked
// with malloc, calloc, realloc and free wrapped, which catches the calls
// made from the game's library and the tests, not those made inside SDL
// or the C++ runtime, so the count is the game's and no allocator's
// caching blurs it.
#ifndef VRNH_TEST_HEAP_COUNT_H
#define VRNH_TEST_HEAP_COUNT_H

#include <cstddef>

struct heap_count {
    long blocks;
    long bytes;
};

heap_count heap_in_use();

#endif
