// Level texts: the text of every level file that loads goes back to the
// same bytes, the reader's errors name the line, the column and what was
// expected, the import writes nothing from a wrong text, and the party's
// reach follows the movement rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <unistd.h>

#include "files.h"
#include "level_tools.h"
#include "scratch.h"
#include "world_fixture.h"

namespace {

class LevelText : public WorldTest {
  protected:
    ScratchDir scratch;
};

// The level file the game's writer makes of the level in `slot`.
bytes saved(int32_t slot, const std::string &path) {
    // Captures what the writer logs, so that it does not mix with the test's output. The saved
    // bytes are then read from the file, which stays there for a later map_load.
    stdout_of([&] { map_save(path.c_str(), slot); });
    return read_file_bytes(path);
}

// Returns NULL for a refused text. A level that is returned belongs to the caller; the tests put
// it into a slot of maps_table, where map_save can write it and map_delete can free it.
p_map read_text(const std::string &text, std::vector<level_text_error> *errors) {
    return level_text_read(text.data(), text.size(), errors, NULL);
}

// Lists the full paths of the entries whose names end in the suffix, in whatever order the
// directory gives them. A directory that cannot be opened gives an empty list and no failure, so a
// caller that needs files has to check for them. An empty suffix matches every entry, "." and ".."
// included.
std::vector<std::string> files_in(const std::string &dir, const std::string &suffix) {
    std::vector<std::string> files;
    DIR *listing = opendir(dir.c_str());
    for (dirent *entry = listing != NULL ? readdir(listing) : NULL; entry != NULL;
         entry = readdir(listing)) {
        std::string name = entry->d_name;
        // The name must be longer than the suffix: this keeps the subtraction from going below
        // zero, and leaves out a file named just ".map".
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            files.push_back(dir + "/" + name);
        }
    }
    if (listing != NULL) {
        closedir(listing);
    }
    return files;
}

} // namespace

// Every level file the tests and the fuzzers start from: what the game
// loads of it, written out, is what its text gives back; for the shipped
// levels that is the file itself.
TEST_F(LevelText, ExportThenImportGivesBackTheSameBytes) {
    // The shipped levels are picked by their suffix, while the fixture and seed directories are
    // taken whole. Damaged files and directory entries are therefore in the list too.
    std::vector<std::string> files = files_in(source_dir() + "/data/maps", ".map");
    for (const char *dir : {"/tests/fixtures", "/tests/fuzz/seeds/map"}) {
        for (const std::string &file : files_in(source_dir() + dir, "")) {
            files.push_back(file);
        }
    }
    // Counts the files that really went through the comparison. Without it the test would pass on
    // an empty list or when no file loads.
    int loaded = 0;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        stdout_of([&] { map_load(file.c_str(), 0); });
        // A file the game refuses has no level to export, so it is passed over and not counted as
        // a failure.
        if (maps_table[0] == NULL) {
            continue;
        }
        loaded++;
        // The comparison is with what the writer makes of the loaded level and not with the input
        // file, because an odd file may load and still be written out differently.
        bytes written = saved(0, scratch.file("written.map"));
        std::string text = level_text_of(maps_table[0]);
        std::vector<level_text_error> errors;
        p_map back = read_text(text, &errors);
        ASSERT_NE(back, nullptr) << (errors.empty() ? "" : errors[0].text) << "\n" << text;
        // Slot 1 keeps the imported level apart from the original in slot 0, so both exist while
        // their files and texts are compared.
        maps_table[1] = back;
        EXPECT_EQ(saved(1, scratch.file("imported.map")), written);
        EXPECT_EQ(level_text_of(back), text);
        // The shipped files must also equal the writer's output byte for byte, which the fixtures
        // and seeds need not.
        if (file.find("/data/maps/") != std::string::npos) {
            EXPECT_EQ(written, read_file_bytes(file));
        }
        // Both slots are emptied before the next file. Otherwise a file that fails to load could
        // be judged by the level of the one before it.
        map_delete(0);
        map_delete(1);
    }
    EXPECT_GE(loaded, 2);
}

// What the reader keeps of odd levels: kinds without a rule, squares
// without the record they need, any value in the fields no rule reads,
// names with any byte, characters.
TEST_F(LevelText, OddValuesGoThroughTheText) {
    // The grid is a single row. Its '?' takes its kind from the tile line, the '-' is a door whose
    // record is explicitly absent, and the third square uses 'D' because an orientation of 77 fits
    // neither of the signs that show a direction. The doubled backslashes leave escapes such as
    // \x01 in the text for the level reader to decode, not the C++ one.
    const std::string text = "name \"a \\\"b\\\" \\x01\\xFF\\\\\"\n"
                             "level -7\n"
                             "start 2 0 WEST\n"
                             "grid\n"
                             "?-D\n"
                             "end\n"
                             "(0, 0) tile -5\n"
                             "(1, 0) none\n"
                             "(2, 0) door UID=4294967295 type=-1 orientation=77 stage=BROKEN "
                             "motion=CLOSING enabled=2\n"
                             "    button UID=1 enabled=0 visible=7\n"
                             "    item itemsSW UID=2 type=PIT_2 name=\"\" weight=-2147483648\n"
                             "character UID=3 type=99 name=\"x\"\n";
    std::vector<level_text_error> errors;
    p_map level = read_text(text, &errors);
    // The message after << is evaluated only when the assertion fails, that is when the level was
    // refused, so errors[0] is not touched on success.
    ASSERT_NE(level, nullptr) << errors[0].line << ": " << errors[0].text;
    EXPECT_STREQ(level->name, "a \"b\" \x01\xFF\\");
    EXPECT_EQ(level->level, -7);
    EXPECT_EQ(level->initial_x, 2);
    EXPECT_EQ(level->initial_facing, CFACING_WEST);
    EXPECT_EQ((int)level->tiles[0], -5);
    // The "none" line gives a NULL element under a door sign, which is a state the game can load
    // and the text therefore has to express.
    EXPECT_EQ(level->elements[1], nullptr);
    const map_door *door = (const map_door *)level->elements[2];
    ASSERT_NE(door, nullptr);
    // This is the largest value of 32 unsigned bits; a reader that went through a signed 32-bit
    // number could not keep it.
    EXPECT_EQ(door->UID, 4294967295u);
    EXPECT_EQ((int)door->orientation, 77);
    EXPECT_EQ(door->stage, DOOR_BROKEN);
    // The indented lines belong to the door above them: one button, and one item in the list the
    // line names. A list no line names is there with size 0 and is not NULL.
    EXPECT_EQ(door->buttons->size, 1u);
    EXPECT_EQ(door->itemsSW->size, 1u);
    EXPECT_EQ(door->itemsNE->size, 0u);
    EXPECT_EQ(level->characters->size, 1u);
    // Written and read back by the game, the level gives the same text.
    maps_table[1] = level;
    // Called for the file it leaves behind; the bytes it returns are not needed. The level in slot
    // 1 is then compared as text with the one loaded back into slot 0.
    saved(1, scratch.file("odd.map"));
    stdout_of([&] { map_load(scratch.file("odd.map").c_str(), 0); });
    ASSERT_NE(maps_table[0], nullptr);
    EXPECT_EQ(level_text_of(maps_table[0]), level_text_of(level));
}

// The name in `what` becomes part of the test's name, where googletest accepts letters, digits and
// underscores. It must also be unique within its table.
struct Malformed {
    const char *what;
    const char *text;
    const char *error; // the first error, as "line L, column C: text"
};

#define HEADER "name \"t\"\nlevel 0\nstart 1 1 NORTH\ngrid\n"

const Malformed malformed[] = {
    {"door_without_record", HEADER "#####\n#.D.#\n#####\nend\n",
     "line 6, column 3: 'D' is a door but no door record at (2, 1)"},
    {"unknown_sign", HEADER "###\n#x#\n###\nend\n",
     "line 6, column 2: 'x' is no sign of a square; expected one of . # M B F - | D S T P * o "
     "or ?"},
    {"short_row", HEADER "###\n#.#\n##\nend\n",
     "line 7, column 1: row 2 has 2 squares; expected 3 like the other rows"},
    {"record_outside", HEADER "###\n#.#\n###\nend\n(5, 1) ground\n",
     "line 9, column 1: (5, 1) lies outside the grid; expected a column from 0 to 2 and a row "
     "from 0 to 2"},
    {"record_of_another_kind", HEADER "###\n#.#\n###\nend\n(1, 1) door\n",
     "line 9, column 8: a 'door' record on (1, 1), which is '.' (floor); expected ground, none "
     "or tile"},
    {"unknown_field", HEADER "###\n#.#\n###\nend\n(1, 1) ground colour=3\n",
     "line 9, column 15: 'colour=3' is no field of a ground record; expected UID=, "
     "decoration="},
    {"unknown_name", HEADER "#####\n#.-.#\n#####\nend\n(2, 1) door stage=OPEN\n",
     "line 9, column 19: 'OPEN' is no stage; expected CLOSED, NEARLY_CLOSED, HALF_CLOSED, "
     "NEARLY_OPENED, OPENED, BROKEN, or a number"},
    {"number_out_of_range",
     "name \"t\"\nlevel 3000000000\nstart 1 1 NORTH\ngrid\n###\n#.#\n###\nend\n",
     "line 2, column 7: '3000000000' is out of range; expected the level number from "
     "-2147483648 to 2147483647"},
    {"sign_against_record", HEADER "#####\n#.-.#\n#####\nend\n(2, 1) door orientation=EAST\n",
     "line 9, column 12: '-' is a door seen facing north or south, but its record says "
     "otherwise; expected orientation=NORTH or orientation=SOUTH, or the sign | for what the "
     "record says"},
    {"stairs_without_level", HEADER "#####\n#.S.#\n#####\nend\n(2, 1) stairs x=1 y=1\n",
     "line 9, column 8: the stairs record at (2, 1) has no level=; expected x=, y= and level= "
     "for its destination"},
    {"second_record", HEADER "###\n#.#\n###\nend\n(1, 1) ground\n(1, 1) ground\n",
     "line 10, column 1: a second line for (1, 1); the first is line 9"},
    {"no_start", "name \"t\"\nlevel 0\ngrid\n###\n#.#\n###\nend\n",
     "line 1, column 1: no start line; expected one before the grid"},
    {"no_end", HEADER "###\n#.#\n###\n",
     "line 8, column 1: the text ends inside the grid; expected end, at the start of a line, after "
     "the last row"},
    {"no_grid", "name \"t\"\nlevel 0\nstart 1 1 NORTH\n",
     "line 4, column 1: the text ends before its grid; expected a grid line"},
    {"open_text", "name \"t\nlevel 0\nstart 1 1 NORTH\ngrid\n###\n#.#\n###\nend\n",
     "line 1, column 6: the text has no closing '\"'"},
    {"nul_in_text", "name \"a\\x00b\"\nlevel 0\nstart 1 1 NORTH\ngrid\n###\n#.#\n###\nend\n",
     "line 1, column 8: a text cannot hold the byte \\x00"},
    {"button_under_stairs",
     HEADER "#####\n#.S.#\n#####\nend\n(2, 1) stairs x=1 y=1 level=0\n    button\n",
     "line 10, column 5: a button line belongs under a wall or door record; expected it right "
     "after one"},
    {"wrong_item_list", HEADER "#####\n#.-.#\n#####\nend\n(2, 1) door\n    item items name=\"x\"\n",
     "line 10, column 10: 'items' is no item list of a door record; expected itemsNE, itemsNW, "
     "itemsSE, itemsSW"},
    {"tile_with_a_sign", HEADER "#####\n#.?.#\n#####\nend\n(2, 1) tile 3\n",
     "line 9, column 13: tile 3 is a door; expected its sign in the grid, or a kind other than 0 "
     "to 8"},
    {"other_kind_without_tile", HEADER "#####\n#.?.#\n#####\nend\n",
     "line 6, column 3: '?' has no tile line; expected (2, 1) tile N"},
    {"wrong_row_number", HEADER "###  0\n#.#  2\n###\nend\n",
     "line 6, column 6: row number '2' on row 1; expected 1 or nothing"},
    {"unknown_header", "name \"t\"\nlevel 0\nsize 3 3\nstart 1 1 NORTH\ngrid\n###\nend\n",
     "line 3, column 1: 'size' is no header line; expected name, level, start or grid"},
    {"word_for_a_number",
     HEADER "#####\n#.-.#\n#####\nend\n(2, 1) door\n    item itemsNE weight=heavy\n",
     "line 10, column 25: 'heavy' is no number; expected a number for weight"},
    {"needless_none", HEADER "###\n#.#\n###\nend\n(1, 1) none\n",
     "line 9, column 8: '.' needs no none line: without a line its square has no record"},
    {"stray_line", HEADER "###\n#.#\n###\nend\nbutton\n",
     "line 9, column 1: 'button' does not begin a line here; expected (X, Y), character, or an "
     "indented button or item line under a record"},
    {"door_stage_out_of_order", HEADER "#####\n#.-.#\n#####\nend\n(2, 1) door stage=6\n",
     "line 9, column 1: stage 6 is no door stage; expected CLOSED, NEARLY_CLOSED, HALF_CLOSED, "
     "NEARLY_OPENED, OPENED or BROKEN"},
    {"door_motion_out_of_order", HEADER "#####\n#.-.#\n#####\nend\n(2, 1) door motion=-1\n",
     "line 9, column 1: motion -1 is no door motion; expected NONE, OPENING or CLOSING"},
    {"nul_byte", HEADER "###\n#.#\n#\0#\nend\n",
     "line 7, column 2: a NUL byte; expected a text file"},
};

class LevelTextMalformed : public testing::TestWithParam<Malformed> {};

// The length is passed separately because a text may hold a NUL byte. strlen would stop at that
// byte and hide it, so the case named nul_byte takes the size of its literal, less the terminating
// NUL. Its literal is written out twice, here and in the table, and both must stay the same.
TEST_P(LevelTextMalformed, NamesTheLineTheColumnAndWhatWasExpected) {
    const Malformed &c = GetParam();
    // The NUL case holds its byte inside the literal.
    size_t length = std::string(c.what) == "nul_byte" ? sizeof(HEADER "###\n#.#\n#\0#\nend\n") - 1
                                                      : strlen(c.text);
    std::vector<level_text_error> errors;
    p_map level = level_text_read(c.text, length, &errors, NULL);
    EXPECT_EQ(level, nullptr);
    // Stops here on an empty list, because the lines below read errors[0].
    ASSERT_FALSE(errors.empty());
    // Puts line, column and text into the form used by the table, so a failure prints the two
    // messages whole.
    char line[UTIL_TEXT_SIZE];
    snprintf(line, sizeof line, "line %d, column %d: %s", errors[0].line, errors[0].column,
             errors[0].text.c_str());
    EXPECT_STREQ(line, c.error);
}

INSTANTIATE_TEST_SUITE_P(Texts, LevelTextMalformed, testing::ValuesIn(malformed),
                         [](const testing::TestParamInfo<Malformed> &info) {
                             // Names each case after its `what`, so a failing text can be found
                             // and run by name instead of by its index.
                             return std::string(info.param.what);
                         });

// A mistake that throws the rest of the text out of step (a missing grid or
// end line, a row of the wrong length, a square line refused) is one error
// where it was made, and the lines that follow are read for what they are.
const Malformed one_mistake[] = {
    {"records_before_end",
     HEADER "#####\n#.-.#\n#####\n(2, 1) door\n    button\ncharacter name=\"c\"\n",
     "line 8, column 1: the grid has no end line before this line; expected end, at the start of "
     "a line, after the last row"},
    {"short_row_before_records",
     HEADER "#####\n#.-.#\n#..#\n#.S.#\n#####\nend\n(2, 1) door\n    button\n"
            "(2, 3) stairs x=1 y=1 level=0\n(2, 2) ground\n",
     "line 7, column 1: row 2 has 4 squares; expected 5 like the other rows"},
    {"first_row_long", HEADER "######\n#.-.#\n#...#\n#####\nend\n(2, 1) door\n",
     "line 5, column 1: row 0 has 6 squares; expected 5 like the other rows"},
    {"end_indented", HEADER "#####\n#.-.#\n#####\n  end\n(2, 1) door\n",
     "line 8, column 3: 'end' is indented; expected it at the start of its line"},
    {"no_grid_line", "name \"t\"\nlevel 0\nstart 1 1 NORTH\n###\n#.#\n###\nend\n",
     "line 4, column 1: a row of the grid before the grid line; expected grid on a line of its own "
     "before the first row"},
    {"record_of_another_kind_with_lists",
     HEADER "#####\n#...#\n#####\nend\n(2, 1) door\n    button\n    item itemsNE name=\"k\"\n",
     "line 9, column 8: a 'door' record on (2, 1), which is '.' (floor); expected ground, none or "
     "tile"},
    {"record_on_an_unknown_sign", HEADER "#####\n#.x.#\n#####\nend\n(2, 1) door\n    button\n",
     "line 6, column 3: 'x' is no sign of a square; expected one of . # M B F - | D S T P * o or "
     "?"},
};

// Takes the same records as the table before, but demands that the listed error is the only one.
// In first_row_long, row 0 has 6 squares and the other three have 5, so the long row is the one
// blamed; taking the width from row 0 would have blamed three good rows instead.
class LevelTextOneMistake : public testing::TestWithParam<Malformed> {};

TEST_P(LevelTextOneMistake, IsOneError) {
    const Malformed &c = GetParam();
    std::vector<level_text_error> errors;
    EXPECT_EQ(read_text(c.text, &errors), nullptr);
    // The count is the point of this test: a reader that lost its place would also complain about
    // the button, item or record lines after the mistake. The second error is printed since it
    // shows where that began.
    ASSERT_EQ(errors.size(), 1u) << errors.size() << " errors; the second: line " << errors[1].line
                                 << ": " << errors[1].text;
    EXPECT_EQ("line " + std::to_string(errors[0].line) + ", column " +
                  std::to_string(errors[0].column) + ": " + errors[0].text,
              c.error);
}

INSTANTIATE_TEST_SUITE_P(Texts, LevelTextOneMistake, testing::ValuesIn(one_mistake),
                         [](const testing::TestParamInfo<Malformed> &info) {
                             return std::string(info.param.what);
                         });

// A wrong text leaves the target as it was and nothing beside it; a right
// one replaces it with a level the game loads.
TEST_F(LevelText, ImportWritesOnlyALevelThatLoads) {
    // Three bytes that are no level file, so any write to the target by the refused import shows
    // at once.
    write_file_bytes(scratch.file("old.map"), bytes{'o', 'l', 'd'});
    // The D has no door record, the same mistake as in the first malformed case.
    const std::string wrong = HEADER "#####\n#.D.#\n#####\nend\n";
    write_file_bytes(scratch.file("wrong.txt"), bytes(wrong.begin(), wrong.end()));
    // Collects the import's messages in a temporary file, which disappears when it is closed.
    FILE *messages = tmpfile();
    EXPECT_FALSE(
        level_import(scratch.file("wrong.txt").c_str(), scratch.file("old.map").c_str(), messages));
    EXPECT_EQ(read_file_bytes(scratch.file("old.map")), (bytes{'o', 'l', 'd'}));
    // Looks for a half-written file under any other name. The empty suffix lists "." and ".." too,
    // which is why they are among the names allowed below, next to the directories data and saves.
    for (const std::string &entry : files_in(scratch.path(), "")) {
        std::string name = entry.substr(scratch.path().size() + 1);
        EXPECT_TRUE(name == "." || name == ".." || name == "data" || name == "saves" ||
                    name == "old.map" || name == "wrong.txt")
            << name << " left behind";
    }
    const std::string right = HEADER "###\n#.#\n###\nend\n";
    write_file_bytes(scratch.file("right.txt"), bytes(right.begin(), right.end()));
    EXPECT_TRUE(
        level_import(scratch.file("right.txt").c_str(), scratch.file("old.map").c_str(), messages));
    // A link at the name is neither followed nor replaced.
    ASSERT_EQ(symlink("elsewhere.map", scratch.file("link.map").c_str()), 0);
    EXPECT_FALSE(level_import(scratch.file("right.txt").c_str(), scratch.file("link.map").c_str(),
                              messages));
    EXPECT_FALSE(path_exists(scratch.file("elsewhere.map")));
    fclose(messages);
    stdout_of([&] { map_load(scratch.file("old.map").c_str(), 0); });
    ASSERT_NE(maps_table[0], nullptr);
    // The width of 3 comes from right.txt, which shows that the old bytes were replaced by the new
    // level.
    EXPECT_EQ(maps_table[0]->xsize, 3);
    map_delete(0);
}

// The hand-written examples are levels the game loads, and the party gets
// to every open square of their level 1 down the stairs and pits of level
// 0 (the real tool's check of them runs in the system tests).
TEST_F(LevelText, ExamplesImportAndLoad) {
    const struct {
        const char *pair;
        const char *level1_reached;
    } examples[] = {{"gatehouse", "8 of 8"}, {"every-kind", "10 of 10"}};
    for (const auto &example : examples) {
        SCOPED_TRACE(example.pair);
        // The entries of `files` point into the strings of `paths`. That array has a fixed size
        // and its strings are not changed after their pointers are taken, so the pointers hold
        // until the report is written.
        const char *files[MAPS_COUNT];
        std::string paths[MAPS_COUNT];
        for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
            paths[slot] = source_dir() + "/data/maps/examples/" + example.pair + "/level" +
                          std::to_string(slot) + ".txt";
            files[slot] = paths[slot].c_str();
            std::string out = scratch.file("level" + std::to_string(slot) + ".map");
            ASSERT_TRUE(level_import(files[slot], out.c_str(), stderr));
            // Level n goes into slot n, because stairs and pits name their destination by level
            // number: loaded the other way round, the way down would not lead to the level it was
            // written for.
            stdout_of([&] { map_load(out.c_str(), slot); });
            ASSERT_NE(maps_table[slot], nullptr);
        }
        char *buffer = NULL;
        size_t size = 0;
        // The stream sets buffer and size when it is closed, so both are read after fclose. The
        // buffer then belongs to the caller, who copies it into a string and frees it.
        FILE *report = open_memstream(&buffer, &size);
        level_check_pair(report, files);
        fclose(report);
        std::string notes(buffer, size);
        free(buffer);
        // The report names each level by the path given in `files`, so looking for paths[1] ties
        // the count to level 1 and not to level 0.
        EXPECT_NE(notes.find(paths[1] + ": " + example.level1_reached + " open squares reached"),
                  std::string::npos)
            << notes;
        map_delete(0);
        map_delete(1);
    }
}

// The gatehouse with its start on a magical wall that lets the party
// through: the tool's rules take it as open (its check in the system
// tests), and the game walks off it.
TEST_F(LevelText, AStartOnAPassableMagicalWallIsOpenAndThePartyWalksOffIt) {
    bytes file = read_file_bytes(source_dir() + "/data/maps/examples/gatehouse/level0.txt");
    std::string text(file.begin(), file.end());
    // Row 1 of the gatehouse, with its indentation and its row number. The check below it fails
    // clearly if the example is edited, where replace would otherwise be given npos and throw.
    const std::string row = "    #...B.#  1";
    ASSERT_NE(text.find(row), std::string::npos);
    // The new row has the same length, and only the square at (1, 1) changes from '.' to 'F', so
    // the other squares and the row number stay where they were.
    text.replace(text.find(row), row.size(), "    #F..B.#  1");
    // A record may be added at the very end of the text, since each one names its square. This one
    // gives the magical wall at (1, 1) its wall record.
    text += "(1, 1) wall UID=9\n";
    std::vector<level_text_error> errors;
    maps_table[0] = read_text(text, &errors);
    ASSERT_NE(maps_table[0], nullptr) << errors[0].text;
    const map *level = maps_table[0];
    // The index xsize + 1 is row 1, column 1, the square the party starts on.
    ASSERT_EQ(level->tiles[level->xsize + 1], MAP_MAGICAL_WALL);
    EXPECT_TRUE(level_square_open(MAP_MAGICAL_WALL, level->elements[level->xsize + 1]));
    team_enter_map(0);
    EXPECT_EQ(team.position.x, 1);
    EXPECT_EQ(team.position.y, 1);
    // The step east is taken although the call returns false, so the return value alone does not
    // tell. That nothing is printed, so no collision line either, and that x becomes 2 show it
    // together.
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(move_character(2, 1, CMOTION_GOING_FRONT)); }), "");
    EXPECT_EQ(team.position.x, 2);
    map_delete(0);
}

// Each case is a small level 0 and one question about it. The grid is put between the shared
// header and an "end" line, so it needs its line breaks but no end of its own.
struct Reach {
    const char *what;
    const char *grid;    // rows of level 0, the start at (1, 1)
    const char *records; // after the grid
    int x, y;            // a square of level 0 ...
    bool reached;        // ... and whether the party gets there
};

// Most cases put one obstacle at (2, 1), the only way from the start at (1, 1) to (3, 1), so
// reaching the far square means passing it. Stairs can be stepped on but not walked across: the
// square behind them is reached only when they lead there, as in the last case, whose destination
// is (3, 1) itself.
const Reach reaches[] = {
    {"shut_door_without_button", "#####\n#.-.#\n#####\n", "(2, 1) door\n", 3, 1, false},
    {"shut_door_with_button", "#####\n#.-.#\n#####\n", "(2, 1) door\n    button\n", 3, 1, true},
    {"shut_door_with_disabled_button", "#####\n#.-.#\n#####\n",
     "(2, 1) door\n    button enabled=0\n", 3, 1, false},
    {"only_the_first_button_works", "#####\n#.-.#\n#####\n",
     "(2, 1) door\n    button enabled=0\n    button\n", 3, 1, false},
    {"nearly_opened_door", "#####\n#.-.#\n#####\n", "(2, 1) door stage=NEARLY_OPENED\n", 3, 1,
     true},
    {"half_closed_door", "#####\n#.-.#\n#####\n", "(2, 1) door stage=HALF_CLOSED\n", 3, 1, false},
    {"broken_door", "#####\n#.-.#\n#####\n", "(2, 1) door stage=BROKEN\n", 3, 1, true},
    {"wall_seen_passable", "#####\n#.F.#\n#####\n", "(2, 1) wall\n", 3, 1, true},
    {"wall_blocks_unseen", "#####\n#.B.#\n#####\n", "(2, 1) wall\n", 3, 1, false},
    {"trap_blocks", "#####\n#.T.#\n#####\n", "", 3, 1, false},
    {"stairs_are_stepped_on", "#####\n#.S.#\n#####\n", "(2, 1) stairs x=1 y=1 level=1\n", 2, 1,
     true},
    {"stairs_lead_elsewhere", "#####\n#.S.#\n#####\n", "(2, 1) stairs x=1 y=1 level=1\n", 3, 1,
     false},
    {"back_by_the_other_level", "#####\n#.S.#\n#####\n", "(2, 1) stairs x=3 y=1 level=0\n", 3, 1,
     true},
};

// Takes the parameter through WithParamInterface, because TestWithParam brings a googletest Test
// base of its own and WorldTest already has one.
class LevelReach : public WorldTest, public testing::WithParamInterface<Reach> {};

TEST_P(LevelReach, FollowsTheMovementRules) {
    const Reach &c = GetParam();
    std::string text = std::string(HEADER) + c.grid + "end\n" + c.records;
    std::vector<level_text_error> errors;
    maps_table[0] = read_text(text, &errors);
    // The message reads errors[0] only when the level was refused, as in the tests above.
    ASSERT_NE(maps_table[0], nullptr) << errors[0].text;
    // Level 1: one open square, whose arrival leads nowhere further.
    maps_table[1] = read_text(HEADER "###\n#.#\n###\nend\n", &errors);
    ASSERT_NE(maps_table[1], nullptr);
    level_reach reach;
    // Works on the levels in maps_table, so both slots have to be filled first.
    level_reach_compute(&reach, 0, true);
    // Each level has its own list of squares, stored row by row: on a level 5 wide, (3, 1) is
    // entry 1 * 5 + 3 = 8.
    EXPECT_EQ(reach.reached[0][(size_t)(c.y * maps_table[0]->xsize + c.x)] != 0, c.reached);
    // Read from the record text, so no extra column is needed in the table. Stairs with level=0 do
    // not count, and the case that leads back to level 0 expects level 1 to stay unreached.
    bool stairs_down = std::string(c.records).find("level=1") != std::string::npos;
    // Entry 4 is 1 * 3 + 1, the single open square of the 3 by 3 level 1. It must be reached
    // exactly when the stairs lead there, so the check also catches a party that gets to level 1
    // without a way down.
    EXPECT_EQ(reach.reached[1][4] != 0, stairs_down);
    map_delete(0);
    map_delete(1);
}

INSTANTIATE_TEST_SUITE_P(Squares, LevelReach, testing::ValuesIn(reaches),
                         [](const testing::TestParamInfo<Reach> &info) {
                             return std::string(info.param.what);
                         });
