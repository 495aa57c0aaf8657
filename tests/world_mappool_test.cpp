// The pool a level read from a file takes its blocks from: blocks that
// never overlap and come zeroed, across chunks and past a chunk's size;
// and a level read and deleted, whole or damaged, gives back all it took.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "heap_count.h"
#include "scratch.h"
#include "world.h"
#include "world_fixture.h"

namespace {

class MapPool : public WorldTest {
  protected:
    ScratchDir scratch;
};

TEST_F(MapPool, BlocksAreZeroedAlignedAndApartAcrossChunks) {
    const heap_count before = heap_in_use();
    map_pool *pool = map_pool_new();
    ASSERT_NE(pool, nullptr);
    // Small blocks to fill several chunks, and blocks larger than any chunk.
    const size_t sizes[] = {1, 7, 8, 24, 40, 3, 100000, (size_t)9 << 20, 16};
    std::vector<std::pair<unsigned char *, size_t>> blocks;
    for (int round = 0; round < 3000; round++) {
        for (size_t size : sizes) {
            if (size > 1000 && round % 1000 != 0) {
                continue;
            }
            unsigned char *block = (unsigned char *)map_pool_alloc(pool, size);
            ASSERT_NE(block, nullptr) << size;
            EXPECT_EQ((uintptr_t)block % alignof(void *), 0u) << size;
            for (size_t i = 0; i < size; i += 4093) {
                ASSERT_EQ(block[i], 0) << "a fresh block of " << size << " at " << i;
            }
            ASSERT_EQ(block[size - 1], 0);
            memset(block, 0xa5, size); // a later block that overlapped would not be zero
            blocks.push_back({block, size});
        }
    }
    for (const auto &block : blocks) {
        EXPECT_EQ(block.first[0], 0xa5);
        EXPECT_EQ(block.first[block.second - 1], 0xa5);
    }
    map_pool_free(&pool);
    EXPECT_EQ(pool, nullptr);
    EXPECT_EQ(heap_in_use().blocks, before.blocks);
    EXPECT_EQ(heap_in_use().bytes, before.bytes);
}

// A level of side by side squares, every one an element (ground, wall and
// door in turn) with `entries` in each list, written with the game's
// writer; the map built for it is freed record by record.
void write_dense_level(const std::string &path, int side, int entries) {
    p_map level = (p_map)calloc(1, sizeof(map));
    level->name = strdup("dense");
    level->xsize = level->ysize = side;
    level->initial_x = level->initial_y = 0;
    const int squares = side * side;
    level->tiles = (map_element *)calloc((size_t)squares, sizeof(map_element));
    level->elements = (void **)calloc((size_t)squares, sizeof(void *));
    static const map_element kinds[] = {MAP_GROUND, MAP_WALL, MAP_DOOR};
    for (int i = 0; i < squares; i++) {
        const map_element kind = kinds[i % 3];
        unsigned char *record = (unsigned char *)calloc(1, map_element_forms[kind].size);
        for (const map_field *field = map_element_forms[kind].fields; field->kind != MAP_FIELD_END;
             field++) {
            if (field->kind == MAP_FIELD_VALUE) {
                continue;
            }
            p_list entries_list = (p_list)malloc(sizeof(list));
            list_init(entries_list);
            for (int e = 0; e < entries; e++) {
                if (field->kind == MAP_FIELD_ITEMS) {
                    p_map_item item = (p_map_item)calloc(1, sizeof(map_item));
                    item->name = strdup("torch");
                    list_push(entries_list, item);
                } else {
                    list_push(entries_list, calloc(1, sizeof(map_button)));
                }
            }
            *(p_list *)(record + field->offset) = entries_list;
        }
        level->tiles[i] = kind;
        level->elements[i] = record;
    }
    level->characters = (p_list)malloc(sizeof(list));
    list_init(level->characters);
    maps_table[1] = level;
    stdout_of([&] { map_save(path.c_str(), 1); });
    map_delete(1);
}

TEST_F(MapPool, ALevelReadAndDeletedGivesBackAllItTook) {
    struct Case {
        const char *label;
        int side, entries;
        size_t cut; // bytes cut off the end of the file
        bool loads;
    };
    const Case cases[] = {
        {"empty lists", 12, 0, 0, true},
        {"four entries a list", 12, 4, 0, true},
        {"cut in the middle of the elements", 12, 4, 5000, false},
        {"cut by one byte", 12, 1, 1, false},
    };
    for (const Case &c : cases) {
        const std::string path = scratch.file("dense.map");
        write_dense_level(path, c.side, c.entries);
        if (c.cut > 0) {
            bytes data = read_file_bytes(path);
            ASSERT_GT(data.size(), c.cut) << c.label;
            data.resize(data.size() - c.cut);
            write_file_bytes(path, data);
        }
        const heap_count before = heap_in_use();
        bool loaded = !c.loads;
        std::string out = stdout_of([&] { loaded = map_load(path.c_str(), 0); });
        EXPECT_EQ(loaded, c.loads) << c.label;
        if (c.loads) {
            ASSERT_NE(maps_table[0], nullptr) << c.label << "\n" << out;
            EXPECT_NE(maps_table[0]->pool, nullptr) << c.label;
            // Thousands of records, lists, cells and texts, in a handful
            // of blocks: the pool's chunks, the map, its name and arrays.
            EXPECT_LT(heap_in_use().blocks - before.blocks, 16) << c.label;
            const map_ground *ground = (const map_ground *)maps_table[0]->elements[0];
            ASSERT_NE(ground->itemsSW, nullptr);
            EXPECT_EQ(ground->itemsSW->size, (uint32_t)c.entries) << c.label;
            if (c.entries > 0) {
                EXPECT_STREQ(((const map_item *)ground->itemsSW->tail->content)->name, "torch");
            }
            out = stdout_of([] { map_delete(0); });
            EXPECT_EQ(out, "") << c.label;
        } else {
            EXPECT_EQ(maps_table[0], nullptr) << c.label;
            EXPECT_NE(out.find("is damaged, nothing loaded"), std::string::npos) << c.label << out;
        }
        EXPECT_EQ(heap_in_use().blocks, before.blocks) << c.label;
        EXPECT_EQ(heap_in_use().bytes, before.bytes) << c.label;
    }
}

} // namespace
