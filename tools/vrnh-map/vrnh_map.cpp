// vrnh-map: the level tool. Shows a level file, checks a pair of them for
// what would stop or mislead the game, imports a level text only when it
// passes, plays a pair with the installed game, and writes the built-in
// levels.
// Levels are read and written by the game's own code.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "level_tools.h"
#include "vrnh_map.h"

// Turns one command line into an exit status: 0 for done, 1 for a failure or a level with
// problems, 2 for a command line that is not understood. main offers the arguments to
// level_command first and tries its own commands only when that declines. Levels pass through the
// shared slots of maps_table, so a command fills slot 0, slot 1 or both, works on them there, and
// empties them before it returns. Import relies on that order: load, check, refuse or write, then
// level_forget_pair.
static const char *const USAGE =
    "usage: vrnh-map dump FILE\n"
    "       vrnh-map check FILE0 FILE1\n"
    "       vrnh-map share FILE0 FILE1\n"
    "       vrnh-map build-default DIR\n"
    "       vrnh-map export FILE.map [-o FILE.txt]\n"
    "       vrnh-map import FILE.txt -o FILE.map [--force]\n"
    "       vrnh-map import FILE0 FILE1 -o DIR [--force]\n"
    "       vrnh-map play [--force] FILE0 FILE1 [SWITCH...]\n"
    "       vrnh-map render FILE [FILE1 [--level 0|1]] -o FILE.png\n"
    "                       [--view X,Y,FACING [--set 1|2] [--scale N]]\n"
    "       vrnh-map --help | --version\n";

// The tool's own failures: a plain message and a non-zero status.
[[noreturn]] static void tool_fail(const char *text, const char *detail) {
    fprintf(stderr, "vrnh-map: %s%s\n", text, detail);
    exit(1);
}

static char tile_sign(map_element tile) {
    switch (tile) {
    case MAP_WALL:
        return '#';
    case MAP_GROUND:
        return '.';
    case MAP_MAGICAL_WALL:
        return 'M';
    case MAP_DOOR:
        return 'D';
    case MAP_STAIRS:
        return 'S';
    case MAP_PIT:
        return 'P';
    default:
        return '?';
    }
}

// A value from outside the range gives "?" rather than an index past directions_table, so a level
// with a bad start facing can still be dumped.
static const char *facing_name(int32_t value) {
    return value >= CFACING_NORTH && value <= CFACING_WEST ? directions_table[value] : "?";
}

// Returns only when the level is in the slot, since tool_fail exits; callers may use
// maps_table[slot] without a test. The reporter is set for this one load and cleared again before
// the result is looked at, so later loads do not report through it.
static void load_or_fail(const char *file, int32_t slot) {
    level_reading_file = file;
    map_file_problem_reporter = level_report_reader_problem;
    bool loaded = map_load(file, slot);
    map_file_problem_reporter = NULL;
    if (!loaded) {
        tool_fail("cannot read the level file ", file);
    }
}

// ------------------------------------------------------------------- dump

static void dump_picture(const map *level) {
    // The row of tens is left out when every column has one digit. With 12 columns it is ten
    // blanks and then "11", above "012345678901". Hundreds are dropped: column 100 shows 0 over 0.
    if (level->xsize > 10) {
        printf("  ");
        for (int32_t x = 0; x < level->xsize; x++) {
            putchar(x >= 10 ? '0' + (char)(x / 10 % 10) : ' ');
        }
        putchar('\n');
    }
    printf("  ");
    for (int32_t x = 0; x < level->xsize; x++) {
        putchar('0' + (char)(x % 10));
    }
    putchar('\n');
    for (int32_t y = 0; y < level->ysize; y++) {
        printf("  ");
        for (int32_t x = 0; x < level->xsize; x++) {
            // Tiles are stored row by row, so x runs fastest; the elements array uses the same
            // index.
            putchar(tile_sign(level->tiles[y * level->xsize + x]));
        }
        printf("  %d\n", (int)y);
    }
}

// A NULL list is shown as an empty one, with count 0 and no items.
static void dump_items(const char *indent, const char *field, const list *items) {
    printf("%s%s (%u)\n", indent, field, items != NULL ? items->size : 0);
    for (const cell *c = items != NULL ? items->head : NULL; c != NULL; c = c->next) {
        const map_item *item = (const map_item *)c->content;
        printf("%s  item: UID %u type %d name \"%s\" weight %d\n", indent, item->UID,
               (int)item->type, item->name, (int)item->weight);
    }
}

// Prints any kind of record from its field table, so a field added to a form is shown with no
// change here. The caller has already printed the start of the line. Two passes are needed: the
// plain values finish that line, then each list goes on lines of its own below it.
static void dump_record(const char *indent, map_element kind, const void *record) {
    const map_element_form &form = map_element_forms[kind];
    printf("%s:", form.name);
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind == MAP_FIELD_VALUE) {
            int32_t value;
            // The record is untyped and the offset is in bytes, so the value is copied out rather
            // than read through a cast pointer.
            memcpy(&value, (const unsigned char *)record + field->offset, sizeof value);
            printf(" %s %d", field->name, (int)value);
        }
    }
    putchar('\n');
    std::string inner = std::string(indent) + "  ";
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        // Only a list field holds a pointer: a value field is 4 bytes, and
        // the last may end the record.
        if (field->kind == MAP_FIELD_VALUE) {
            continue;
        }
        const list *thelist;
        memcpy(&thelist, (const unsigned char *)record + field->offset, sizeof thelist);
        if (field->kind == MAP_FIELD_BUTTONS) {
            printf("%s%s (%u)\n", inner.c_str(), field->name, thelist != NULL ? thelist->size : 0);
            for (const cell *c = thelist != NULL ? thelist->head : NULL; c != NULL; c = c->next) {
                printf("%s  ", inner.c_str());
                // Buttons are records too, so they go through the same function one step deeper.
                // For an element dumped with an indent of 2, inner is 4 spaces, a button starts at
                // 6 and its own lists at 8.
                dump_record((inner + "  ").c_str(), MAP_BUTTON, c->content);
            }
        } else if (field->kind == MAP_FIELD_ITEMS) {
            dump_items(inner.c_str(), field->name, thelist);
        }
    }
}

static int command_dump(const char *file) {
    load_or_fail(file, 0);
    const map *level = maps_table[0];
    printf("name: \"%s\"\n", level->name);
    printf("level: %d\n", (int)level->level);
    printf("size: %d x %d\n", (int)level->xsize, (int)level->ysize);
    printf("start: (%d, %d) facing %s (%d)\n", (int)level->initial_x, (int)level->initial_y,
           facing_name(level->initial_facing), (int)level->initial_facing);
    putchar('\n');
    dump_picture(level);
    putchar('\n');
    printf("elements:\n");
    // One index walks tiles and elements together; the coordinates come back by division. With
    // xsize 10, index 23 is (3, 2).
    for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
        const void *element = level->elements[index];
        map_element kind = level->tiles[index];
        if (element == NULL) {
            continue;
        }
        printf("  (%d, %d) ", (int)(index % level->xsize), (int)(index / level->xsize));
        // The cast makes a negative kind a very large number, so this one comparison keeps both
        // ends out of map_element_forms. A kind outside the table is shown by number only.
        if ((uint32_t)kind < MAP_ELEMENT_COUNT) {
            dump_record("  ", kind, element);
        } else {
            printf("kind %d\n", (int)kind);
        }
    }
    printf("characters (%u)\n", level->characters->size);
    for (const cell *c = level->characters->head; c != NULL; c = c->next) {
        const map_character *character = (const map_character *)c->content;
        printf("  character: UID %u type %d name \"%s\"\n", character->UID, (int)character->type,
               character->name);
    }
    map_delete(0);
    return 0;
}

// ------------------------------------------------------------------ check

// ---------------------------------------------------------- build-default

static int command_build_default(const char *dir) {
    std::string files[MAPS_COUNT] = {std::string(dir) + "/level0.map",
                                     std::string(dir) + "/level1.map"};
    map_load_default_maps();
    bool written = true;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        // A failed write does not end the loop: the other level is still tried, and each failure
        // gets its own message.
        if (!map_save_written(files[slot].c_str(), slot)) {
            fprintf(stderr, "vrnh-map: cannot write the level file %s\n", files[slot].c_str());
            written = false;
        }
    }
    // The built-in levels leave the slots before the files are read back into the same slots.
    map_release_default_maps();
    if (!written) {
        return 1;
    }
    // Read back as the game will: the file on disk is the one played.
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        if (!map_load(files[slot].c_str(), slot)) {
            tool_fail("cannot write the level file ", files[slot].c_str());
        }
        map_delete(slot);
        // A path is printed only once its file has been written and read back.
        printf("%s\n", files[slot].c_str());
    }
    return 0;
}

// ----------------------------------------------------------------- import
//
// A level text becomes a level file only when check would find nothing
// wrong with it where it is written; a pair of them, the two level files
// of a folder. The output's name says which level
// of the pair it is (level0.map or level1.map, the names the game reads;
// under another name, the level its "level" line gives, 1 or else 0), and
// the other level is the file of the other name beside it, when there is
// one: the stairs and pits of each into the other are checked.

bool regular_file(const char *path) {
    struct stat status;
    // lstat does not follow links, so a symbolic link gives false even when it points to a regular
    // file, as does a path where nothing is.
    return lstat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// Tells whether any square of the level has a destination on the level of the given slot. `to` has
// no value until map_square_destination returns true, so the order of the two tests matters.
static bool leads_to(const map *level, int32_t slot) {
    for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
        map_destination to;
        if (map_square_destination(level->tiles[index], level->elements[index], &to) &&
            to.level == slot) {
            return true;
        }
    }
    return false;
}

// Returns 1 when the import must stop, and has then already emptied the slots, so the caller just
// returns. On 0 the levels are still loaded, ready to be written, and the caller must forget them
// itself.
static int refused(level_checker *state, const char *what, bool force) {
    if (state->problems == 0 || force) {
        return 0;
    }
    fprintf(stderr, "%s: %d problem%s found, nothing written; --force writes all the same\n", what,
            state->problems, state->problems == 1 ? "" : "s");
    level_forget_pair();
    return 1;
}

// The pair in slots 0 and 1 as DIR/level0.map and DIR/level1.map, both
// or neither.
bool write_pair(const std::string &dir) {
    const std::string outputs[MAPS_COUNT] = {dir + "/level0.map", dir + "/level1.map"};
    // These pointers borrow from the strings in outputs, which must stay alive and unchanged until
    // level_write returns.
    const char *const names[MAPS_COUNT] = {outputs[0].c_str(), outputs[1].c_str()};
    const int32_t slots[MAPS_COUNT] = {0, 1};
    return level_write(MAPS_COUNT, slots, names, stderr);
}

// import FILE0 FILE1 -o DIR: both levels of a pair at once, checked as
// check checks them, written both or neither.
static int import_pair(const char *const texts[MAPS_COUNT], const char *dir, bool force) {
    struct stat status;
    // stat follows links, so a link to a folder is accepted here, unlike in regular_file.
    if (stat(dir, &status) != 0 || !S_ISDIR(status.st_mode)) {
        fprintf(stderr, "vrnh-map import: %s is not a folder; expected -o DIR for a pair\n", dir);
        return 2;
    }
    level_checker state = {{texts[0], texts[1]}, 0, stderr, {false, false}, -1};
    level_check_problems(&state);
    // Tested before --force is considered: force overrides problems in a level, but a text that
    // could not be read leaves no level to write.
    if (state.unread[0] || state.unread[1]) {
        fprintf(stderr, "%s, %s: not imported, nothing written\n", texts[0], texts[1]);
        level_forget_pair();
        return 1;
    }
    if (refused(&state, (std::string(texts[0]) + ", " + texts[1]).c_str(), force) != 0) {
        return 1;
    }
    const bool written = write_pair(dir);
    level_forget_pair();
    return written ? 0 : 1;
}

static int command_import(int argc, char **argv) {
    const char *texts[MAPS_COUNT] = {NULL, NULL};
    const char *output = NULL;
    bool force = false;
    for (int i = 2; i < argc; i++) {
        // A second -o, or one with nothing after it, fails this test and ends as an unexpected
        // argument, because it starts with a dash. So does a third file name.
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc && output == NULL) {
            output = argv[++i];
        } else if (strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (argv[i][0] != '-' && texts[1] == NULL) {
            texts[texts[0] == NULL ? 0 : 1] = argv[i];
        } else {
            fprintf(stderr, "vrnh-map import: unexpected '%s'\n", argv[i]);
            return 2;
        }
    }
    if (texts[0] == NULL || output == NULL) {
        fputs("vrnh-map import: expected FILE.txt -o FILE.map, or FILE0 FILE1 -o DIR\n", stderr);
        return 2;
    }
    if (texts[1] != NULL) {
        return import_pair(texts, output, force);
    }
    const char *text = texts[0];
    const char *base = strrchr(output, '/');
    base = base != NULL ? base + 1 : output;
    // For "out/level1.map" this gives slot 1, named; for "out/level0.map" slot 0, named; for
    // "out/my.map" slot 0, not named, which the level's own number may still change below.
    int32_t slot = strcmp(base, "level1.map") == 0 ? 1 : 0;
    const bool named = slot == 1 || strcmp(base, "level0.map") == 0;
    if (!level_load_any(text, slot, stderr, NULL)) {
        fprintf(stderr, "%s: not imported, nothing written\n", text);
        level_forget_pair();
        return 1;
    }
    // The number is known only after a first load, so a level 1 under another name is read again
    // into slot 1. Slot 0 must then be emptied, or the same level would be taken below for its own
    // partner and checked twice.
    if (!named && maps_table[slot]->level == 1) {
        slot = 1;
        level_load_any(text, slot, stderr, NULL);
        map_delete(0);
        level_forget_places(0);
    }
    const int32_t other = 1 - slot;
    // Keeps the folder part of the output, slash included: "out/level1.map" gives
    // "out/level0.map". An output without a slash gives a bare name in the current folder.
    std::string beside =
        std::string(output, (size_t)(base - output)) + "level" + std::to_string(other) + ".map";
    level_checker state = {{NULL, NULL}, 0, stderr, {false, false}, slot};
    state.files[slot] = text;
    state.files[other] = beside.c_str();
    // The partner is loaded only for an output with one of the game's names; under another name
    // the other slot stays empty, even if a level file lies beside it.
    if (named && regular_file(beside.c_str())) {
        map_load(beside.c_str(), other);
    }
    level_check_level(&state, slot);
    if (maps_table[other] != NULL) {
        int before = state.problems;
        level_check_level(&state, other);
        // Problems in the partner count towards the refusal too, so a good text can be turned down
        // because of the file beside it. Comparing with the earlier count shows when that is the
        // case, and the note offers the way out.
        if (state.problems > before && !force) {
            fprintf(stderr,
                    "%s: note: to change both levels at once, import them as a pair: vrnh-map "
                    "import LEVEL0 LEVEL1 -o DIR\n",
                    text);
        }
    } else if (leads_to(maps_table[slot], other)) {
        // Only a note: it does not add to the problems, so it cannot stop the import.
        fprintf(stderr, "%s: note: no level %d beside %s (%s): what leads there is not checked\n",
                text, (int)other, output, beside.c_str());
    }
    if (refused(&state, text, force) != 0) {
        return 1;
    }
    // Writes just the imported slot; the partner was loaded for checking and its file is left
    // alone.
    bool written = level_write(1, &slot, &output, stderr);
    // Problems can remain at this point only with --force, since refused has otherwise returned.
    if (written && state.problems > 0) {
        fprintf(stderr, "%s: written with %d problem%s\n", output, state.problems,
                state.problems == 1 ? "" : "s");
    }
    level_forget_pair();
    return written ? 0 : 1;
}

int main(int argc, char **argv) {
    // The game's progress lines would drown the tool's own output; its
    // errors are still written.
    log_options.verbose = 0;
    int status = level_command(argc, argv);
    // A negative status means the command was not one of level_command's, and the tests below get
    // their turn.
    if (status >= 0) {
        return status;
    }
    if (argc == 3 && strcmp(argv[1], "dump") == 0) {
        return command_dump(argv[2]);
    }
    if (argc == 4 && strcmp(argv[1], "check") == 0) {
        // The count is reduced to 0 or 1 because an exit status keeps only its low 8 bits: 256
        // problems would otherwise look like success.
        return level_check_files(stdout, argv[2], argv[3]) > 0 ? 1 : 0;
    }
    if (argc == 3 && strcmp(argv[1], "build-default") == 0) {
        return command_build_default(argv[2]);
    }
    if (argc >= 2 && strcmp(argv[1], "import") == 0) {
        // import and play take any number of arguments here and complain about them themselves;
        // the fixed-size commands fall through to the usage text when the count is wrong.
        return command_import(argc, argv);
    }
    if (argc >= 2 && strcmp(argv[1], "play") == 0) {
        return command_play(argc, argv);
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("vrnh-map (Vornhelm) %s\n", VRNH_VERSION);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(USAGE, stdout);
        return 0;
    }
    // Usage that was not asked for goes to stderr with status 2, so it does not mix with output a
    // script is reading.
    fputs(USAGE, stderr);
    return 2;
}
