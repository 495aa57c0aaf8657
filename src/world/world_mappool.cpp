// The blocks of a level read from a file: its element records, lists, list
// cells, items, characters and texts come from a few large chunks instead
// of one allocation each, and go back all at once when the level is
// deleted. A dense level holds millions of such blocks; one malloc and one
// free for each cost more than reading the whole file.
//
// Only the reader puts blocks into a level and only map_delete takes them
// out, so no block of a pool is ever freed on its own. The pool is the
// level's own (map.pool).
#include <cstdlib>

#include "world.h"

// The first chunk is small (a played level fits in it); each further one
// twice the last, up to the largest.
constexpr size_t POOL_FIRST_CHUNK = (size_t)16 << 10;
constexpr size_t POOL_LARGEST_CHUNK = (size_t)8 << 20;

struct alignas(16) pool_chunk {
    pool_chunk *next;
};

map_pool *map_pool_new() {
    map_pool *pool = (map_pool *)calloc(1, sizeof(map_pool));
    if (pool != NULL) {
        pool->next_capacity = POOL_FIRST_CHUNK;
    }
    return pool;
}

void *map_pool_alloc_chunk(map_pool *pool, size_t size) {
    size_t capacity = pool->next_capacity;
    if (capacity < size) {
        capacity = size;
    }
    if (capacity > SIZE_MAX - sizeof(pool_chunk)) {
        return NULL;
    }
    // Not zeroed here: each block is, as it is handed out, so that the
    // unused end of a chunk costs nothing. What is left of the chunk
    // before is given up.
    pool_chunk *chunk = (pool_chunk *)malloc(sizeof(pool_chunk) + capacity);
    if (chunk == NULL) {
        return NULL;
    }
    chunk->next = (pool_chunk *)pool->chunks;
    pool->chunks = chunk;
    if (pool->next_capacity < POOL_LARGEST_CHUNK) {
        pool->next_capacity *= 2;
    }
    pool->next = (unsigned char *)(chunk + 1);
    pool->end = pool->next + capacity;
    return map_pool_alloc(pool, size);
}

void map_pool_free(map_pool **pool) {
    if (pool == NULL || *pool == NULL) {
        return;
    }
    for (pool_chunk *chunk = (pool_chunk *)(*pool)->chunks; chunk != NULL;) {
        pool_chunk *next = chunk->next;
        free(chunk);
        chunk = next;
    }
    xfree(pool);
}
