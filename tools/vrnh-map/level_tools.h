// The level maker's side of the level tool: the text form of a level
// (docs/levels.md) both ways, the checks a level maker runs before
// playing, and the pictures of a level. Levels are the game's own records,
// built, written and read by the game's own code.
#ifndef VRNH_LEVEL_TOOLS_H
#define VRNH_LEVEL_TOOLS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"

// ------------------------------------------------------------ the signs
//
// One character per square in the grid of a level text. Some kinds have
// more than one sign: the sign then also says how the square's record
// behaves (a door's axis, a magical wall's flags).

enum level_sign_rule : int32_t {
    SIGN_ANY = 0,           // the record decides
    SIGN_AXIS_NS = 1,       // a door seen by a party facing north or south
    SIGN_AXIS_EW = 2,       // a door seen by a party facing east or west
    SIGN_BLOCKS_UNSEEN = 3, // a magical wall that blocks and is not drawn
    SIGN_SEEN_PASSABLE = 4, // a magical wall that is drawn and lets the party in
};

struct level_sign {
    char sign;
    map_element kind;
    level_sign_rule rule;
    const char *meaning; // for messages and the legend
};

// Ends with a row whose sign is 0. The sign of a kind outside the table's
// kinds is LEVEL_OTHER_SIGN, its value given by a "tile" line.
extern const level_sign level_signs[];
constexpr char LEVEL_OTHER_SIGN = '?';

// The sign the writer uses for a square of `kind` with `record` (may be
// NULL); LEVEL_OTHER_SIGN for a kind without one.
char level_sign_of(map_element kind, const void *record);
// The row of a sign; NULL when it is none.
const level_sign *level_sign_row(char sign);

// ------------------------------------------------------ names of values
//
// A record field whose values have names ("type", "decoration",
// "orientation", "stage", "motion") is written by name where the value has
// one, by number otherwise; the reader takes either.

// The name of `value` for `field`, NULL when it has none.
const char *level_value_name(const char *field, int32_t value);
// The value of a name for `field` (case does not matter); false for none.
bool level_value_of_name(const char *field, const char *name, size_t length, int32_t *value);

// --------------------------------------------------------- the text form

// Writes the level as text; false when the stream failed.
bool level_text_write(FILE *out, const map *level);
// The same text in memory.
std::string level_text_of(const map *level);

// Where each part of a level text stood, for messages about it.
struct level_text_places {
    std::vector<int> grid_line;   // the line of each grid row
    std::vector<int> grid_column; // the column of each grid row's first square
    std::vector<int> record_line; // by square index: the line of its record, 0 without one
    int start_line;
};

struct level_text_error {
    int line, column; // from 1
    std::string text;
};

// A level text read into a new map (owned like one made by map_load: hand
// it to a slot of maps_table and free it with map_delete). NULL with at
// least one entry in `errors` when the text is not a level the game
// reads. `places` may be NULL.
p_map level_text_read(const char *text, size_t length, std::vector<level_text_error> *errors,
                      level_text_places *places);

// A level made by level_text_read that is in no slot.
void level_free(p_map level);

// The errors as "FILE: line L, column C: text" lines, at most `most`, and
// how many more there were.
void level_text_print_errors(FILE *out, const char *file,
                             const std::vector<level_text_error> &errors, size_t most);

// ---------------------------------------------------- files of either form

// Whether a file is taken for a level text rather than a level file: its
// name ends with ".txt".
bool level_file_is_text(const char *file);

// The whole of a regular file into `bytes`; false when it cannot be read,
// with a message to `out` unless that is NULL.
bool level_read_whole(const char *file, std::string *bytes, FILE *out);

// The slot a level file alone is read into: 1 for a file named
// level1.map (whose start no game uses, and which the reader does not
// check), else 0.
int32_t level_file_slot(const char *file);

// A level of either form into `slot`. A text's errors go to `out` in the
// "FILE: line L, column C" form, and are counted into `errors` (may be
// NULL); false when nothing was loaded.
bool level_load_any(const char *file, int32_t slot, FILE *out, int *errors);

// Where a square of the level in `slot` was written: "FILE: line L, column
// C: (x, y)" for a text loaded by level_load_any, "FILE (x,y)" otherwise.
std::string level_location(int32_t slot, const char *file, int32_t x, int32_t y);
// The same at the square's sign in the grid, record or not.
std::string level_sign_location(int32_t slot, const char *file, int32_t x, int32_t y);
// Where the start of the level in `slot` was written: "FILE: line L,
// column 1: (x, y)" for a text loaded by level_load_any, "FILE (x,y)"
// otherwise.
std::string level_start_location(int32_t slot, const char *file);
// Forgets what level_load_any noted about the slot's text.
void level_forget_places(int32_t slot);

// Writes the levels in `slots` to the level files `outputs` through the
// game's writer, each first beside its target, and replaces the targets
// only once the game's reader loads every file written into the slot it
// came from (its level is held aside meanwhile); only regular files are
// replaced.
// Messages go to `out`; true on success.
bool level_write(size_t count, const int32_t slots[], const char *const outputs[], FILE *out);
// Reads FILE.txt and writes it with level_write, only when the text is a
// level. True on success.
bool level_import(const char *text_file, const char *output, FILE *out);

// ------------------------------------------------------------- the checks

// What the reader reports while it loads, with its place: the file being
// read, and the count of problems found, when one is kept; to the stream
// of the check under way (NULL: stdout).
extern const char *level_reading_file;
extern int *level_reader_problems;
extern FILE *level_reader_out;
void level_report_reader_problem(const char *text, uint64_t offset, int32_t x, int32_t y);

// A pair of levels being checked (level_pair.cpp).
struct level_checker {
    const char *files[MAPS_COUNT];
    int problems;
    FILE *out;
    // Slots whose file could not be read: that is reported, and what
    // leads into them is not checked.
    bool unread[MAPS_COUNT];
    // For one level of a pair: every problem of the level in this slot,
    // and of the other level only what leads into it. -1: the whole pair.
    int32_t focus;
};

// Reads both levels of a pair into the slots and reports the problems of
// each, as the game's reader and the game would meet them, to state->out.
void level_check_problems(level_checker *state);
// The problems of the level in `slot` once the pair is read: squares the
// game has no rule for, missing records, stairs and pits leading nowhere,
// level 0's start off the grid, facing nowhere or inside a wall (level 1's
// only noted).
void level_check_level(level_checker *state, int slot);
// The pair's slots emptied again.
void level_forget_pair();
// check: the problems of a pair and the notes on it; "N problems found"
// or "FILE0, FILE1: no problems" last. The count of problems.
int level_check_files(FILE *out, const char *file0, const char *file1);

// share: the query of the page that opens the pair ("?levels=" and each
// file's bytes in base64url, a dot between them), for a pair that passes
// the check. The exit status.
int level_share(const char *file0, const char *file1);

// What the party can reach from the start of level 0 on foot, through
// doors it can open and down stairs and pits, over the levels in
// maps_table. `reached[slot]` has one entry per square: 1 where the party
// can stand or step (stairs and pits included), 0 elsewhere.
struct level_reach {
    std::vector<uint8_t> reached[MAPS_COUNT];
};
// From the start of the level in `start_slot`; `follow_levels` false keeps
// to that level (stairs and pits are reached, not taken).
void level_reach_compute(level_reach *reach, int32_t start_slot, bool follow_levels);

// Whether the party may stand on a square of this kind with this record,
// counting a door its first button can open.
bool level_square_enterable(map_element kind, const void *record);
// Whether the party can step onto it at all: enterable, or stairs or a
// pit with its record. The squares that count as open for the reach.
bool level_square_open(map_element kind, const void *record);

// Notes on a pair of levels in maps_table, beyond the problems of each
// file: the open squares the party cannot reach from the start, and the
// doors it can never open, each a line to `out`, then the share of open
// squares reached. They do not stop the game, so they fail no check.
// `files` name the slots.
void level_check_pair(FILE *out, const char *const files[MAPS_COUNT]);

// ----------------------------------------------------------- the pictures

// A top-down picture of the level in `slot` as an 8-bit PNG. What the
// party cannot reach is shaded: with `pair`, from the start of level 0
// over both levels in maps_table, as check finds it; otherwise on the
// level alone from its own start, stairs and pits not taken.
bool level_render_map(int32_t slot, bool pair, const char *output);

// What the party sees from (x, y) facing `facing` on the level in `slot`,
// drawn by the game's maze view and keypad from the pictures under
// ./data/gfx/, in board set 1 or 2, as a PNG of the logical screen
// enlarged `scale` times (VIDEO_SCALE_MIN to VIDEO_SCALE_MAX) as the game
// enlarges it for its window.
bool level_render_view(int32_t slot, int32_t x, int32_t y, character_facing facing, int set,
                       int scale, const char *output);
// The first of the game's pictures that cannot be read under `folder`
// (which holds data/gfx/, as the game's working directory does); NULL
// when all can.
const char *level_view_picture_missing(const std::string &folder);

// The folder this program was started from (its own file's), empty when
// it cannot be told.
std::string level_tool_folder();
// The folder the installed game's data/ is in, as seen from the installed
// level tool: the game's working directory for the pictures. Empty where
// there is none, as beside the tool in its build folder.
std::string level_installed_game_folder();

// ----------------------------------------------------------- the commands

// Runs "export", "render" or "share" when argv names one of them, and
// gives its exit status; -1 for any other command.
int level_command(int argc, char **argv);

#endif
