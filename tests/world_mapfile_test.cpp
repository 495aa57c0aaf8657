// Level files: the writer byte for byte, the reader back, and the reader
// against damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "death.h"
#include "file_limit.h"
#include "files.h"
#include "game.h"
#include "scratch.h"
#include "world_fixture.h"

namespace {

// The tests name their files by relative paths such as saves/ and data/maps/, which resolve inside
// the scratch directory, so each test starts without the files of another. The same relative paths
// are handed to the level tool, which inherits the working directory.
class MapFile : public WorldTest {
  protected:
    ScratchDir scratch;
};

// Built-in level 1 as a level file, value by value.
bytes level1_file() {
    // A text is stored as a length word and its letters, with no terminator. The six letters end
    // at byte 10, so the words after them do not lie on multiples of four; the damage tests below
    // use these offsets.
    bytes out = le_values({6});
    for (char c : std::string("map #2")) {
        out.push_back((unsigned char)c);
    }
    // Six header words from byte 10: the columns are at byte 14, the rows at 18, the start column
    // at 22, the start row at 26 and the start facing at 30. The tiles begin at byte 34.
    append(&out, le_values({0, 5, 5, 1, 1, 0}));
    // One word for each square, row by row, so square (x, y) has index y * 5 + x. The 4 in the
    // fourth row is the stairs at (4,3), index 3 * 5 + 4 = 19.
    append(&out, le_values({1, 1, 1, 1, 1, //
                            1, 0, 0, 0, 1, //
                            1, 0, 0, 0, 1, //
                            1, 0, 0, 0, 4, //
                            1, 1, 1, 1, 1}));
    // After the tiles comes a flag for each square, 0 meaning that no record follows. The 19
    // squares before the stairs have none and fill bytes 134 to 209.
    for (int square = 0; square < 19; square++) {
        append(&out, le_values({0}));
    }
    // The flag 1 at byte 210 announces a record, which starts with its own copy of the kind at
    // byte 214. The record is seven words, 28 bytes; its fourth word, at byte 226, is the arrival
    // facing.
    append(&out, le_values({1, 4, 0, 24, 3, 18, 18, 0}));
    // The last row's five flags take bytes 242 to 261, and the character count that ends the file
    // is at byte 262, which makes 266 bytes in all.
    append(&out, le_values({0, 0, 0, 0, 0}));
    append(&out, le_values({0}));
    return out;
}

// Writes the built-in levels to saves/ and frees the built-in arrays.
void save_built_in_levels() {
    // The slots have to be filled first, since map_save stops the program on an empty one.
    map_load_default_maps();
    map_save("saves/level0.map", 0);
    map_save("saves/level1.map", 1);
    map_release_default_maps();
}

// Walks the field table of the kind, so that a field added to the table is compared without a
// change here. Values are compared as four raw bytes, which suits signed, unsigned and enum fields
// alike. List fields are passed over, because they hold pointers that differ between two equal
// records.
void expect_same_values(map_element kind, const void *a, const void *b) {
    for (const map_field *field = map_element_forms[kind].fields; field->kind != MAP_FIELD_END;
         field++) {
        if (field->kind == MAP_FIELD_VALUE) {
            EXPECT_EQ(memcmp((const char *)a + field->offset, (const char *)b + field->offset, 4),
                      0)
                << map_element_forms[kind].name << "." << field->name;
        }
    }
}

// Every list of a record read from a file is there, empty unless given.
void expect_lists(map_element kind, const void *record, uint32_t buttons) {
    // `buttons` is the size expected of a button list; the other lists of the record have to be
    // empty.
    for (const map_field *field = map_element_forms[kind].fields; field->kind != MAP_FIELD_END;
         field++) {
        if (field->kind != MAP_FIELD_VALUE) {
            p_list l;
            // The field is known only by its offset, so the pointer is copied out of the record's
            // bytes. The null check after it is an ASSERT, which leaves this helper before the
            // size of a missing list is read.
            memcpy(&l, (const char *)record + field->offset, sizeof l);
            ASSERT_NE(l, nullptr) << field->name;
            EXPECT_EQ(l->size, field->kind == MAP_FIELD_BUTTONS ? buttons : 0u) << field->name;
        }
    }
}

// The level tool's check of a pair of level files: its status, and its
// report in `out`.
int run_level_check(const std::string &level0, const std::string &level1, std::string *out) {
    // The quotes keep each path one word for the shell, so a path must not contain a single quote
    // itself. Standard error is joined to standard output, so the report holds the tool's lines
    // from both.
    std::string command = std::string("'") + VRNH_BINARY_DIR + "/tools/vrnh-map/vrnh-map' check '" +
                          level0 + "' '" + level1 + "' 2>&1";
    FILE *report = popen(command.c_str(), "r");
    if (report == NULL) {
        return -1;
    }
    // Callers use one string for several runs; without this a line of an earlier report could
    // satisfy a later check.
    out->clear();
    char chunk[4096];
    size_t got;
    // The output is read to its end before pclose, so that the tool can write its whole report and
    // does not lose its reader halfway.
    while ((got = fread(chunk, 1, sizeof chunk, report)) > 0) {
        out->append(chunk, got);
    }
    int status = pclose(report);
    // A tool killed by a signal gives -1, as does a failed popen. Neither can be mistaken for the
    // 0 of a sound pair or the 1 of a damaged one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lists, records and names of a hand-built map come from the heap, because map_delete frees them
// like those of a loaded map.
p_list new_list() {
    p_list l = (p_list)malloc(sizeof(list));
    list_init(l);
    return l;
}

p_map_item new_item(uint32_t uid, const char *name, int32_t weight) {
    // Cleared memory leaves the inner item list null, and a null `name` stays null, which lets a
    // test save an item without a name.
    p_map_item item = (p_map_item)calloc(1, sizeof(map_item));
    item->UID = uid;
    item->type = ITEM_PIT_1;
    item->name = name != NULL ? strdup(name) : NULL;
    item->weight = weight;
    return item;
}

} // namespace

TEST_F(MapFile, BuiltInLevel1IsTheListedBytesAndLevel0Is3636Bytes) {
    std::string out = stdout_of(save_built_in_levels);
    EXPECT_NE(out.find("vrnh:INFO [module=game.map] saving map #1..\n"
                       "vrnh:INFO [module=game.map] map saved\n"),
              std::string::npos);
    // The sizes alone would not show two swapped fields, so level 1 is compared with the listed
    // bytes as well.
    bytes written = read_file_bytes("saves/level1.map");
    EXPECT_EQ(written.size(), 266u);
    EXPECT_EQ(written, level1_file());
    EXPECT_EQ(read_file_bytes("saves/level0.map").size(), 3636u);
}

TEST_F(MapFile, BuiltInLevelsReadBackWithEveryRecordAndEmptyLists) {
    save_built_in_levels();
    map_load_default_maps(); // to compare against
    // These copies are shallow: their tile and element pointers still lead to the built-in arrays,
    // which therefore have to stay allocated until the comparison is over.
    const map built_in[2] = {default_maps_table[0], default_maps_table[1]};
    // The slots are emptied by hand and not with map_delete. map_load frees the map it finds in
    // its slot, and here that would be the built-in one that the loaded map is compared with.
    maps_table[0] = maps_table[1] = NULL;
    for (int slot = 0; slot < 2; slot++) {
        std::string file = "saves/level" + std::to_string(slot) + ".map";
        std::string out = stdout_of([&] { map_load(file.c_str(), slot); });
        EXPECT_EQ(out, "vrnh:INFO [module=game.map] loading map #" + std::to_string(slot) +
                           "..\nvrnh:INFO [module=game.map] map loaded\n");
        const map *loaded = maps_table[slot];
        ASSERT_NE(loaded, nullptr);
        const map &expected = built_in[slot];
        EXPECT_STREQ(loaded->name, expected.name);
        EXPECT_EQ(loaded->level, expected.level);
        EXPECT_EQ(loaded->xsize, expected.xsize);
        EXPECT_EQ(loaded->ysize, expected.ysize);
        EXPECT_EQ(loaded->initial_x, expected.initial_x);
        EXPECT_EQ(loaded->initial_y, expected.initial_y);
        EXPECT_EQ(loaded->initial_facing, expected.initial_facing);
        int32_t count = expected.xsize * expected.ysize;
        // An ASSERT, because the loop below takes each record's kind from the expected tile and
        // would read the records through the wrong field table if the loaded tiles differed.
        ASSERT_EQ(memcmp(loaded->tiles, expected.tiles, sizeof(map_element) * count), 0);
        for (int32_t index = 0; index < count; index++) {
            const void *want = expected.elements[index];
            const void *got = loaded->elements[index];
            // A square has to have a record in both maps or in neither; past this line one null
            // check covers both pointers.
            ASSERT_EQ(got == NULL, want == NULL) << slot << " square " << index;
            if (want != NULL) {
                map_element kind = expected.tiles[index];
                expect_same_values(kind, want, got);
                // The first built-in door, recognised by its address, is the one record here with
                // a button. Lists in the other records must exist and be empty.
                expect_lists(kind, got, want == &default_doors_table[0] ? 1 : 0);
            }
        }
        ASSERT_NE(loaded->characters, nullptr);
        EXPECT_EQ(loaded->characters->size, 0u);
    }
    // Level 0 is 20 squares wide, so this is the square at column 1, row 9, index 181.
    const map_door *door = (const map_door *)maps_table[0]->elements[9 * 20 + 1];
    const map_button *button = (const map_button *)door->buttons->head->content;
    EXPECT_EQ(button->UID, 0u);
    EXPECT_EQ(button->type, ITEM_BUTTON_0);
    EXPECT_EQ(button->enabled, 1);
    EXPECT_EQ(button->visible, 1);
    // Freeing what the file built reports nothing.
    EXPECT_EQ(stdout_of([] {
                  map_delete(0);
                  map_delete(1);
              }),
              "");
    EXPECT_EQ(maps_table[0], nullptr);
}

TEST_F(MapFile, ItemsCharactersAndNamesMakeTheRoundTrip) {
    // Two squares: ground with two items in one quarter, and a wall with a
    // button; one character with a name and one without; no map name.
    p_map level = (p_map)calloc(1, sizeof(map));
    // The map starts as cleared memory, so its name and the lists not filled in below are null.
    // The writer has to cope with both, and the reader turns them into an empty text and empty
    // lists.
    level->xsize = 2;
    level->ysize = 1;
    level->initial_facing = CFACING_WEST;
    level->tiles = (map_element *)malloc(2 * sizeof(map_element));
    level->tiles[0] = MAP_GROUND;
    level->tiles[1] = MAP_WALL;
    level->elements = (void **)calloc(2, sizeof(void *));
    // Two items in one list show that their order is kept. The second has no name and a negative
    // weight, so a null text and the sign are tested with it.
    p_map_ground ground = (p_map_ground)calloc(1, sizeof(map_ground));
    ground->UID = 7;
    ground->itemsSW = new_list();
    list_push(ground->itemsSW, new_item(1, "axe", 12));
    list_push(ground->itemsSW, new_item(2, NULL, -3));
    level->elements[0] = ground;
    p_map_wall wall = (p_map_wall)calloc(1, sizeof(map_wall));
    wall->type = ITEM_STONE_WALL;
    wall->buttons = new_list();
    p_map_button button = (p_map_button)calloc(1, sizeof(map_button));
    button->UID = 5;
    button->type = ITEM_BUTTON_0;
    list_push(wall->buttons, button);
    level->elements[1] = wall;
    level->characters = new_list();
    p_map_character bob = (p_map_character)calloc(1, sizeof(map_character));
    bob->UID = 9;
    bob->name = strdup("bob");
    list_push(level->characters, bob);
    // A record of zeros: a character with no name.
    list_push(level->characters, calloc(1, sizeof(map_character)));
    maps_table[0] = level;

    EXPECT_EQ(stdout_of([] { map_save("saves/mixed.map", 0); }).find("ERROR"), std::string::npos);
    bytes file = read_file_bytes("saves/mixed.map");
    EXPECT_EQ(le_value_at(file, 0), 0u) << "a null name is its length word alone";
    // Without letters the header starts at byte 4, and the facing is its sixth word, at byte 24.
    EXPECT_EQ(le_value_at(file, 4 + 4 * 5), (uint32_t)CFACING_WEST);
    // The item "axe": UID 1, type, length 3 and its three letters.
    size_t axe = 4 + 24 + 8 + 4 + 4 * 7;
    // Byte 68: the name's length word, the header of 24, two tiles of 4 each, the ground's flag,
    // and the seven words of its record that come before the first item.
    EXPECT_EQ(le_value_at(file, axe), 1u);
    EXPECT_EQ(le_value_at(file, axe + 8), 3u);
    EXPECT_EQ(std::string(file.begin() + axe + 12, file.begin() + axe + 15), "axe");
    // The weight follows the three letters directly, at byte 83; texts are not padded to a
    // multiple of four.
    EXPECT_EQ(le_value_at(file, axe + 15), 12u);

    // Deleting the map first makes sure that what is compared below was built from the file and is
    // not the hand-built tree.
    map_delete(0); // a hand-built tree goes through the same deleters
    ASSERT_EQ(maps_table[0], nullptr);
    map_load("saves/mixed.map", 0);
    const map *back = maps_table[0];
    ASSERT_NE(back, nullptr);
    // The file cannot tell a null text from an empty one, since both have length 0, so a null name
    // comes back as an empty string.
    EXPECT_STREQ(back->name, "");
    const map_ground *g = (const map_ground *)back->elements[0];
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->UID, 7u);
    // The list has exactly two entries, so head and tail are the first and the second item pushed.
    ASSERT_EQ(g->itemsSW->size, 2u);
    const map_item *first = (const map_item *)g->itemsSW->head->content;
    const map_item *second = (const map_item *)g->itemsSW->tail->content;
    EXPECT_STREQ(first->name, "axe");
    EXPECT_EQ(first->weight, 12);
    EXPECT_EQ(first->type, ITEM_PIT_1);
    EXPECT_EQ(first->items, nullptr) << "inner item lists are not part of the file";
    EXPECT_STREQ(second->name, "");
    EXPECT_EQ(second->weight, -3);
    const map_wall *w = (const map_wall *)back->elements[1];
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->buttons->size, 1u);
    EXPECT_EQ(((const map_button *)w->buttons->head->content)->UID, 5u);
    ASSERT_EQ(back->characters->size, 2u);
    EXPECT_STREQ(((const map_character *)back->characters->head->content)->name, "bob");
    EXPECT_STREQ(((const map_character *)back->characters->tail->content)->name, "");
    EXPECT_EQ(stdout_of([] { map_delete(0); }), "");
}

TEST_F(MapFile, DamagedFilesLoadNothingOrAConsistentMap) {
    const bytes good = level1_file();
    // Keeps the first `length` bytes; a length beyond the file's size is not allowed.
    auto truncated = [&](size_t length) { return bytes(good.begin(), good.begin() + length); };
    // Works on a copy, so each row has one piece of damage and no row sees another's.
    auto changed = [&](size_t offset, uint32_t value) {
        bytes b = good;
        set_le_value_at(&b, offset, value);
        return b;
    };
    // Stairs square (4, 3) given flag 2 and no record.
    bytes flag_two(good.begin(), good.begin() + 210);
    // The 2 stands where the stairs' flag was, at byte 210. The six zeros are the flags of the
    // last row and the character count, so the rest of the file is in step for a reader that skips
    // the record.
    append(&flag_two, le_values({2, 0, 0, 0, 0, 0, 0}));
    // Square (1, 1) of kind 9 with a record of kind 9.
    bytes kind_nine = changed(34 + 4 * 6, 9);
    // Square (1,1) has index 6: its tile is at byte 58 and its flag at byte 158. The flag is set
    // to 1 to announce a record.
    set_le_value_at(&kind_nine, 134 + 4 * 6, 1);
    // Four bytes are inserted at byte 162 for the record's kind word. Everything behind moves back
    // by four, so the stairs record is still whole and has to load.
    kind_nine.insert(kind_nine.begin() + 134 + 4 * 7, 4, 0);
    set_le_value_at(&kind_nine, 134 + 4 * 7, 9);

    // Level 0 as written, for the lists of its first door.
    save_built_in_levels();
    const bytes level0 = read_file_bytes("saves/level0.map");
    // Flags of the squares before the door (1, 9): records of the two
    // magical walls before it, 32 bytes each.
    const size_t door = 4 + 16 + 24 + 1600 + 4 * 181 + 2 * 32 + 4;
    // The sum comes to 2436: the name's length and 16 letters, the header, 400 tiles, the flags of
    // squares 0 to 180, two records, and the door's own flag. Should the built-in level change,
    // the test stops here and does not damage some other word.
    ASSERT_EQ(le_value_at(level0, door), (uint32_t)MAP_DOOR);
    auto level0_changed = [&](size_t offset, uint32_t value) {
        bytes b = level0;
        set_le_value_at(&b, offset, value);
        return b;
    };

    // The square of level 0's stairs record, the last one in the file.
    const size_t stairs = level0.size() - 4 - 4 * 20 - 28;
    // Counted from the end: the character count, the flags of the 20 squares after the stairs, and
    // the record's 28 bytes. That leaves square 379, which is column 19 of row 18, the (19,18) the
    // tool names.
    ASSERT_EQ(le_value_at(level0, stairs), (uint32_t)MAP_STAIRS);

    // Changes the tile of (1,1) alone. Its flag stays 0, so no record of the odd kind is read and
    // the map loads.
    auto with_tile = [&](uint32_t kind) { return changed(34 + 4 * 6, kind); };
    bytes trailing = good;
    append(&trailing, le_values({0}));

    // Both marks are negative, so they cannot be confused with `lost`, which is otherwise a
    // square's index counted from 0.
    const int32_t NONE = -1; // for files that load nothing
    const int32_t KEPT = -2; // for maps that load with every record
    // The place reported depends on which check the damage meets first. A 5 by 5 map needs at
    // least a tile and a flag for each square, 200 bytes from byte 34 on. A file cut at 214 cannot
    // hold them and is refused at its size, at byte 14. One cut at 250 can, and fails only at the
    // flag of square 22, which is (2,4).
    struct Case {
        const char *what;
        bytes file;
        const char *message; // of the reader; "" for none
        int32_t lost;        // the square left without its record in a map that loads
        const char *check;   // the level tool's line about the file, after its name
    } cases[] = {
        {"empty file", truncated(0), "write error", NONE, " byte 0: write error"},
        {"cut in the name length", truncated(2), "write error", NONE, " byte 0: write error"},
        {"cut in the name", truncated(7), "a text length of 6 does not fit", NONE,
         " byte 0: a text length of 6 does not fit in the rest of the file, map file is damaged"},
        {"cut in the header", truncated(22), "write error", NONE, " byte 22: write error"},
        {"cut in the tiles", truncated(90), "map size 5 x 5 does not fit in the file", NONE,
         " byte 14: map size 5 x 5 does not fit in the file, map file is damaged"},
        {"cut in the flags", truncated(214), "map size 5 x 5 does not fit in the file", NONE,
         " byte 14: map size 5 x 5 does not fit in the file, map file is damaged"},
        {"cut in a record", bytes(level0.begin(), level0.begin() + stairs + 14), "write error",
         NONE, " (19,18): write error"},
        {"cut in the last flags", truncated(250), "write error", NONE, " (2,4): write error"},
        {"cut before the characters", truncated(262), "write error", NONE,
         " byte 262: write error"},
        {"cut in the character count", truncated(264), "write error", NONE,
         " byte 262: write error"},
        {"huge name length", changed(0, 0xFFFFFFF0),
         "a text length of 4294967280 does not fit in the rest of the file", NONE,
         " byte 0: a text length of 4294967280 does not fit in the rest of the file, map file is "
         "damaged"},
        {"huge columns", changed(14, 0x7FFFFFFF),
         "map size 2147483647 x 5 does not fit in the file", NONE,
         " byte 14: map size 2147483647 x 5 does not fit in the file, map file is damaged"},
        {"size that overflows",
         [&] {
             // 65536 times 65536 is 2 to the power of 32, which is 0 in 32 bits; a size check done
             // in 32 bits would let this map through.
             bytes b = changed(14, 65536);
             set_le_value_at(&b, 18, 65536);
             return b;
         }(),
         "map size 65536 x 65536 does not fit in the file", NONE,
         " byte 14: map size 65536 x 65536 does not fit in the file, map file is damaged"},
        {"no columns", changed(14, 0), "map size 0 x 5 does not fit in the file", NONE,
         " byte 14: map size 0 x 5 does not fit in the file, map file is damaged"},
        {"negative rows", changed(18, (uint32_t)-5), "map size 5 x -5 does not fit in the file",
         NONE, " byte 14: map size 5 x -5 does not fit in the file, map file is damaged"},
        {"huge character count", changed(262, 0xFFFFFFFF),
         "a list count of 4294967295 does not fit in the rest of the file", NONE,
         " byte 262: a list count of 4294967295 does not fit in the rest of the file, map file is "
         "damaged"},
        {"huge button count", level0_changed(door + 4 * 7, 0x40000000),
         "a list count of 1073741824 does not fit in the rest of the file", NONE,
         " (1,9): a list count of 1073741824 does not fit in the rest of the file, map file is "
         "damaged"},
        {"huge item count", level0_changed(door + 4 * 7 + 4 + 20, 0x10000000),
         "a list count of 268435456 does not fit in the rest of the file", NONE,
         " (1,9): a list count of 268435456 does not fit in the rest of the file, map file is "
         "damaged"},
        {"button of the wrong kind", level0_changed(door + 4 * 8, MAP_TRAP),
         "a list entry cannot be read, map file is damaged", NONE,
         " (1,9): unexpected map element type, map file may be damaged"},
        {"door stage 6", level0_changed(door + 4 * 4, 6),
         "door at (1,9) has stage 6, map file is damaged", NONE,
         " (1,9): door at (1,9) has stage 6, map file is damaged"},
        {"door stage -1", level0_changed(door + 4 * 4, (uint32_t)-1),
         "door at (1,9) has stage -1, map file is damaged", NONE,
         " (1,9): door at (1,9) has stage -1, map file is damaged"},
        {"door stage 0x80000000", level0_changed(door + 4 * 4, 0x80000000),
         "door at (1,9) has stage -2147483648, map file is damaged", NONE,
         " (1,9): door at (1,9) has stage -2147483648, map file is damaged"},
        {"door motion 3", level0_changed(door + 4 * 5, 3),
         "door at (1,9) has motion 3, map file is damaged", NONE,
         " (1,9): door at (1,9) has motion 3, map file is damaged"},
        {"record of the wrong kind", changed(214, MAP_PIT),
         "unexpected map element type, map file may be damaged", 19,
         " (4,3): unexpected map element type, map file may be damaged"},
        {"flag 2", flag_two, "", 19, " (4,3): stairs without its record"},
        {"kind 9", kind_nine, "unexpected element 9 to load", 6,
         " (1,1): unexpected element 9 to load"},
        {"bytes after the characters", trailing,
         "map file data/maps/damaged.map has 4 bytes after its last record", KEPT,
         " byte 266: map file data/maps/damaged.map has 4 bytes after its last record"},
        // Kinds that load but that no rule of the game knows: every
        // repaint and every step onto them logs the square.
        {"tile kind 5", with_tile(MAP_TRAP), "", KEPT,
         " (1,1): 'T' is a trap (tile kind 5), which the game has no rule for; expected one of "
         ". # M B F - | D S P"},
        {"tile kind 7", with_tile(MAP_TELEPORTATION), "", KEPT,
         " (1,1): '*' is a teleporter (tile kind 7), which the game has no rule for; expected "
         "one of . # M B F - | D S P"},
        {"tile kind 8", with_tile(MAP_BUTTON), "", KEPT,
         " (1,1): 'o' is a button (tile kind 8), which the game has no rule for; expected one "
         "of . # M B F - | D S P"},
        {"tile kind 9", with_tile(9), "", KEPT,
         " (1,1): '?' is a square of an unknown kind (tile kind 9), which the game has no rule "
         "for; expected one of . # M B F - | D S P"},
        {"tile kind 100", with_tile(100), "", KEPT,
         " (1,1): '?' is a square of an unknown kind (tile kind 100), which the game has no rule "
         "for; expected one of . # M B F - | D S P"},
        {"tile kind -1", with_tile((uint32_t)-1), "", KEPT,
         " (1,1): '?' is a square of an unknown kind (tile kind -1), which the game has no rule "
         "for; expected one of . # M B F - | D S P"},
        // Loads; taking the stairs logs the square and blocks.
        {"stairs arrival facing 5", changed(214 + 4 * 3, 5), "", KEPT,
         " (4,3): the arrival facing 5 of the stairs is no facing; expected NORTH, EAST, SOUTH, "
         "WEST or NEUTRAL"},
        {"stairs arrival facing -1", changed(214 + 4 * 3, (uint32_t)-1), "", KEPT,
         " (4,3): the arrival facing -1 of the stairs is no facing; expected NORTH, EAST, SOUTH, "
         "WEST or NEUTRAL"},
    };
    // Each row is put through the game's reader and then through the level tool, and has to get a
    // matching answer from both.
    for (const Case &c : cases) {
        write_file_bytes("data/maps/damaged.map", c.file);
        bool loaded = false;
        std::string out = stdout_of([&] { loaded = map_load("data/maps/damaged.map", 1); });
        // The return value and the slot have to agree, whichever way the row goes.
        EXPECT_EQ(loaded, maps_table[1] != NULL) << c.what;
        if (c.message[0] != '\0') {
            EXPECT_NE(out.find(std::string("[module=game.map] ") + c.message), std::string::npos)
                << c.what << ":\n"
                << out;
        } else {
            // A row without a message has to load quietly: what is odd about its map is left for
            // the level tool to report.
            EXPECT_EQ(out.find("ERROR"), std::string::npos) << c.what << ":\n" << out;
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << c.what << ":\n" << out;
        }
        // True for KEPT as well as for a square's index, that is, for every row whose map loads.
        if (c.lost != NONE) {
            ASSERT_NE(maps_table[1], nullptr) << c.what << ":\n" << out;
            EXPECT_NE(out.find("map loaded"), std::string::npos) << c.what;
            // The square whose record did not load has none; the stairs
            // keep theirs when they were not that square.
            const map *m = maps_table[1];
            // Level 1 has 25 squares and a single record, at index 19. With `lost` 6 or KEPT the
            // stairs have to be there, and with 19 no square has a record. Rows that load are
            // therefore built from level 1, not from level 0.
            for (int32_t index = 0; index < 25; index++) {
                bool kept = index == 19 && c.lost != 19;
                EXPECT_EQ(m->elements[index] != NULL, kept) << c.what << " " << index;
            }
            // Empties the slot, so that the null check of a following row cannot be met by this
            // row's map.
            map_delete(1);
        } else {
            EXPECT_EQ(maps_table[1], nullptr) << c.what;
            EXPECT_NE(out.find("vrnh:ERROR [module=game.map] map file data/maps/damaged.map is "
                               "damaged, nothing loaded\n"),
                      std::string::npos)
                << c.what << ":\n"
                << out;
            EXPECT_EQ(out.find("map loaded"), std::string::npos) << c.what;
        }

        // The level tool's check names what the game logs, or would log
        // in play, with its place; it fails the pair on every one.
        std::string report;
        // Level 0 is sound here, so a status of 1 is owed to the damaged file. Rows that load in
        // the game are expected to fail the check too.
        EXPECT_EQ(run_level_check("saves/level0.map", "data/maps/damaged.map", &report), 1)
            << c.what << ":\n"
            << report;
        // The newline put in front lets the report's first line match like any other, and the one
        // at the end requires the whole line, not just its beginning.
        EXPECT_NE(("\n" + report).find(std::string("\ndata/maps/damaged.map") + c.check + "\n"),
                  std::string::npos)
            << c.what << ":\n"
            << report;
    }
    // The pair the damage was made from passes.
    write_file_bytes("data/maps/sound.map", good);
    std::string report;
    // Shows that the failures above come from the damage and not from the way the tool is run.
    EXPECT_EQ(run_level_check("saves/level0.map", "data/maps/sound.map", &report), 0) << report;
}

// A game begins on level 0's start and never on level 1's: a start off
// the grid or without a compass facing makes level 0 damaged, and is only
// noted of level 1, which loads with it as it is.
TEST_F(MapFile, TheStartCountsOnlyOnLevelZero) {
    save_built_in_levels();
    const bytes good = read_file_bytes("saves/level1.map");
    // The offsets used are those of level 1's header: start column at byte 22, start row at 26,
    // facing at 30. Column 5 is the first one outside a grid of 5, and -1 the first row above it.
    // A wrong row is reported at byte 22 as well, because the message is about the square as a
    // pair.
    auto changed = [&](size_t offset, uint32_t value) {
        bytes b = good;
        set_le_value_at(&b, offset, value);
        return b;
    };
    const struct {
        const char *what;
        bytes file;
        const char *refused; // the reader's line, and the check's after "byte N: "
        const char *noted;   // the check's note of level 1, after the start's place
    } cases[] = {
        {"start off the map", changed(22, 5),
         "byte 22: start square (5,1) lies outside the map (columns 0 to 4, rows 0 to 4), map "
         "file is damaged",
         " (5,1): note: the start square lies outside the grid; expected a column from 0 to 4 "
         "and a row from 0 to 4; no game starts on level 1, so it is never used"},
        {"start above the map", changed(26, (uint32_t)-1),
         "byte 22: start square (1,-1) lies outside the map (columns 0 to 4, rows 0 to 4), map "
         "file is damaged",
         " (1,-1): note: the start square lies outside the grid; expected a column from 0 to 4 "
         "and a row from 0 to 4; no game starts on level 1, so it is never used"},
        {"start facing no compass facing", changed(30, CFACING_NEUTRAL),
         "byte 30: start facing 4 is not a compass facing, map file is damaged",
         " (1,1): note: the start facing 4 is no compass facing; expected NORTH, EAST, SOUTH or "
         "WEST; no game starts on level 1, so it is never used"},
    };
    for (const auto &c : cases) {
        write_file_bytes("data/maps/odd.map", c.file);
        const std::string refused = c.refused;
        // The tool puts the byte in front of the message and the reader does not, so "byte 22:
        // start square (5,1) ..." is cut after its first colon and space to get the line the game
        // logs.
        const std::string line = refused.substr(refused.find(": ") + 2);
        // Starts as true, so that the false expected below has to come from map_load.
        bool loaded = true;
        std::string out = stdout_of([&] { loaded = map_load("data/maps/odd.map", 0); });
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(maps_table[0], nullptr) << c.what;
        EXPECT_NE(out.find("vrnh:ERROR [module=game.map] " + line + "\n"), std::string::npos)
            << c.what << ":\n"
            << out;
        std::string report;
        // The odd file takes level 0's place in the pair, where its start counts, and the check
        // fails.
        EXPECT_EQ(run_level_check("data/maps/odd.map", "saves/level1.map", &report), 1)
            << c.what << ":\n"
            << report;
        EXPECT_NE(report.find("data/maps/odd.map " + refused + "\n"), std::string::npos)
            << c.what << ":\n"
            << report;

        // The same bytes go into slot 1, so the different outcome is due to the slot alone.
        out = stdout_of([&] { loaded = map_load("data/maps/odd.map", 1); });
        ASSERT_TRUE(loaded) << c.what << ":\n" << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << c.what << ":\n" << out;
        // The start is kept as the file has it, not moved onto the grid. The cast turns the word
        // 0xFFFFFFFF back into the -1 of the second row.
        EXPECT_EQ(maps_table[1]->initial_x, (int32_t)le_value_at(c.file, 22)) << c.what;
        EXPECT_EQ(maps_table[1]->initial_y, (int32_t)le_value_at(c.file, 26)) << c.what;
        EXPECT_EQ((int32_t)maps_table[1]->initial_facing, (int32_t)le_value_at(c.file, 30))
            << c.what;
        map_delete(1);
        // A note does not fail the pair: the status is 0, though the line is in the report.
        EXPECT_EQ(run_level_check("saves/level0.map", "data/maps/odd.map", &report), 0)
            << c.what << ":\n"
            << report;
        EXPECT_NE(report.find("data/maps/odd.map" + std::string(c.noted) + "\n"), std::string::npos)
            << c.what << ":\n"
            << report;
    }
}

TEST_F(MapFile, AFailedOpenLogsAndLeavesTheSlotEmpty) {
    save_built_in_levels();
    // The slot is given a map first, so that a null slot afterwards shows that the failing load
    // emptied it.
    EXPECT_TRUE(map_load("saves/level1.map", 0));
    ASSERT_NE(maps_table[0], nullptr);
    // The earlier map is freed before the open fails.
    bool loaded = true;
    std::string out = stdout_of([&] { loaded = map_load("data/maps/missing.map", 0); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(out, "vrnh:INFO [module=game.map] loading map #0..\n"
                   "vrnh:ERROR [module=game.map] cannot load map from file "
                   "data/maps/missing.map\n");
    EXPECT_EQ(maps_table[0], nullptr);
    // A directory exists at this path, so it is refused for what it is and not as missing.
    out = stdout_of([&] { loaded = map_load("data", 0); });
    EXPECT_FALSE(loaded);
    EXPECT_NE(out.find("cannot load map from file data: not a regular file"), std::string::npos);
    EXPECT_EQ(maps_table[0], nullptr);
    out = stdout_of([&] { loaded = map_load(NULL, 0); });
    EXPECT_FALSE(loaded);
    EXPECT_NE(out.find("cannot load map from file (null)"), std::string::npos);

    // Saving needs a map in slot 1; with none, map_save would stop the program before it tried the
    // path.
    map_load("saves/level1.map", 1);
    out = stdout_of([] { map_save("no-such-dir/level.map", 1); });
    EXPECT_EQ(out, "vrnh:INFO [module=game.map] saving map #1..\n"
                   "vrnh:ERROR [module=game.map] cannot save map to file no-such-dir/level.map\n");
    EXPECT_FALSE(path_exists("no-such-dir/level.map"));
}

// Nothing at a level's path makes the game wait or write where it should
// not: a FIFO or a directory is refused at once, a link is neither read
// as a level when written nor written through, and a disk that fills up
// leaves the earlier file whole, with no partial file and no "map saved".
TEST_F(MapFile, HostileFilesAreRefusedAndAFailedWriteKeepsTheEarlierFile) {
    save_built_in_levels();
    const bytes level0 = read_file_bytes("saves/level0.map");
    write_file_bytes("notes", {'n', 'o', 't', 'e', 's'});
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(mkfifo("data/maps/fifo.map", 0644), 0);
    ASSERT_EQ(mkdir("data/maps/dir.map", 0755), 0);
    for (const char *file : {"data/maps/fifo.map", "data/maps/dir.map"}) {
        EXPECT_EQ(stdout_of([&] { map_load(file, 0); }),
                  std::string("vrnh:INFO [module=game.map] loading map #0..\n"
                              "vrnh:ERROR [module=game.map] cannot load map from file ") +
                      file + ": not a regular file\n");
        EXPECT_EQ(maps_table[0], nullptr);
    }

    // The slots need real maps again, so that the refusals below are about the path and not about
    // an empty slot.
    map_load_default_maps();
    // A link's target is resolved from the directory that holds the link, so this one leads from
    // saves/ to the file notes beside it.
    ASSERT_EQ(symlink("../notes", "saves/linked.map"), 0);
    for (const char *file : {"saves/linked.map", "data/maps/fifo.map", "data/maps/dir.map"}) {
        EXPECT_EQ(stdout_of([&] { map_save(file, 1); }),
                  std::string("vrnh:INFO [module=game.map] saving map #1..\n"
                              "vrnh:ERROR [module=game.map] cannot save map to file ") +
                      file + ": not a regular file\n");
    }
    // A save that followed the link would have replaced these five bytes with a level.
    EXPECT_EQ(read_file_bytes("notes"), (bytes{'n', 'o', 't', 'e', 's'}));

    // Level 0 takes 3636 bytes: a disk with room for 2000 fails it.
    EXPECT_EQ(stdout_with_file_limit(2000, [] { map_save("saves/level0.map", 0); }),
              "vrnh:INFO [module=game.map] saving map #0..\n"
              "vrnh:ERROR [module=game.map] write error\n");
    // The built-in maps are released before level 0 is loaded again, so the map that loads at the
    // end comes from the file.
    map_release_default_maps();
    EXPECT_EQ(read_file_bytes("saves/level0.map"), level0);
    struct stat status;
    // lstat looks at the link and not at its target, so this also catches a save that put a
    // regular file in the link's place.
    EXPECT_EQ(lstat("saves/linked.map", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    std::string left = stdout_of([] { map_load("saves/level0.map", 0); });
    EXPECT_NE(left.find("map loaded"), std::string::npos);
}

TEST_F(MapFile, WriterStepsReportWhatTheyCannotWrite) {
    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    // The record is a proper one, so that the warning about kind 9 is due to the kind alone.
    map_stairs stairs = {1, ITEM_STAIRS_UP, CFACING_EAST, 2, 3, 1};
    std::string log = stdout_of([&] {
        map_save_element(out, MAP_STAIRS, NULL);
        map_save_item(out, NULL);
        map_save_character(out, NULL);
        map_save_element(out, (map_element)9, &stairs);
    });
    EXPECT_EQ(log, "vrnh:ERROR [module=game.map] attempting to save a NULL element structure\n"
                   "vrnh:ERROR [module=game.map] attempting to save a NULL item structure\n"
                   "vrnh:ERROR [module=game.map] attempting to save a NULL character structure\n"
                   "vrnh:WARNING [module=game.map] unexpected element 9 to save\n");
    // The three calls with a null record add nothing to the file. For the unknown kind the word is
    // written before the kind is looked up, which gives the 4 bytes.
    EXPECT_EQ(ftell(out), 4) << "only the kind word of the unknown kind";
    fclose(out);
}

TEST_F(MapFile, ReaderStepsRefuseToOverwrite) {
    FILE *in = tmpfile();
    ASSERT_NE(in, nullptr);
    // Each step has to refuse as soon as it sees that its target is not null. The pointers lead to
    // a plain int, not to a real list or record, so a step that went on to use one would be
    // working on the wrong kind of memory.
    int dummy;
    void *element = &dummy;
    p_list thelist = (p_list)&dummy;
    p_map_item item = (p_map_item)&dummy;
    p_map_character character = (p_map_character)&dummy;
    std::string log = stdout_of([&] {
        map_load_element(in, MAP_GROUND, &element);
        map_load_element_list(in, MAP_BUTTON, &thelist);
        map_load_item_list(in, &thelist);
        map_load_character_list(in, &thelist);
        map_load_item(in, &item);
        map_load_character(in, &character);
    });
    EXPECT_EQ(log, "vrnh:ERROR [module=game.map] attempting to overload an element\n"
                   "vrnh:ERROR [module=game.map] attempting to overload an element list\n"
                   "vrnh:ERROR [module=game.map] attempting to overload an item list\n"
                   "vrnh:ERROR [module=game.map] attempting to overload a character list\n"
                   "vrnh:ERROR [module=game.map] attempting to overload an item structure\n"
                   "vrnh:ERROR [module=game.map] attempting to overload a character structure\n");
    // The refusal comes before the first read, so the stream's position has not moved.
    EXPECT_EQ(ftell(in), 0) << "nothing is read";
    fclose(in);
}

TEST_F(MapFile, SavingAnEmptySlotOrLoadingIntoNothingStops) {
    // A missing map or target stops the program, where a null record or a target already in use,
    // in the two tests above, is only logged.
    EXPECT_FATAL(map_save("saves/x.map", 0),
                 fatal_line("game.map", "attempting to save a NULL map"));
    // The stream only has to be an open one: the null target is noticed before anything is read
    // from it.
    EXPECT_FATAL(map_load_element(stdin, MAP_GROUND, NULL),
                 fatal_line("game.map", "attempting to load a NULL element"));
    EXPECT_FATAL(map_load_item_list(stdin, NULL),
                 fatal_line("game.map", "attempting to load a NULL item list"));
    EXPECT_FATAL(map_load_character(stdin, NULL),
                 fatal_line("game.map", "attempting to load a NULL character"));
}

// map_load parses the file through a window of memory: at every length a
// built-in level can be cut to, the bounds hold (the sanitizer build reads
// nothing past the bytes), one damage line is logged and nothing loads;
// the whole file loads.
TEST_F(MapFile, EveryCutOfALevelFileLoadsNothing) {
    save_built_in_levels();
    for (const char *level : {"saves/level0.map", "saves/level1.map"}) {
        const bytes whole = read_file_bytes(level);
        // The lengths run from the empty file to one byte short of the whole: 3636 cuts of level 0
        // and 266 of level 1. The checks in the loop are ASSERTs, so the first cut that fails ends
        // the test with its length and not with thousands of messages.
        for (size_t length = 0; length < whole.size(); length++) {
            write_file_bytes("data/maps/cut.map", bytes(whole.begin(), whole.begin() + length));
            std::string out = stdout_of([] { map_load("data/maps/cut.map", 1); });
            ASSERT_EQ(maps_table[1], nullptr) << level << " cut at " << length;
            ASSERT_NE(out.find("vrnh:ERROR [module=game.map] map file data/maps/cut.map is "
                               "damaged, nothing loaded\n"),
                      std::string::npos)
                << level << " cut at " << length << ":\n"
                << out;
            ASSERT_EQ(out.find("map loaded"), std::string::npos) << level << " cut at " << length;
        }
        // The uncut bytes go through the same path and slot, which shows that the cuts were
        // refused for their length.
        write_file_bytes("data/maps/cut.map", whole);
        map_load("data/maps/cut.map", 1);
        ASSERT_NE(maps_table[1], nullptr) << level;
        // The next level's cuts expect slot 1 to be empty from the start.
        map_delete(1);
    }
}
