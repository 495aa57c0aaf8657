// The lines after a level text's grid: a line per square that has more
// than its sign says, the buttons and items under it, and the characters.
#include <cstdlib>
#include <cstring>
#include <string>

#include "level_text_reader.h"

// The values of a record line: `field=value` words, each field of the
// form at most once.
static void record_values(text_reader *r, map_element kind, unsigned char *record,
                          std::vector<const char *> *given) {
    // The line is read from left to right and the first mistake ends it; values stored before that
    // stay in the record. That does no harm, because one error is enough for level_text_read to
    // free the level and return NULL.
    text_line *line = &r->line;
    const map_element_form &form = map_element_forms[kind];
    while (!text_at_end(line)) {
        const char *start = line->at;
        const char *equals = start;
        // The name ends at '=' or at a blank, whichever comes first. For "enabled =1" the scan
        // stops at the blank, so the test below finds no '=' and refuses the word.
        while (equals < line->end && *equals != '=' && !text_is_blank(*equals)) {
            equals++;
        }
        text_span field_name{start, (size_t)(equals - start)};
        const map_field *field = form.fields;
        // List fields are passed over, as their contents come from button and item lines. Without
        // a match, the loop stops on the MAP_FIELD_END entry, which the next test looks for.
        for (; field->kind != MAP_FIELD_END; field++) {
            if (field->kind == MAP_FIELD_VALUE && text_word_is(field_name, field->name)) {
                break;
            }
        }
        // The end is tested before *equals is read: on the last line of a text, line->end can be
        // the end of the whole buffer, with no byte there to look at.
        if (field->kind == MAP_FIELD_END || equals == line->end || *equals != '=') {
            std::string expected;
            for (const map_field *f = form.fields; f->kind != MAP_FIELD_END; f++) {
                if (f->kind == MAP_FIELD_VALUE) {
                    expected += std::string(expected.empty() ? "" : ", ") + f->name + "=";
                }
            }
            text_span word = text_next_word(line);
            text_error_at(r, start,
                          text_quoted(word) + " is no field of a " + form.name +
                              " record; expected " + expected);
            return;
        }
        // Comparing pointers is enough here, since each name in the list was taken from this same
        // form table.
        for (const char *earlier : *given) {
            if (earlier == field->name) {
                text_error_at(r, start, std::string("a second ") + field->name + "= on this line");
                return;
            }
        }
        line->at = equals + 1;
        text_span value = text_next_word(line);
        uint32_t bits;
        if (value.length == 0) {
            text_error_at(r, value.at, std::string("expected a value after ") + field->name + "=");
            return;
        }
        if (!text_parse_field_value(r, field->name, value, &bits)) {
            return;
        }
        // The value arrives as 32 raw bits, so one copy serves signed, unsigned and enum fields
        // alike. The record is plain bytes here, and the offset from the form says where the field
        // lies.
        memcpy(record + field->offset, &bits, sizeof bits);
        given->push_back(field->name);
    }
}

// Compares the letters, not the pointers as record_values does, because callers ask with names of
// their own that are not taken from the form table.
static bool was_given(const std::vector<const char *> &given, const char *name) {
    for (const char *field : given) {
        if (strcmp(field, name) == 0) {
            return true;
        }
    }
    return false;
}

// A kind without a value field of this name is left as it is, so new_record can set values without
// first asking whether the kind has them.
static void set_value(unsigned char *record, map_element kind, const char *name, int32_t value) {
    for (const map_field *field = map_element_forms[kind].fields; field->kind != MAP_FIELD_END;
         field++) {
        if (field->kind == MAP_FIELD_VALUE && strcmp(field->name, name) == 0) {
            memcpy(record + field->offset, &value, sizeof value);
        }
    }
}

// A new record of `kind`, every list empty, every value 0 but those the
// kind or the square's sign gives unless the line says otherwise.
static unsigned char *new_record(map_element kind, char sign) {
    const map_element_form &form = map_element_forms[kind];
    unsigned char *record = (unsigned char *)calloc(1, form.size);
    if (record == NULL) {
        fatalf("vrnh-map", "cannot allocate buffer for map element's '%s'", form.name);
    }
    // Each list field needs a real list from the start: record_list hands out the address of the
    // slot, and button_line and item_line push into the list without testing it for NULL.
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind != MAP_FIELD_VALUE) {
            p_list empty = text_new_list();
            memcpy(record + field->offset, &empty, sizeof empty);
        }
    }
    // A button works and shows; a magical wall blocks and shows; the
    // narrower signs say the rest.
    if (kind == MAP_BUTTON || kind == MAP_MAGICAL_WALL) {
        // These defaults must come before the ones from the sign below, which narrow them: a
        // magical wall under 'B' gets visible=1 here and visible=0 a few lines on.
        set_value(record, kind, "enabled", 1);
        set_value(record, kind, "visible", 1);
    }
    if (sign == 'B') {
        set_value(record, kind, "visible", 0);
    } else if (sign == 'F') {
        set_value(record, kind, "enabled", 0);
    } else if (sign == '|') {
        set_value(record, kind, "orientation", CFACING_EAST);
    }
    return record;
}

// What a square's sign says of its record, checked once the line is read.
static void check_sign_rule(text_reader *r, const char *at, char sign, const void *record) {
    // level_sign_of works out the sign that the finished record calls for. If it is the one in the
    // grid, the two agree; the sign gave starting values in new_record, but the line may have
    // overwritten them.
    const level_sign *row = level_sign_row(sign);
    if (row == NULL || row->rule == SIGN_ANY || level_sign_of(row->kind, record) == sign) {
        return;
    }
    // Indexed by row->rule, so the order of these texts has to follow the values of the rules.
    // SIGN_ANY has already returned above and needs no text.
    static const char *const expected[] = {
        "",
        "orientation=NORTH or orientation=SOUTH",
        "orientation=EAST or orientation=WEST",
        "enabled other than 0 and visible=0",
        "enabled=0 and visible other than 0",
    };
    text_error_at(r, at,
                  std::string("'") + sign + "' is a " + row->meaning +
                      ", but its record says otherwise; expected " + expected[row->rule] +
                      ", or the sign " + level_sign_of(row->kind, record) +
                      " for what the record says");
}

// The game's reader refuses a door that could never come to rest.
static void check_door_values(text_reader *r, const char *at, const map_door *door) {
    // A stage may be written as a number, so it can be out of range. The cast turns a negative one
    // into a huge one (-1 becomes 4294967295), and a single comparison then covers both ends.
    if ((uint32_t)door->stage > (uint32_t)DOOR_BROKEN) {
        text_error_at(r, at,
                      "stage " + text_number(door->stage) +
                          " is no door stage; expected CLOSED, NEARLY_CLOSED, HALF_CLOSED, "
                          "NEARLY_OPENED, OPENED or BROKEN");
    }
    if ((uint32_t)door->motion > (uint32_t)DMOTION_CLOSING) {
        text_error_at(r, at,
                      "motion " + text_number(door->motion) +
                          " is no door motion; expected NONE, OPENING or CLOSING");
    }
}

// Takes a square's line in stages: the coordinates, the bounds, a repeated square, then the word
// that makes it a tile, none or record line. Each stage relies on the ones before it. A record
// line alone leaves r->record set, for the button and item lines that follow.
static void square_line(text_reader *r) {
    text_line *line = &r->line;
    p_map level = r->level;
    const char *open = line->at;
    // Both are set before anything is checked, so that each early return below leaves the lines
    // under this one to be passed over in silence, and none of them can land in the record of an
    // earlier square.
    r->record = NULL;
    r->skip_under = true;
    // "(X, Y)"
    line->at++;
    // The ')' is looked for from the comma on, so "(3)" and "(3) 4, 5" are both refused as no
    // square.
    const char *comma = (const char *)memchr(line->at, ',', (size_t)(line->end - line->at));
    const char *close =
        comma != NULL ? (const char *)memchr(comma, ')', (size_t)(line->end - comma)) : NULL;
    if (comma == NULL || close == NULL) {
        text_error_at(r, open, "expected a square as (X, Y)");
        return;
    }
    // A copy of the line that ends at the comma, since text_next_word stops only at a blank or the
    // line's end. In "(3, 4)" the first word would otherwise be "3," and the second "4)"; cut this
    // way they are "3" and "4".
    text_line inside = {line->begin, comma, line->at, line->number};
    text_span xs = text_next_word(&inside);
    inside = {line->begin, close, comma + 1, line->number};
    text_span ys = text_next_word(&inside);
    int32_t x, y;
    if (!text_parse_int32(r, xs, "the column of the square", &x) ||
        !text_parse_int32(r, ys, "the row of the square", &y)) {
        return;
    }
    line->at = close + 1;
    // This has to come before the index is computed, as signs, square_lines, unsure, tiles and
    // elements are all read or written at that index unchecked. Squares are counted row by row: in
    // a grid 5 wide, (2, 3) is 3 * 5 + 2 = 17.
    if (!map_contains(level, x, y)) {
        text_error_at(r, open,
                      text_square(x, y) + " lies outside the grid; expected a column from 0 to " +
                          text_number(level->xsize - 1) + " and a row from 0 to " +
                          text_number(level->ysize - 1));
        return;
    }
    size_t index = (size_t)y * (size_t)level->xsize + (size_t)x;
    char sign = r->signs[index];
    if (r->square_lines[index] != 0) {
        text_error_at(r, open,
                      "a second line for " + text_square(x, y) + "; the first is line " +
                          text_number(r->square_lines[index]));
        return;
    }
    // Noted before the rest of the line is judged, so a refused line still counts as the square's
    // line. check_squares then does not also report a missing record, and a later line for the
    // same square is told where the first one is.
    r->square_lines[index] = line->number;
    if (r->unsure[index]) {
        // What the square is was not written right: its record is read
        // once the grid says.
        return;
    }
    // From here the square is accepted, but r->record is still NULL. A button or item line under a
    // tile or none line is therefore reported as being out of place, not skipped.
    r->skip_under = false;
    text_span what = text_next_word(line);
    const level_sign *row = level_sign_row(sign);
    if (text_word_is(what, "tile")) {
        text_span value = text_next_word(line);
        int32_t kind;
        if (sign != LEVEL_OTHER_SIGN) {
            text_error_at(r, what.at,
                          std::string("a tile line is for a '") + LEVEL_OTHER_SIGN +
                              "' square, and " + text_square(x, y) + " is '" + sign + "'");
        } else if (text_parse_int32(r, value, "the tile kind", &kind)) {
            // A kind below MAP_ELEMENT_COUNT has a sign of its own and must be written with it.
            // The cast sends negative kinds to the other branch: tile 3 is refused, while tile -1
            // is kept and replaces the wall that grid_finish put there.
            if ((uint32_t)kind < MAP_ELEMENT_COUNT) {
                text_error_at(r, value.at,
                              "tile " + text_number(kind) + " is a " +
                                  level_sign_row(level_sign_of((map_element)kind, NULL))->meaning +
                                  "; expected its sign in the grid, or a kind other than 0 to 8");
            } else {
                level->tiles[index] = (map_element)kind;
            }
        }
    } else if (text_word_is(what, "none")) {
        if (row == NULL || !map_element_forms[row->kind].needs_record) {
            text_error_at(r, what.at,
                          std::string("'") + sign +
                              "' needs no none line: without a line its square has no record");
        } else {
            // The square's slot in level->elements stays NULL, as grid_finish allocated it.
            r->said_none[index] = 1;
        }
    } else if (row == NULL) {
        // Unknown signs were marked unsure and have returned above, so a square without a sign row
        // can only hold LEVEL_OTHER_SIGN here.
        text_error_at(r, what.at,
                      text_square(x, y) + " is '" + LEVEL_OTHER_SIGN +
                          "', which holds no record; expected a tile line");
        r->skip_under = true;
        return;
    } else {
        const map_element_form &form = map_element_forms[row->kind];
        // The sign fixes the kind, and the word has to confirm it. Whether the word names some
        // other kind changes the wording of the message, not the outcome.
        if (!text_word_is(what, form.name)) {
            bool known = false;
            for (const map_element_form &other : map_element_forms) {
                known = known || text_word_is(what, other.name);
            }
            text_error_at(r, what.at,
                          std::string(known ? "a " : "") + text_quoted(what) +
                              (known ? " record on " : " is no record kind; at ") +
                              text_square(x, y) + ", which is '" + sign + "' (" + row->meaning +
                              "); expected " + form.name + ", none or tile");
            r->skip_under = true;
            return;
        }
        unsigned char *record = new_record(row->kind, sign);
        // The level owns the record from here on, before its values are read, so level_free can
        // reach it even if the rest of the line is wrong.
        level->elements[index] = record;
        std::vector<const char *> given;
        const char *values_at = line->at;
        record_values(r, row->kind, record, &given);
        const char *needed[] = {"x", "y", "level"};
        // A destination left out cannot be told from the record, where a missing x looks the same
        // as x=0, so the names given on the line are checked instead. One message covers them all,
        // hence the break.
        if (row->kind == MAP_STAIRS || row->kind == MAP_PIT || row->kind == MAP_TELEPORTATION) {
            for (const char *name : needed) {
                if (!was_given(given, name)) {
                    text_error_at(r, what.at,
                                  std::string("the ") + form.name + " record at " +
                                      text_square(x, y) + " has no " + name +
                                      "=; expected x=, y= and level= for its destination");
                    break;
                }
            }
        }
        check_sign_rule(r, values_at, sign, record);
        if (row->kind == MAP_DOOR) {
            // This follows record_values because it judges the final values, whether they were
            // written by name or by number.
            check_door_values(r, open, (const map_door *)record);
        }
        // Set once the record is in the level. The kind goes with it because the record is an
        // untyped pointer, and record_list needs the right form to find its lists.
        r->record = record;
        r->record_kind = row->kind;
        r->record_line = line->number;
        return;
    }
    // Tile and none lines end here. A record line has returned already, since record_values either
    // reads up to the end of the line or reports what stopped it.
    if (!text_at_end(line)) {
        text_span extra = text_next_word(line);
        text_error_at(r, extra.at, "unexpected " + text_quoted(extra) + " at the end of the line");
    }
}

// The list field named `name` of the current record, of `kind`.
static p_list *record_list(text_reader *r, map_field_kind kind, text_span name) {
    // The result points into the record itself, so r->record must be set before the call. A
    // buttons list is found by its kind alone, because a button line names no list; an items list
    // must also match by name.
    const map_element_form &form = map_element_forms[r->record_kind];
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind == kind && (kind == MAP_FIELD_BUTTONS || text_word_is(name, field->name))) {
            return (p_list *)((unsigned char *)r->record + field->offset);
        }
    }
    return NULL;
}

// Serves the error message of item_line, which takes an empty result to mean that the kind has no
// item lists.
static std::string item_lists_of(map_element kind) {
    std::string names;
    for (const map_field *field = map_element_forms[kind].fields; field->kind != MAP_FIELD_END;
         field++) {
        if (field->kind == MAP_FIELD_ITEMS) {
            names += std::string(names.empty() ? "" : ", ") + field->name;
        }
    }
    return names;
}

// The values of an item or character line: UID=, type=, name= and, for
// an item, weight=.
static bool thing_values(text_reader *r, bool item, uint32_t *uid, int32_t *type, std::string *name,
                         int32_t *weight) {
    // The caller sets the defaults, and a field that is left out keeps them: 0 for the numbers, an
    // empty name. The first mistake returns false, and both callers then build nothing from the
    // line.
    text_line *line = &r->line;
    std::vector<std::string> given;
    while (!text_at_end(line)) {
        const char *start = line->at;
        const char *equals = start;
        while (equals < line->end && *equals != '=' && !text_is_blank(*equals)) {
            equals++;
        }
        std::string field(start, (size_t)(equals - start));
        bool known =
            field == "UID" || field == "type" || field == "name" || (item && field == "weight");
        if (!known || equals == line->end) {
            text_span word = text_next_word(line);
            text_error_at(r, start,
                          text_quoted(word) + " is no field of " +
                              (item ? "an item" : "a character") +
                              "; expected UID=, type=, name=" + (item ? ", weight=" : ""));
            return false;
        }
        for (const std::string &earlier : given) {
            if (earlier == field) {
                text_error_at(r, start, "a second " + field + "= on this line");
                return false;
            }
        }
        given.push_back(field);
        line->at = equals + 1;
        // A name may hold blanks, so it cannot go through text_next_word, which would cut
        // name="old key" after old. The quotes mark its end instead.
        if (field == "name") {
            if (!text_parse_quoted(r, name)) {
                return false;
            }
            // Without this, name="key"type=1 would pass as two fields run together, as the next
            // round would start right at type.
            if (line->at < line->end && !text_is_blank(*line->at)) {
                text_error_at(r, line->at, "expected a blank after the closing '\"'");
                return false;
            }
            continue;
        }
        text_span value = text_next_word(line);
        uint32_t bits;
        if (value.length == 0) {
            text_error_at(r, value.at, "expected a value after " + field + "=");
            return false;
        }
        if (!text_parse_field_value(r, field.c_str(), value, &bits)) {
            return false;
        }
        // Name has gone back to the top of the loop and unknown fields were refused, so the last
        // branch is weight, which is accepted for items alone.
        if (field == "UID") {
            *uid = bits;
        } else if (field == "type") {
            *type = (int32_t)bits;
        } else {
            *weight = (int32_t)bits;
        }
    }
    return true;
}

static void button_line(text_reader *r, text_span keyword) {
    // The square line above was refused or not read. Its mistake is already reported, so this line
    // adds nothing.
    if (r->skip_under) {
        return;
    }
    // NULL stands for two cases that get the same message: no current record, or a record of a
    // kind without a buttons list.
    p_list *buttons = r->record != NULL ? record_list(r, MAP_FIELD_BUTTONS, keyword) : NULL;
    if (buttons == NULL) {
        text_error_at(r, keyword.at,
                      "a button line belongs under a wall or door record; expected it right after "
                      "one");
        return;
    }
    // No sign in the grid speaks for a button in a list. The 0 matches none of the narrower signs,
    // so the button starts enabled and visible, and the line may change that.
    unsigned char *button = new_record(MAP_BUTTON, 0);
    // Pushed before its values are read, so the list holds the button even when record_values
    // stops at a mistake, and it goes when the level is freed.
    list_push(*buttons, button);
    std::vector<const char *> given;
    record_values(r, MAP_BUTTON, button, &given);
}

static void item_line(text_reader *r, text_span keyword) {
    text_line *line = &r->line;
    text_span list_name = text_next_word(line);
    if (r->skip_under) {
        return;
    }
    if (r->record == NULL) {
        text_error_at(r, keyword.at,
                      "an item line belongs under a record; expected it right after one");
        return;
    }
    // r->record was tested just above, as record_list adds a field's offset to it without looking.
    p_list *items = record_list(r, MAP_FIELD_ITEMS, list_name);
    if (items == NULL) {
        std::string lists = item_lists_of(r->record_kind);
        text_error_at(r, list_name.at,
                      text_quoted(list_name) + " is no item list of a " +
                          map_element_forms[r->record_kind].name + " record; expected " +
                          (lists.empty() ? std::string("no item line: it has none") : lists));
        return;
    }
    uint32_t uid = 0;
    int32_t type = 0, weight = 0;
    std::string name;
    // Unlike a button, the item is allocated after its whole line has been read, so a mistake
    // leaves nothing to release.
    if (!thing_values(r, true, &uid, &type, &name, &weight)) {
        return;
    }
    p_map_item item = (p_map_item)calloc(1, sizeof(map_item));
    if (item == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for an item structure");
    }
    item->UID = uid;
    item->type = (gfx_item)type;
    // The copy is on the heap because the level outlives the local string. An item without name=
    // gets an empty text, not NULL.
    item->name = text_heap_copy(name);
    item->weight = weight;
    list_push(*items, item);
}

static void character_line(text_reader *r) {
    uint32_t uid = 0;
    int32_t type = 0, unused = 0;
    std::string name;
    // A character ends the square before it. With no record and skip_under off, a button or item
    // line that comes next is reported, neither added to that square nor silently dropped.
    r->record = NULL;
    r->skip_under = false;
    if (!thing_values(r, false, &uid, &type, &name, &unused)) {
        return;
    }
    p_map_character character = (p_map_character)calloc(1, sizeof(map_character));
    if (character == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for a character structure");
    }
    character->UID = uid;
    character->type = (gfx_item)type;
    character->name = text_heap_copy(name);
    // The list was made by level_text_read before the first line, so it exists even for the first
    // character.
    list_push(r->level->characters, character);
}

// Asked while the grid is still open, to notice a missing end line. The line is passed by value,
// so the caller's cursor stays put. What is accepted here goes on to text_records_line, so the two
// must agree on the keywords and on which of them are indented.
bool text_is_records_line(text_line line) {
    text_skip_blanks(&line);
    bool indented = line.at != line.begin;
    if (line.at < line.end && *line.at == '(') {
        return true;
    }
    text_span keyword = text_next_word(&line);
    return (!indented && text_word_is(keyword, "character")) ||
           (indented && (text_word_is(keyword, "button") || text_word_is(keyword, "item")));
}

void text_records_line(text_reader *r) {
    text_line *line = &r->line;
    text_skip_blanks(line);
    bool indented = line->at != line->begin;
    // There is a character to read here, because level_text_read passes over blank lines and
    // comments before it calls this.
    if (*line->at == '(') {
        square_line(r);
        return;
    }
    text_span keyword = text_next_word(line);
    if (indented && text_word_is(keyword, "button")) {
        button_line(r, keyword);
    } else if (indented && text_word_is(keyword, "item")) {
        item_line(r, keyword);
    } else if (!indented && text_word_is(keyword, "character")) {
        character_line(r);
    } else {
        // The current record and skip_under are left alone, so a stray line between a record and
        // its buttons does not cut them off from it.
        text_error_at(r, keyword.at,
                      text_quoted(keyword) +
                          " does not begin a line here; expected (X, Y), character, or an indented "
                          "button or item line under a record");
    }
}
