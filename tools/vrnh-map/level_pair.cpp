// The check of a pair of levels, shared by check, import, play and share,
// and by the page, which refuses a shared pair that check refuses.
#include <cstdio>

#include "level_tools.h"

// What the reader reports while it loads, with its place: the file being
// read, the count of problems found, when one is kept, and the stream.
const char *level_reading_file = NULL;
int *level_reader_problems = NULL;
FILE *level_reader_out = NULL;

void level_report_reader_problem(const char *text, uint64_t offset, int32_t x, int32_t y) {
    FILE *out = level_reader_out != NULL ? level_reader_out : stdout;
    if (x >= 0) {
        fprintf(out, "%s (%d,%d): %s\n", level_reading_file, (int)x, (int)y, text);
    } else {
        fprintf(out, "%s byte %llu: %s\n", level_reading_file, (unsigned long long)offset, text);
    }
    if (level_reader_problems != NULL) {
        (*level_reader_problems)++;
    }
}

// ------------------------------------------------------------------ check
//
// Everything the game would log or misread about a pair of levels is a
// problem, named by its square or its byte offset: what the reader reports
// while it loads (through its reporter), and what play would run into
// (squares the game has no rule for, records that are missing, stairs and
// pits that lead nowhere). A pair that passes plays without an error line.

static void problem(level_checker *state, int slot, int32_t x, int32_t y, const char *text) {
    fprintf(state->out, "%s: %s\n", level_location(slot, state->files[slot], x, y).c_str(), text);
    state->problems++;
}

// A wall the party would stand inside: a wall, or a magical wall that
// blocks by the game's rule (a passable one lets the party walk off).
static bool inside_wall(const map *level, int32_t x, int32_t y) {
    const int32_t index = y * level->xsize + x;
    const map_element tile = level->tiles[index];
    return (tile == MAP_WALL || tile == MAP_MAGICAL_WALL) &&
           map_square_blocks(tile, level->elements[index]);
}

// A square of a kind the game has no rule for, named as the grid shows
// it, at its sign.
static void no_rule(level_checker *state, int slot, int32_t x, int32_t y, map_element tile,
                    const void *record) {
    const char sign = level_sign_of(tile, record);
    const level_sign *row = level_sign_row(sign);
    std::string played;
    for (const level_sign *known = level_signs; known->sign != 0; known++) {
        if (map_element_forms[known->kind].has_rule) {
            played += ' ';
            played += known->sign;
        }
    }
    fprintf(state->out,
            "%s: '%c' is a %s (tile kind %d), which the game has no rule for; expected one "
            "of%s\n",
            level_sign_location(slot, state->files[slot], x, y).c_str(), sign,
            row != NULL ? row->meaning : "square of an unknown kind", (int)tile, played.c_str());
    state->problems++;
}

// Stairs and pits must lead onto a square of a loaded level that is not
// a wall, with a facing the party can take.
static void check_destination(level_checker *state, int slot, int32_t x, int32_t y,
                              const char *what, int32_t level, int32_t to_x, int32_t to_y,
                              int32_t orientation) {
    const bool in_play = level >= 0 && level < MAPS_COUNT;
    if ((state->focus >= 0 && slot != state->focus && level != state->focus) ||
        (in_play && state->unread[level])) {
        return;
    }
    char text[UTIL_TEXT_SIZE];
    const map *destination = in_play ? maps_table[level] : NULL;
    if (!in_play) {
        snprintf(text, sizeof text,
                 "the destination of the %s, level %d, is not in play; expected level 0 or 1", what,
                 (int)level);
        problem(state, slot, x, y, text);
    } else if (destination == NULL) {
        // The other level of one being imported is not there to look at:
        // only what holds for every level is checked.
        if (to_x < 0 || to_y < 0) {
            snprintf(text, sizeof text,
                     "the destination of the %s, (%d, %d), lies outside level %d; expected a "
                     "column and a row from 0 on",
                     what, (int)to_x, (int)to_y, (int)level);
            problem(state, slot, x, y, text);
        }
    } else if (!map_contains(destination, to_x, to_y)) {
        snprintf(text, sizeof text,
                 "the destination of the %s, (%d, %d), lies outside level %d; expected a column "
                 "from 0 to %d and a row from 0 to %d",
                 what, (int)to_x, (int)to_y, (int)level, (int)destination->xsize - 1,
                 (int)destination->ysize - 1);
        problem(state, slot, x, y, text);
    } else if (inside_wall(destination, to_x, to_y)) {
        snprintf(text, sizeof text,
                 "the destination of the %s, (%d, %d), lies inside a wall of level %d; expected a "
                 "square the party can stand on",
                 what, (int)to_x, (int)to_y, (int)level);
        problem(state, slot, x, y, text);
    }
    if ((uint32_t)orientation > (uint32_t)CFACING_NEUTRAL &&
        (state->focus < 0 || slot == state->focus)) {
        snprintf(text, sizeof text,
                 "the arrival facing %d of the %s is no facing; expected NORTH, EAST, SOUTH, WEST "
                 "or NEUTRAL",
                 (int)orientation, what);
        problem(state, slot, x, y, text);
    }
}

// Only level 0's start is played: a game begins there, and the party
// comes to level 1 by stairs and pits alone. On level 0 a start off the
// grid or without a compass facing is a level the game's reader refuses
// (what leads into it is then not checked), one inside a wall shuts the
// party in; on level 1 each is only noted.
static void check_start(level_checker *state, int slot) {
    const map *level = maps_table[slot];
    if (state->focus >= 0 && slot != state->focus) {
        return;
    }
    const int32_t x = level->initial_x, y = level->initial_y;
    char text[UTIL_TEXT_SIZE];
    bool refused = true;
    if (!map_contains(level, x, y)) {
        snprintf(text, sizeof text,
                 "the start square lies outside the grid; expected a column from 0 to %d and a "
                 "row from 0 to %d",
                 (int)level->xsize - 1, (int)level->ysize - 1);
    } else if ((uint32_t)level->initial_facing > (uint32_t)CFACING_WEST) {
        snprintf(text, sizeof text,
                 "the start facing %d is no compass facing; expected NORTH, EAST, SOUTH or WEST",
                 (int)level->initial_facing);
    } else if (inside_wall(level, x, y)) {
        refused = false;
        snprintf(text, sizeof text,
                 "the start square lies inside a wall; expected a square the party can stand on");
    } else {
        return;
    }
    const std::string place = level_start_location(slot, state->files[slot]);
    if (slot == 0) {
        fprintf(state->out, "%s: %s\n", place.c_str(), text);
        state->problems++;
        state->unread[slot] = state->unread[slot] || refused;
    } else {
        fprintf(state->out, "%s: note: %s; no game starts on level 1, so it is never used\n",
                place.c_str(), text);
    }
}

void level_check_level(level_checker *state, int slot) {
    const map *level = maps_table[slot];
    const bool whole = state->focus < 0 || slot == state->focus;
    for (int32_t y = 0; y < level->ysize; y++) {
        for (int32_t x = 0; x < level->xsize; x++) {
            int32_t index = y * level->xsize + x;
            map_element tile = level->tiles[index];
            const void *element = level->elements[index];
            const map_element_form *form = map_form_of(tile);
            map_destination to;
            if (form == NULL || !form->has_rule) {
                if (whole) {
                    no_rule(state, slot, x, y, tile, element);
                }
            } else if (form->needs_record && element == NULL) {
                if (whole) {
                    problem(state, slot, x, y,
                            (std::string(form->what) + " without its record").c_str());
                }
            } else if (map_square_destination(tile, element, &to)) {
                check_destination(state, slot, x, y, form->what, to.level, to.x, to.y,
                                  to.orientation);
            }
        }
    }
    check_start(state, slot);
}

// Reads both levels of a pair into the slots and reports the problems of
// each, as the game's reader and the game would meet them.
void level_check_problems(level_checker *state) {
    level_reader_problems = &state->problems;
    level_reader_out = state->out;
    map_file_problem_reporter = level_report_reader_problem;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        level_reading_file = state->files[slot];
        const int before = state->problems;
        if (!level_load_any(state->files[slot], slot, state->out, &state->problems)) {
            fprintf(state->out, "%s: cannot be read as a level\n", state->files[slot]);
            // Each mistake named is one problem; a file that could not be
            // read at all, one.
            if (state->problems == before) {
                state->problems++;
            }
            state->unread[slot] = true;
        }
    }
    map_file_problem_reporter = NULL;
    level_reader_problems = NULL;
    level_reader_out = NULL;
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        if (maps_table[slot] != NULL) {
            level_check_level(state, slot);
        }
    }
}

void level_forget_pair() {
    for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
        map_delete(slot);
        level_forget_places(slot);
    }
}

int level_check_files(FILE *out, const char *file0, const char *file1) {
    level_checker state = {{file0, file1}, 0, out, {false, false}, -1};
    level_check_problems(&state);
    // Where the party gets to says nothing while a level is missing.
    if (!state.unread[0] && !state.unread[1]) {
        level_check_pair(out, state.files);
    }
    level_forget_pair();
    if (state.problems > 0) {
        fprintf(out, "%d problem%s found\n", state.problems, state.problems == 1 ? "" : "s");
    } else {
        fprintf(out, "%s, %s: no problems\n", file0, file1);
    }
    return state.problems;
}
