// The level maker's commands of the level tool that need no check: export
// and render.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "cmdline.h"
#include "level_tools.h"

// Each command loads its levels into maps_table, writes one output from them and empties the slots
// again before returning. level_command picks the command by name and argument count, and gives
// back its exit status or -1 when nothing matches. A render checks its switches before any level
// is loaded, then draws either the whole map or the view from one square. Its status is 2 for
// wrong arguments, 1 for a failed load or drawing and 0 when the picture is written.
static int command_export(const char *file, const char *output) {
    if (!map_load(file, 0)) {
        fprintf(stderr, "vrnh-map: cannot read the level file %s\n", file);
        return 1;
    }
    bool written;
    if (output == NULL) {
        written = level_text_write(stdout, maps_table[0]);
    } else {
        // Whole or not at all, never through a link put at the name.
        util_replacement replacement;
        written = util_replace_open(&replacement, output, NULL) &&
                  level_text_write(replacement.file, maps_table[0]);
        if (written) {
            // Only a complete text is committed, and a commit that fails counts as a failed write.
            written = util_replace_commit(&replacement);
        } else if (replacement.file != NULL) {
            util_replace_abandon(&replacement);
        }
    }
    map_delete(0);
    if (!written) {
        fprintf(stderr, "vrnh-map: cannot write %s\n", output != NULL ? output : "the text");
        return 1;
    }
    return 0;
}

// "X,Y,FACING" with the facing by name or number.
static bool parse_view(const char *text, int32_t *x, int32_t *y, character_facing *facing) {
    char *end;
    long vx = strtol(text, &end, 10);
    // No digits leave end at the start of the text. In "3,4,EAST" the first number ends at the
    // comma, and the next one is read from just after it.
    if (end == text || *end != ',') {
        return false;
    }
    const char *second = end + 1;
    long vy = strtol(second, &end, 10);
    if (end == second || *end != ',') {
        return false;
    }
    const char *third = end + 1;
    int32_t value;
    // The whole rest of the text is tried as a name first; failing that, it must be a number up to
    // its last character, so "1x" is refused.
    if (level_value_of_name("facing", third, strlen(third), &value)) {
        *facing = (character_facing)value;
    } else {
        long number = strtol(third, &end, 10);
        if (end == third || *end != 0) {
            return false;
        }
        *facing = (character_facing)number;
    }
    *x = (int32_t)vx;
    *y = (int32_t)vy;
    // The results are already set when the range is tested, so they may be used only after true.
    // Whether the square is on the level and the facing is a compass way is left to
    // command_render, which has the level by then.
    return vx >= INT32_MIN && vx <= INT32_MAX && vy >= INT32_MIN && vy <= INT32_MAX;
}

// A switch of render with a number in a range.
struct render_number {
    const char *name;
    long min, max;
};

// RENDER_NUMBERS is the count, and also serves as "no such switch" while arguments are read.
enum render_number_index { RENDER_SET, RENDER_SCALE, RENDER_LEVEL, RENDER_NUMBERS };

// In the order of the enum, since its values index this table as well as the numbers in
// command_render.
static const render_number render_numbers[RENDER_NUMBERS] = {
    {"--set", 1, 2},
    {"--scale", VIDEO_SCALE_MIN, VIDEO_SCALE_MAX},
    {"--level", 0, MAPS_COUNT - 1},
};

// The value of a number switch, digits only, within its range; false with
// a message naming the range.
static bool render_number_read(const render_number &sw, const char *text, int *value) {
    char *end = NULL;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    long number = strtol(text, &end, 10);
    // strtol accepts leading spaces and a sign; testing the first character rules them out. For
    // --set, "+1" is thus no number, while "9" is out of range.
    const bool digits = text[0] >= '0' && text[0] <= '9' && end != NULL && *end == 0;
    if (digits && errno == 0 && number >= sw.min && number <= sw.max) {
        *value = (int)number;
        return true;
    }
    fprintf(stderr, "vrnh-map render: %s '%s' is %s; expected %ld to %ld\n", sw.name, text,
            digits ? "out of range" : "no number", sw.min, sw.max);
    return false;
}

// Where the game's pictures are for a view: the working directory, as
// the game finds them, or else the installed game's. Empty, with a message
// naming the folders, when neither has them.
static std::string render_pictures_folder() {
    const char *missing = level_view_picture_missing(".");
    if (missing == NULL) {
        return ".";
    }
    const std::string installed = level_installed_game_folder();
    if (!installed.empty() && level_view_picture_missing(installed) == NULL) {
        return installed;
    }
    // The missing picture named is the one from the working directory. The last three strings are
    // empty when no installed game was found, which ends the message after the first folder.
    fprintf(stderr,
            "vrnh-map render: a view is drawn from the game's pictures, and %s cannot be read; "
            "expected them in data/gfx/ of the working directory (run it from the game's "
            "directory)%s%s%s\n",
            missing, installed.empty() ? "" : " or in ", installed.c_str(),
            installed.empty() ? "" : "/data/gfx/, the installed game's");
    return "";
}

// render FILE [FILE1] [--level 0|1] [--view X,Y,FACING] [--set 1|2] [--scale N] -o OUT
static int command_render(int argc, char **argv) {
    const char *files[MAPS_COUNT] = {NULL, NULL};
    const char *output = NULL;
    const char *view = NULL;
    // The defaults, in the enum's order: set 2, scale 1, level 0.
    int numbers[RENDER_NUMBERS] = {2, 1, 0};
    for (int i = 2; i < argc; i++) {
        // Whether another argument follows; it is then taken as the value whatever it looks like.
        // A last "-o" or "--view" without one falls through to the "unexpected" message.
        const bool value = i + 1 < argc;
        int number = RENDER_NUMBERS;
        for (int n = 0; n < RENDER_NUMBERS; n++) {
            if (strcmp(argv[i], render_numbers[n].name) == 0) {
                number = n;
            }
        }
        if (strcmp(argv[i], "-o") == 0 && value) {
            output = argv[++i];
        } else if (strcmp(argv[i], "--view") == 0 && value) {
            view = argv[++i];
        } else if (number < RENDER_NUMBERS && value) {
            if (!render_number_read(render_numbers[number], argv[++i], &numbers[number])) {
                return 2;
            }
        } else if (number < RENDER_NUMBERS) {
            fprintf(stderr, "vrnh-map render: %s needs a value, %ld to %ld\n", argv[i],
                    render_numbers[number].min, render_numbers[number].max);
            return 2;
        } else if (argv[i][0] != '-' && files[1] == NULL) {
            // The first name fills slot 0's file and the second slot 1's; a third is unexpected.
            files[files[0] == NULL ? 0 : 1] = argv[i];
        } else {
            fprintf(stderr, "vrnh-map render: unexpected '%s'\n", argv[i]);
            return 2;
        }
    }
    if (files[0] == NULL || output == NULL) {
        fputs("vrnh-map render: expected FILE [FILE1] and -o FILE.png\n", stderr);
        return 2;
    }
    const int set = numbers[RENDER_SET], scale = numbers[RENDER_SCALE];
    const int32_t slot = numbers[RENDER_LEVEL];
    const bool pair = files[1] != NULL;
    if (!pair && slot != 0) {
        fputs("vrnh-map render: --level picks a level of a pair: give both files\n", stderr);
        return 2;
    }
    // The default cannot be told from a given "--scale 1", so that one passes without a view.
    if (view == NULL && scale != 1) {
        fputs("vrnh-map render: --scale is the scale of a view: give --view too\n", stderr);
        return 2;
    }
    int32_t x = 0, y = 0;
    character_facing facing = CFACING_NORTH;
    if (view != NULL && !parse_view(view, &x, &y, &facing)) {
        fprintf(stderr, "vrnh-map render: '%s' is no view; expected --view X,Y,FACING\n", view);
        return 2;
    }
    bool written = true;
    // Goes on after a failure, so that with two bad files both are named in one run.
    for (int32_t level_slot = 0; level_slot < (pair ? MAPS_COUNT : 1); level_slot++) {
        if (!level_load_any(files[level_slot], level_slot, stderr, NULL)) {
            fprintf(stderr, "vrnh-map: cannot read the level %s\n", files[level_slot]);
            written = false;
        }
    }
    // May be NULL after a failed load, so written is tested before the level is used.
    const map *level = maps_table[slot];
    if (!written) {
        // Nothing drawn from a level that did not load.
    } else if (view == NULL) {
        written = level_render_map(slot, pair, output);
    } else if (!map_contains(level, x, y) || facing < CFACING_NORTH || facing > CFACING_WEST) {
        fprintf(stderr,
                "vrnh-map render: the view %s is not on the level or faces no compass way; "
                "expected a column from 0 to %d, a row from 0 to %d and NORTH, EAST, SOUTH or "
                "WEST\n",
                view, (int)level->xsize - 1, (int)level->ysize - 1);
        written = false;
    } else {
        // The view is drawn in the pictures' folder; the output is named
        // from here.
        const std::string pictures = render_pictures_folder();
        std::string target = output;
        char here[4096];
        // A relative name must be made absolute before chdir, or the picture would land in the
        // pictures' folder: "out.png" run from /work becomes "/work/out.png". If getcwd fails the
        // name stays relative, and the next line then refuses to change folder.
        if (output[0] != '/' && getcwd(here, sizeof here) != NULL) {
            target = std::string(here) + "/" + output;
        }
        // The levels are in memory by now, so changing folder cannot upset relative names of their
        // files.
        const bool there = pictures == "." || (target[0] == '/' && chdir(pictures.c_str()) == 0);
        written = !pictures.empty() && there &&
                  level_render_view(slot, x, y, facing, set, scale, target.c_str());
    }
    for (int32_t level_slot = 0; level_slot < MAPS_COUNT; level_slot++) {
        map_delete(level_slot);
        // The noted text lines belong to the level just deleted and must not be used for a later
        // one in the same slot.
        level_forget_places(level_slot);
    }
    return written ? 0 : 1;
}

int level_command(int argc, char **argv) {
    // The count must fit exactly: "export FILE -o" without a name has four arguments and matches
    // nothing.
    if (argc >= 3 && strcmp(argv[1], "export") == 0 &&
        (argc == 3 || (argc == 5 && strcmp(argv[3], "-o") == 0))) {
        return command_export(argv[2], argc == 5 ? argv[4] : NULL);
    }
    if (argc >= 3 && strcmp(argv[1], "render") == 0) {
        return command_render(argc, argv);
    }
    if (argc == 4 && strcmp(argv[1], "share") == 0) {
        return level_share(argv[2], argv[3]);
    }
    // Differs from every exit status above, so the caller can tell an unmatched command from one
    // that ran and failed.
    return -1;
}
