/*
 * Keeps running totals of live blocks and their usable sizes. Each wrapper calls the real
 * allocator and adjusts both totals; asking the allocator for a block's size gives the same figure
 * when it is taken and when it is freed, so none has to be stored.
 */
#include "heap_count.h"

#include <atomic>
#include <cstdlib>

#include <malloc.h>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);
}

namespace {

std::atomic<long> blocks{0};
std::atomic<long> bytes{0};

void *taken(void *block) {
    if (block != NULL) {
        blocks++;
        bytes += (long)malloc_usable_size(block);
    }
    return block;
}

void given_back(void *block) {
    if (block != NULL) {
        blocks--;
        bytes -= (long)malloc_usable_size(block);
    }
}

} // namespace

extern "C" {

void *__wrap_malloc(size_t size) {
    return taken(__real_malloc(size));
}

void *__wrap_calloc(size_t count, size_t size) {
    return taken(__real_calloc(count, size));
}

void *__wrap_realloc(void *block, size_t size) {
    // Read first, because the old block may be gone after the call. If the call fails for a
    // nonzero size, the block survives and the totals stay as they are.
    long before = block != NULL ? (long)malloc_usable_size(block) : 0;
    void *moved = __real_realloc(block, size);
    if (moved != NULL || size == 0) {
        // The old block is gone (or resized in place): count the new one.
        if (block != NULL) {
            blocks--;
            bytes -= before;
        }
        taken(moved);
    }
    return moved;
}

void __wrap_free(void *block) {
    given_back(block);
    __real_free(block);
}
}

heap_count heap_in_use() {
    return {blocks.load(), bytes.load()};
}
