// The text form of a level: the signs of the grid, the names of values,
// and the writer. The reader (level_text_read.cpp) takes everything the
// writer writes, so a level goes through its text and back unchanged.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "level_tools.h"

// ------------------------------------------------------------ the signs

const level_sign level_signs[] = {
    {'.', MAP_GROUND, SIGN_ANY, "floor"},
    {'#', MAP_WALL, SIGN_ANY, "wall"},
    {'M', MAP_MAGICAL_WALL, SIGN_ANY, "magical wall"},
    {'B', MAP_MAGICAL_WALL, SIGN_BLOCKS_UNSEEN, "magical wall that blocks unseen"},
    {'F', MAP_MAGICAL_WALL, SIGN_SEEN_PASSABLE, "magical wall that lets the party through"},
    {'-', MAP_DOOR, SIGN_AXIS_NS, "door seen facing north or south"},
    {'|', MAP_DOOR, SIGN_AXIS_EW, "door seen facing east or west"},
    {'D', MAP_DOOR, SIGN_ANY, "door"},
    {'S', MAP_STAIRS, SIGN_ANY, "stairs"},
    {'T', MAP_TRAP, SIGN_ANY, "trap"},
    {'P', MAP_PIT, SIGN_ANY, "pit"},
    {'*', MAP_TELEPORTATION, SIGN_ANY, "teleporter"},
    {'o', MAP_BUTTON, SIGN_ANY, "button"},
    {0, MAP_GROUND, SIGN_ANY, NULL},
};
// Only the number of kinds is compared here, not the rows of the table. A new kind needs its own
// SIGN_ANY row above as well as a new number here, or its squares are drawn as LEVEL_OTHER_SIGN.
static_assert(MAP_ELEMENT_COUNT == 9, "every kind has a sign");

const level_sign *level_sign_row(char sign) {
    // The row with sign 0 ends the walk before it is compared, so a zero character finds nothing.
    // LEVEL_OTHER_SIGN has no row either, and level_text_write counts on getting NULL for it.
    for (const level_sign *row = level_signs; row->sign != 0; row++) {
        if (row->sign == sign) {
            return row;
        }
    }
    return NULL;
}

// Whether the record of a square fits what its sign says of it.
static bool sign_fits(const level_sign &row, const void *record) {
    // The rule alone decides which type the record is cast to. The caller must therefore have
    // matched the row's kind with the square's kind first, and must not pass NULL with a narrower
    // rule.
    switch (row.rule) {
    case SIGN_AXIS_NS: {
        character_facing axis = ((const map_door *)record)->orientation;
        return axis == CFACING_NORTH || axis == CFACING_SOUTH;
    }
    case SIGN_AXIS_EW: {
        character_facing axis = ((const map_door *)record)->orientation;
        return axis == CFACING_EAST || axis == CFACING_WEST;
    }
    case SIGN_BLOCKS_UNSEEN: {
        const map_wall *wall = (const map_wall *)record;
        // The two flags must differ for a narrower sign: enabled 1 with visible 0 gives 'B',
        // enabled 0 with visible 1 gives 'F'. With both set or both clear, neither rule fits and
        // the wall stays 'M'.
        return wall->enabled != 0 && wall->visible == 0;
    }
    case SIGN_SEEN_PASSABLE: {
        const map_wall *wall = (const map_wall *)record;
        return wall->enabled == 0 && wall->visible != 0;
    }
    default:
        return true;
    }
}

char level_sign_of(map_element kind, const void *record) {
    // The narrower sign when the record fits it, so that the grid shows
    // what the square does.
    const level_sign *plain = NULL;
    for (const level_sign *row = level_signs; row->sign != 0; row++) {
        if (row->kind != kind) {
            continue;
        }
        if (row->rule == SIGN_ANY) {
            // The plain row is held back until the walk ends, so a narrower sign wins wherever it
            // stands in the table. A door whose orientation is CFACING_NORTH gives '-', a door
            // without a record gives 'D'.
            plain = row;
        } else if (record != NULL && sign_fits(*row, record)) {
            return row->sign;
        }
    }
    return plain != NULL ? plain->sign : LEVEL_OTHER_SIGN;
}

// ------------------------------------------------------ names of values

// Indexed by gfx_item value; the look of a record, without "ITEM_".
static const char *const item_names[] = {
    "NONE",
    "BACKGROUND",
    "LEFT_WALL_0",
    "RIGHT_WALL_0",
    "LEFT_WALL_1",
    "FRONT_WALL_1",
    "RIGHT_WALL_1",
    "LEFT_WALL_2",
    "FRONT_WALL_2",
    "RIGHT_WALL_2",
    "LEFT_WALL_3",
    "FRONT_WALL_3",
    "RIGHT_WALL_3",
    "DOORWAY_1",
    "LEFT_DOORWAY_2",
    "RIGHT_DOORWAY_2",
    "LEFT_DOORWAY_3",
    "RIGHT_DOORWAY_3",
    "WOODEN_DOOR",
    "IRON_DOOR",
    "STONE_WALL",
    "INVISIBLE_WALL",
    "BLUE_TELEPORTATION",
    "STAIRS_UP",
    "STAIRS_DOWN",
    "TRAP_1",
    "TRAP_2",
    "PIT_0",
    "PIT_1",
    "PIT_2",
    "BUTTON_0",
};
static_assert(sizeof item_names / sizeof item_names[0] == ITEM_BUTTON_0 + 1,
              "one name per drawable piece");

// Indexed by door_stage and door_motion.
static const char *const stage_names[] = {"CLOSED",        "NEARLY_CLOSED", "HALF_CLOSED",
                                          "NEARLY_OPENED", "OPENED",        "BROKEN"};
static_assert(sizeof stage_names / sizeof stage_names[0] == DOOR_BROKEN + 1, "one per stage");
static const char *const motion_names[] = {"NONE", "OPENING", "CLOSING"};
static_assert(sizeof motion_names / sizeof motion_names[0] == DMOTION_CLOSING + 1,
              "one per motion");

// The compass facings are the game's own names; stairs and pits also
// take the neutral one.
static const char *const NEUTRAL_NAME = "NEUTRAL";

static const char *name_in(const char *const names[], int32_t count, int32_t value) {
    // Values come straight from records and may be anything, so both ends are tested before
    // indexing. NULL sends the caller back to writing the number.
    return value >= 0 && value < count ? names[value] : NULL;
}

// The field's name picks the table, so the same number reads differently by field: 1 is
// NEARLY_CLOSED as a "stage" but OPENING as a "motion". A field not listed here has no names at
// all.
const char *level_value_name(const char *field, int32_t value) {
    if (strcmp(field, "type") == 0 || strcmp(field, "decoration") == 0) {
        return name_in(item_names, ITEM_BUTTON_0 + 1, value);
    }
    if (strcmp(field, "orientation") == 0 || strcmp(field, "facing") == 0) {
        if (value == CFACING_NEUTRAL) {
            return NEUTRAL_NAME;
        }
        // Neutral is answered above, so directions_table is indexed only from CFACING_NORTH to
        // CFACING_WEST.
        return value >= CFACING_NORTH && value <= CFACING_WEST ? directions_table[value] : NULL;
    }
    if (strcmp(field, "stage") == 0) {
        return name_in(stage_names, DOOR_BROKEN + 1, value);
    }
    if (strcmp(field, "motion") == 0) {
        return name_in(motion_names, DMOTION_CLOSING + 1, value);
    }
    return NULL;
}

static bool same_name(const char *name, const char *text, size_t length) {
    // The text is a piece of a longer line and need not end with a zero, so its length is settled
    // before any character is compared. This also keeps a mere beginning of a name from matching.
    if (strlen(name) != length) {
        return false;
    }
    for (size_t i = 0; i < length; i++) {
        // Only the text is raised to capitals, so a name in the tables can match only if it is in
        // capitals itself. The cast keeps bytes above 0x7F from reaching toupper as negative
        // numbers, which it does not allow.
        if (toupper((unsigned char)text[i]) != name[i]) {
            return false;
        }
    }
    return true;
}

// Searches by asking level_value_name for each candidate, so both directions share the same
// tables. For "stage" and "opened", candidates 0 to 3 fail and 4 is stored; past a shorter table's
// end the candidates give NULL and are passed over. When nothing matches, *value is left
// untouched.
bool level_value_of_name(const char *field, const char *name, size_t length, int32_t *value) {
    // Every value that has a name lies between 0 and the largest table.
    for (int32_t candidate = 0; candidate <= ITEM_BUTTON_0; candidate++) {
        const char *known = level_value_name(field, candidate);
        if (known != NULL && same_name(known, name, length)) {
            *value = candidate;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ the writer

// A text between double quotes; a quote, a backslash and any byte that is
// not printable ASCII as an escape, so that the line stays one line.
static void write_quoted(FILE *out, const char *text) {
    fputc('"', out);
    // A NULL text is written as an empty pair of quotes, the same as an empty one. Reading the
    // bytes as unsigned keeps 0xE9 as \xE9; as a negative char it would print with eight digits.
    for (const unsigned char *p = (const unsigned char *)(text != NULL ? text : ""); *p != 0; p++) {
        if (*p == '"' || *p == '\\') {
            fputc('\\', out);
            fputc(*p, out);
        } else if (*p < 0x20 || *p >= 0x7F) {
            fprintf(out, "\\x%02X", (unsigned)*p);
        } else {
            fputc(*p, out);
        }
    }
    fputc('"', out);
}

static void write_value(FILE *out, const char *field, uint32_t bits) {
    // A UID is written unsigned and every other number signed: all bits set is 4294967295 as a
    // UID, but -1 in a field without a name for it.
    if (strcmp(field, "UID") == 0) {
        fprintf(out, " %s=%lu", field, (unsigned long)bits);
        return;
    }
    const char *name = level_value_name(field, (int32_t)bits);
    if (name != NULL) {
        fprintf(out, " %s=%s", field, name);
    } else {
        fprintf(out, " %s=%ld", field, (long)(int32_t)bits);
    }
}

static void write_item(FILE *out, const char *indent, const char *list_name, const map_item *item) {
    fprintf(out, "%sitem %s", indent, list_name);
    write_value(out, "UID", item->UID);
    write_value(out, "type", (uint32_t)item->type);
    fputs(" name=", out);
    write_quoted(out, item->name);
    write_value(out, "weight", (uint32_t)item->weight);
    fputc('\n', out);
}

// The values of a record of `kind` on its line, then its buttons and
// items, one line each, indented under it.
static void write_record_body(FILE *out, map_element kind, const void *record, const char *indent) {
    // The kind indexes the table directly, so it must be below MAP_ELEMENT_COUNT, and the record
    // must not be NULL. level_text_write sorts out both cases before calling.
    const map_element_form &form = map_element_forms[kind];
    const unsigned char *bytes = (const unsigned char *)record;
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind == MAP_FIELD_VALUE) {
            uint32_t bits;
            // Four bytes are copied whatever the field's declared type, so a field marked
            // MAP_FIELD_VALUE has to be four bytes wide. The copy avoids reading the record
            // through a pointer of the wrong type.
            memcpy(&bits, bytes + field->offset, sizeof bits);
            write_value(out, field->name, bits);
        }
    }
    fputc('\n', out);
    // The lists wait for a second pass because each entry takes a line of its own. Written in one
    // pass, a value placed after a list in the form would land below the record's line.
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind == MAP_FIELD_VALUE) {
            continue;
        }
        const list *entries;
        memcpy(&entries, bytes + field->offset, sizeof entries);
        for (const cell *c = entries != NULL ? entries->head : NULL; c != NULL; c = c->next) {
            if (c->content == NULL) {
                continue;
            }
            if (field->kind == MAP_FIELD_BUTTONS) {
                fprintf(out, "%sbutton", indent);
                // A button is itself a record, so its values go through this same function, which
                // also ends its line. The indent is passed on unchanged.
                write_record_body(out, MAP_BUTTON, c->content, indent);
            } else {
                write_item(out, indent, field->name, (const map_item *)c->content);
            }
        }
    }
}

// The column ruler above the grid: the tens (when there are any), then
// the units, each under its square.
static void write_ruler(FILE *out, int32_t xsize) {
    std::string line;
    // Ten columns end at 9 and need no tens. With 12 columns this line has blanks over 0 to 9 and
    // then "11", above the units "012345678901". The semicolon and three blanks are as wide as the
    // four blanks before each grid row.
    if (xsize > 10) {
        line = ";   ";
        for (int32_t x = 0; x < xsize; x++) {
            line += x >= 10 ? (char)('0' + x / 10 % 10) : ' ';
        }
        fprintf(out, "%s\n", line.c_str());
    }
    line = ";   ";
    for (int32_t x = 0; x < xsize; x++) {
        line += (char)('0' + x % 10);
    }
    fprintf(out, "%s\n", line.c_str());
}

bool level_text_write(FILE *out, const map *level) {
    fputs("; a level of the game: docs/levels.md tells the form\n", out);
    fputs("name ", out);
    write_quoted(out, level->name);
    fprintf(out, "\nlevel %ld\n", (long)level->level);
    fprintf(out, "start %ld %ld", (long)level->initial_x, (long)level->initial_y);
    const char *facing_name = level_value_name("facing", level->initial_facing);
    if (facing_name != NULL) {
        fprintf(out, " %s\n", facing_name);
    } else {
        fprintf(out, " %ld\n", (long)(int32_t)level->initial_facing);
    }

    fputs("\ngrid\n", out);
    write_ruler(out, level->xsize);
    std::string row;
    for (int32_t y = 0; y < level->ysize; y++) {
        row.assign("    ");
        for (int32_t x = 0; x < level->xsize; x++) {
            // Squares are stored row by row. The records below undo this with % and /: at a width
            // of 10, index 23 is (3, 2).
            int32_t index = y * level->xsize + x;
            row += level_sign_of(level->tiles[index], level->elements[index]);
        }
        fprintf(out, "%s  %ld\n", row.c_str(), (long)y);
    }
    fputs("end\n", out);

    bool first = true;
    for (int32_t index = 0; index < level->xsize * level->ysize; index++) {
        map_element kind = level->tiles[index];
        const void *record = level->elements[index];
        // Going by way of the sign keeps a kind outside the table from indexing map_element_forms:
        // its sign has no row, so the test below stops at NULL.
        const level_sign *row_of_sign = level_sign_row(level_sign_of(kind, record));
        bool needs = row_of_sign != NULL && map_element_forms[row_of_sign->kind].needs_record;
        // The cast turns a negative kind into a very large number, so one comparison catches
        // values below zero as well as those too high.
        bool other = (uint32_t)kind >= MAP_ELEMENT_COUNT;
        // A square is left out only when its sign in the grid says everything. A missing record
        // that the kind needs is spelled out as "none", so the gap shows in the text.
        if (record == NULL && !needs && !other) {
            continue;
        }
        if (first) {
            fputc('\n', out);
            first = false;
        }
        fprintf(out, "(%ld, %ld)", (long)(index % level->xsize), (long)(index / level->xsize));
        if (other) {
            // The reader keeps no record on a square of such a kind.
            fprintf(out, " tile %ld\n", (long)(int32_t)kind);
        } else if (record == NULL) {
            fputs(" none\n", out);
        } else {
            fprintf(out, " %s", map_element_forms[kind].name);
            write_record_body(out, kind, record, "    ");
        }
    }

    const list *characters = level->characters;
    if (characters != NULL && characters->head != NULL) {
        fputc('\n', out);
    }
    for (const cell *c = characters != NULL ? characters->head : NULL; c != NULL; c = c->next) {
        const map_character *character = (const map_character *)c->content;
        if (character == NULL) {
            continue;
        }
        fputs("character", out);
        write_value(out, "UID", character->UID);
        write_value(out, "type", (uint32_t)character->type);
        fputs(" name=", out);
        write_quoted(out, character->name);
        fputc('\n', out);
    }
    // Write errors are not looked at along the way, since the stream remembers them. The flush
    // comes first because a full disk may show only when the buffered bytes go out. The stream
    // stays open for the caller.
    return fflush(out) == 0 && !ferror(out);
}

std::string level_text_of(const map *level) {
    char *buffer = NULL;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    if (out == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for a level text");
    }
    level_text_write(out, level);
    // The buffer and size are settled only once the stream is flushed or closed, so the close must
    // come before the copy. The buffer then belongs to this function, which frees it after
    // copying.
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}
