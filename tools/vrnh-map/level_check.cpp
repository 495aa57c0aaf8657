// What a level maker needs to know before playing a pair of levels: where
// the party can get to from the start, by the game's own movement rules,
// and which doors it can never open.
#include <cstring>

#include "level_tools.h"

namespace {

// A breadth-first walk over the loaded levels marks the squares the party can get to from a start,
// and two reports are then read off those marks. The walk asks level_square_enterable about each
// neighbour and follows stairs and pits to wherever they land, on either level. level_check_pair
// runs it once from slot 0, then lists shut doors and unreached patches for each loaded level.
// Everything works on maps_table, so the levels must be in their slots first; the maps themselves
// are only read.
struct place {
    int32_t slot;
    int32_t index;
};

} // namespace

// A door the party opens with its button, which it clicks from the square
// in front of the door.
static bool door_opens(const map_door *door) {
    const map_button *button = map_door_button(door);
    return button != NULL && button->enabled != 0;
}

// A kind without a form counts as not leading anywhere, so it is judged by the blocking test
// alone.
static bool leads(map_element kind) {
    const map_element_form *form = map_form_of(kind);
    return form != NULL && form->passage == MAP_LEADS;
}

// Leading squares are refused before the blocking test, because the party does not stay on them. A
// door that blocks still passes if its button works: the walk asks from a neighbouring square,
// which is where the button is clicked. A door without a record gets no such exception.
bool level_square_enterable(map_element kind, const void *record) {
    if (leads(kind)) {
        return false;
    }
    return !map_square_blocks(kind, record) ||
           (kind == MAP_DOOR && record != NULL && door_opens((const map_door *)record));
}

// Where stairs or a pit on a square take the party; false when the record
// is missing or the destination is on no level in play.
static bool destination_of(map_element kind, const void *record, bool follow_levels, place *to) {
    map_destination where;
    // Without follow_levels every destination is refused, even one on the same level.
    if (!map_square_destination(kind, record, &where) || !follow_levels) {
        return false;
    }
    // The level number comes from the map's own data, so its range is tested before it indexes the
    // table.
    const map *destination =
        where.level >= 0 && where.level < MAPS_COUNT ? maps_table[where.level] : NULL;
    if (!map_contains(destination, where.x, where.y)) {
        return false;
    }
    *to = place{where.level, where.y * destination->xsize + where.x};
    return true;
}

// Each square is marked when it is queued, not when it is taken out, so it enters the queue at
// most once and stairs that lead in a circle still let the walk end.
void level_reach_compute(level_reach *reach, int32_t start_slot, bool follow_levels) {
    for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
        const map *level = maps_table[slot];
        // Sizing comes before the start is tested, so the reports can index the marks even when
        // there is no start and they all stay 0. An empty slot gets an empty vector.
        reach->reached[slot].assign(level != NULL ? (size_t)level->xsize * level->ysize : 0, 0);
    }
    const map *start = maps_table[start_slot];
    if (start == NULL || !map_contains(start, start->initial_x, start->initial_y)) {
        return;
    }
    std::vector<place> queue;
    queue.push_back(place{start_slot, start->initial_y * start->xsize + start->initial_x});
    reach->reached[start_slot][(size_t)queue.back().index] = 1;
    for (size_t next = 0; next < queue.size(); next++) {
        // Taken by value and by index, since push_back below may move the queue's storage.
        const place here = queue[next];
        const map *level = maps_table[here.slot];
        // Squares are numbered row by row: on a level 10 wide, index 23 is column 3, row 2.
        int32_t x = here.index % level->xsize, y = here.index / level->xsize;
        for (const compass_step &step : compass_steps) {
            int32_t to_x = x + step.dx, to_y = y + step.dy;
            if (!map_contains(level, to_x, to_y)) {
                continue;
            }
            int32_t index = to_y * level->xsize + to_x;
            map_element kind = level->tiles[index];
            const void *record = level->elements[index];
            std::vector<uint8_t> &reached = reach->reached[here.slot];
            place to;
            if (level_square_enterable(kind, record)) {
                to = place{here.slot, index};
            } else if (leads(kind)) {
                // Stepped on, never stood on: the party lands elsewhere.
                reached[(size_t)index] = 1;
                // The mark stays even when the destination is refused, but the leading square is
                // not queued, so the walk does not go on to its neighbours from there.
                if (!destination_of(kind, record, follow_levels, &to)) {
                    continue;
                }
            } else {
                continue;
            }
            // Looked up again by to.slot, because the destination may lie on the other level than
            // the marks referred to above.
            if (reach->reached[to.slot][(size_t)to.index] == 0) {
                reach->reached[to.slot][(size_t)to.index] = 1;
                queue.push_back(to);
            }
        }
    }
}

// Counts as open what the walk could mark: squares to stand on, and leading squares that have a
// record. A leading square without one is left out of the totals.
bool level_square_open(map_element kind, const void *record) {
    return level_square_enterable(kind, record) || (leads(kind) && record != NULL);
}

static void note(FILE *out, int32_t slot, const char *file, int32_t x, int32_t y,
                 const char *text) {
    fprintf(out, "%s: note: %s\n", level_location(slot, file, x, y).c_str(), text);
}

// Doors that stay shut for good: no working button, or none the party
// can get to.
static void check_doors(FILE *out, int32_t slot, const char *file, const level_reach &reach) {
    const map *level = maps_table[slot];
    for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
        const map_door *door = (const map_door *)level->elements[index];
        // The kind is tested first, since the pointer is a door's only on a door square. A door
        // that does not block now needs no note.
        if (level->tiles[index] != MAP_DOOR || door == NULL || !map_door_blocks(door)) {
            continue;
        }
        int32_t x = index % level->xsize, y = index / level->xsize;
        bool beside = false;
        for (const compass_step &step : compass_steps) {
            int32_t to_x = x + step.dx, to_y = y + step.dy;
            // The bounds test must come first, or a door on the edge would index outside the
            // marks.
            beside = beside || (map_contains(level, to_x, to_y) &&
                                reach.reached[slot][(size_t)(to_y * level->xsize + to_x)] != 0);
        }
        const map_button *button = map_door_button(door);
        // The tests run from the most basic cause on, so a door gets one note at most; a working
        // button with a reached square beside it gives none.
        if (button == NULL) {
            note(out, slot, file, x, y, "the door is shut and has no button: it never opens");
        } else if (button->enabled == 0) {
            note(out, slot, file, x, y,
                 "the door is shut and its button is disabled: it never opens");
        } else if (!beside) {
            note(out, slot, file, x, y,
                 "the door's button cannot be reached: the party gets to no square beside the "
                 "door");
        }
    }
}

// Each patch of open squares the party cannot get to, once, by its first
// square and its size.
static void check_unreached(FILE *out, int32_t slot, const char *file, const level_reach &reach) {
    const map *level = maps_table[slot];
    const size_t squares = (size_t)level->xsize * level->ysize;
    // Squares already put in a patch, kept apart from the walk's marks so that those stay as
    // computed.
    std::vector<uint8_t> seen(squares, 0);
    size_t open = 0, reached = 0;
    std::vector<int32_t> patch;
    for (size_t index = 0; index < squares; index++) {
        if (!level_square_open(level->tiles[index], level->elements[index])) {
            continue;
        }
        open++;
        if (reach.reached[slot][index] != 0) {
            reached++;
            continue;
        }
        // Part of a patch already noted. With three joined squares, the first gives the note and
        // the other two stop here.
        if (seen[index] != 0) {
            continue;
        }
        // The scan goes row by row, so this is the patch's topmost square, and the leftmost in
        // that row. The patch grows by compass steps only: areas joined just by stairs are noted
        // separately.
        patch.assign(1, (int32_t)index);
        seen[index] = 1;
        for (size_t next = 0; next < patch.size(); next++) {
            int32_t x = patch[next] % level->xsize, y = patch[next] / level->xsize;
            for (const compass_step &step : compass_steps) {
                int32_t to_x = x + step.dx, to_y = y + step.dy;
                if (!map_contains(level, to_x, to_y)) {
                    continue;
                }
                size_t to = (size_t)to_y * level->xsize + to_x;
                if (seen[to] == 0 && reach.reached[slot][to] == 0 &&
                    level_square_open(level->tiles[to], level->elements[to])) {
                    seen[to] = 1;
                    patch.push_back((int32_t)to);
                }
            }
        }
        char text[256];
        snprintf(text, sizeof text, "%lu open square%s from here cannot be reached from the start",
                 (unsigned long)patch.size(), patch.size() == 1 ? "" : "s");
        note(out, slot, file, (int32_t)(index % level->xsize), (int32_t)(index / level->xsize),
             text);
    }
    fprintf(out, "%s: %lu of %lu open squares reached from the start\n", file,
            (unsigned long)reached, (unsigned long)open);
}

void level_check_pair(FILE *out, const char *const files[MAPS_COUNT]) {
    level_reach reach;
    // The start is that of slot 0, so squares of the other level count as reached only through
    // stairs or pits.
    level_reach_compute(&reach, 0, true);
    for (int32_t slot = 0; slot < MAPS_COUNT; slot++) {
        if (maps_table[slot] == NULL) {
            continue;
        }
        check_doors(out, slot, files[slot], reach);
        check_unreached(out, slot, files[slot], reach);
    }
}
