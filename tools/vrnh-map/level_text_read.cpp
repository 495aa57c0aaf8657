// The reader of level texts: every line checked against the form of
// docs/levels.md, each mistake reported with its line and column and what
// was expected, and a level built only from a text without any. What it
// builds is what map_load builds from the same level's file: every record
// and list on the heap, null lists as empty ones.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "level_tools.h"

namespace {

// The most errors kept: past them a text is more wrong than worth telling.
constexpr size_t MOST_ERRORS = 100;

struct span {
    const char *at;
    size_t length;
};

// A line of the text with a cursor; columns count bytes from 1.
struct line_cursor {
    const char *begin, *end, *at;
    int number;
};

struct reader {
    std::vector<level_text_error> *errors;
    line_cursor line;
    p_map level;
    // Lines of the header, 0 until seen.
    int name_line, level_line, start_line;
    // The grid, row by row, until its size is known.
    std::string signs;
    std::vector<int> row_lines, row_columns;
    bool grid_done;
    // By square: the line of its record, "none" or "tile" line, 0 for none.
    std::vector<int> square_lines;
    std::vector<uint8_t> said_none;
    // The record that button and item lines belong to.
    void *record;
    map_element record_kind;
    int record_line;
};

} // namespace

static void add_error(reader *r, int line, int column, const std::string &text) {
    if (r->errors->size() < MOST_ERRORS) {
        r->errors->push_back(level_text_error{line, column, text});
    } else if (r->errors->size() == MOST_ERRORS) {
        r->errors->push_back(level_text_error{line, column, "too many errors, reading stops"});
    }
}

static int column_of(const reader *r, const char *at) {
    return (int)(at - r->line.begin) + 1;
}

static void error_at(reader *r, const char *at, const std::string &text) {
    add_error(r, r->line.number, column_of(r, at), text);
}

static std::string quoted(span s) {
    std::string text = "'";
    for (size_t i = 0; i < s.length && i < 40; i++) {
        unsigned char c = (unsigned char)s.at[i];
        if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02X", (unsigned)c);
            text += escape;
        } else {
            text += (char)c;
        }
    }
    if (s.length > 40) {
        text += "...";
    }
    return text + "'";
}

static std::string number_text(long long value) {
    char text[32];
    snprintf(text, sizeof text, "%lld", value);
    return text;
}

static std::string square_text(int32_t x, int32_t y) {
    return "(" + number_text(x) + ", " + number_text(y) + ")";
}

static bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

static void skip_blanks(line_cursor *line) {
    while (line->at < line->end && is_blank(*line->at)) {
        line->at++;
    }
}

static bool at_end(line_cursor *line) {
    skip_blanks(line);
    return line->at == line->end;
}

// The run of characters up to the next blank.
static span next_word(line_cursor *line) {
    skip_blanks(line);
    const char *start = line->at;
    while (line->at < line->end && !is_blank(*line->at)) {
        line->at++;
    }
    return span{start, (size_t)(line->at - start)};
}

static bool word_is(span word, const char *text) {
    return word.length == strlen(text) && memcmp(word.at, text, word.length) == 0;
}

// A decimal number within [low, high]; false with an error naming `what`.
static bool parse_number(reader *r, span word, long long low, long long high, const char *what,
                         long long *value) {
    size_t i = 0;
    bool negative = false;
    if (i < word.length && (word.at[i] == '-' || word.at[i] == '+')) {
        negative = word.at[i] == '-';
        i++;
    }
    long long magnitude = 0;
    bool digits = i < word.length;
    for (; i < word.length; i++) {
        char c = word.at[i];
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        if (magnitude <= 9999999999LL) {
            magnitude = magnitude * 10 + (c - '0');
        }
    }
    if (!digits) {
        error_at(r, word.at, quoted(word) + " is no number; expected " + what);
        return false;
    }
    long long result = negative ? -magnitude : magnitude;
    if (result < low || result > high) {
        error_at(r, word.at,
                 quoted(word) + " is out of range; expected " + what + " from " + number_text(low) +
                     " to " + number_text(high));
        return false;
    }
    *value = result;
    return true;
}

static bool parse_int32(reader *r, span word, const char *what, int32_t *value) {
    long long number;
    if (!parse_number(r, word, INT32_MIN, INT32_MAX, what, &number)) {
        return false;
    }
    *value = (int32_t)number;
    return true;
}

// The names a field takes, for a message: "CLOSED, OPENED or a number".
static std::string names_of(const char *field) {
    std::string names;
    for (int32_t value = 0; value <= ITEM_BUTTON_0; value++) {
        const char *name = level_value_name(field, value);
        if (name != NULL) {
            names += std::string(name) + ", ";
        }
    }
    return names + "or a number";
}

// A value of a record field, by name or number, into 32 bits.
static bool parse_field_value(reader *r, const char *field, span word, uint32_t *bits) {
    if (strcmp(field, "UID") == 0) {
        long long number;
        if (!parse_number(r, word, 0, UINT32_MAX, "a UID", &number)) {
            return false;
        }
        *bits = (uint32_t)number;
        return true;
    }
    int32_t value;
    if (level_value_name(field, 0) != NULL || level_value_name(field, 1) != NULL) {
        if (level_value_of_name(field, word.at, word.length, &value)) {
            *bits = (uint32_t)value;
            return true;
        }
        bool numeric = word.length > 0 && (word.at[0] == '-' || word.at[0] == '+' ||
                                           (word.at[0] >= '0' && word.at[0] <= '9'));
        if (!numeric) {
            error_at(r, word.at,
                     quoted(word) + " is no " + field + "; expected " + names_of(field));
            return false;
        }
    }
    std::string what = std::string("a number for ") + field;
    if (!parse_int32(r, word, what.c_str(), &value)) {
        return false;
    }
    *bits = (uint32_t)value;
    return true;
}

// A text between double quotes at the cursor, into `text`.
static bool parse_quoted(reader *r, std::string *text) {
    line_cursor *line = &r->line;
    if (line->at == line->end || *line->at != '"') {
        error_at(r, line->at, "expected a text between double quotes");
        return false;
    }
    const char *open = line->at++;
    text->clear();
    while (line->at < line->end && *line->at != '"') {
        char c = *line->at;
        if (c != '\\') {
            *text += c;
            line->at++;
            continue;
        }
        const char *escape = line->at;
        if (escape + 1 < line->end && (escape[1] == '"' || escape[1] == '\\')) {
            *text += escape[1];
            line->at += 2;
            continue;
        }
        static const char *const hex = "0123456789ABCDEFabcdef";
        if (escape + 3 < line->end && escape[1] == 'x' && escape[2] != 0 && escape[3] != 0 &&
            strchr(hex, escape[2]) != NULL && strchr(hex, escape[3]) != NULL) {
            unsigned value = (unsigned)strtoul(std::string(escape + 2, 2).c_str(), NULL, 16);
            if (value == 0) {
                error_at(r, escape, "a text cannot hold the byte \\x00");
                return false;
            }
            *text += (char)value;
            line->at += 4;
            continue;
        }
        error_at(r, escape,
                 quoted(span{escape, (size_t)(line->end - escape < 4 ? line->end - escape : 4)}) +
                     " is no escape; expected \\\", \\\\ or \\x and two hexadecimal digits");
        return false;
    }
    if (line->at == line->end) {
        error_at(r, open, "the text has no closing '\"'");
        return false;
    }
    line->at++;
    if (memchr(text->data(), 0, text->size()) != NULL) {
        error_at(r, open, "a text cannot hold a NUL byte");
        return false;
    }
    return true;
}

static char *heap_text(const std::string &text) {
    char *copy = (char *)malloc(text.size() + 1);
    if (copy == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for a text");
    }
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

static p_list new_list() {
    p_list thelist = (p_list)malloc(sizeof(list));
    if (thelist == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for a list structure");
    }
    list_init(thelist);
    return thelist;
}

// ------------------------------------------------------------- the header

static void header_line(reader *r, span keyword) {
    line_cursor *line = &r->line;
    int *seen = NULL;
    if (word_is(keyword, "name")) {
        seen = &r->name_line;
    } else if (word_is(keyword, "level")) {
        seen = &r->level_line;
    } else if (word_is(keyword, "start")) {
        seen = &r->start_line;
    } else {
        error_at(r, keyword.at,
                 quoted(keyword) + " is no header line; expected name, level, start or grid");
        return;
    }
    if (*seen != 0) {
        error_at(r, keyword.at,
                 "a second " + quoted(keyword) + " line; the first is line " + number_text(*seen));
        return;
    }
    *seen = line->number;
    p_map level = r->level;
    if (word_is(keyword, "name")) {
        skip_blanks(line);
        std::string text;
        if (!parse_quoted(r, &text)) {
            return;
        }
        free(level->name);
        level->name = heap_text(text);
    } else if (word_is(keyword, "level")) {
        span word = next_word(line);
        parse_int32(r, word, "the level number", &level->level);
    } else {
        span words[3];
        for (span &word : words) {
            word = next_word(line);
        }
        if (words[2].length == 0) {
            error_at(r, keyword.at, "expected start X Y FACING");
            return;
        }
        parse_int32(r, words[0], "the start column", &level->initial_x);
        parse_int32(r, words[1], "the start row", &level->initial_y);
        uint32_t facing;
        if (parse_field_value(r, "facing", words[2], &facing)) {
            level->initial_facing = (character_facing)facing;
        }
    }
    if (!at_end(line)) {
        span extra = next_word(line);
        error_at(r, extra.at, "unexpected " + quoted(extra) + " at the end of the line");
    }
}

// --------------------------------------------------------------- the grid

static void grid_row(reader *r) {
    line_cursor *line = &r->line;
    span row = next_word(line);
    int32_t y = (int32_t)r->row_lines.size();
    for (size_t i = 0; i < row.length; i++) {
        char sign = row.at[i];
        if (sign != LEVEL_OTHER_SIGN && level_sign_row(sign) == NULL) {
            std::string expected;
            for (const level_sign *known = level_signs; known->sign != 0; known++) {
                expected += known->sign;
                expected += ' ';
            }
            error_at(r, row.at + i,
                     quoted(span{row.at + i, 1}) + " is no sign of a square; expected one of " +
                         expected + "or " + LEVEL_OTHER_SIGN);
        }
    }
    if (!r->row_lines.empty() && row.length != r->signs.size() / r->row_lines.size()) {
        size_t width = r->signs.size() / r->row_lines.size();
        error_at(r, row.at,
                 "row " + number_text(y) + " has " + number_text((long long)row.length) +
                     " squares; expected " + number_text((long long)width) + " like the first row");
        return;
    }
    if (!at_end(line)) {
        span number = next_word(line);
        long long given;
        if (parse_number(r, number, 0, INT32_MAX, "the row number", &given) && given != y) {
            error_at(r, number.at,
                     "row number " + quoted(number) + " on row " + number_text(y) + "; expected " +
                         number_text(y) + " or nothing");
        }
        if (!at_end(line)) {
            span extra = next_word(line);
            error_at(r, extra.at, "unexpected " + quoted(extra) + " after the row");
        }
    }
    r->signs.append(row.at, row.length);
    r->row_lines.push_back(line->number);
    r->row_columns.push_back(column_of(r, row.at));
}

// The tiles and the element slots of the grid read, once it ends.
static bool grid_finish(reader *r, int end_line) {
    r->grid_done = true;
    if (r->row_lines.empty()) {
        add_error(r, end_line, 1, "the grid has no rows; expected a row of signs per row");
        return false;
    }
    uint64_t width = r->signs.size() / r->row_lines.size();
    uint64_t squares = (uint64_t)r->signs.size();
    if (width > INT32_MAX || r->row_lines.size() > INT32_MAX || squares > INT32_MAX) {
        add_error(r, end_line, 1, "the grid is larger than a level file can hold");
        return false;
    }
    p_map level = r->level;
    level->xsize = (int32_t)width;
    level->ysize = (int32_t)r->row_lines.size();
    level->tiles = (map_element *)malloc(sizeof(map_element) * (size_t)squares);
    level->elements = (void **)calloc((size_t)squares, sizeof(void *));
    if (level->tiles == NULL || level->elements == NULL) {
        fatal("vrnh-map", "cannot allocate the squares of the grid");
    }
    for (size_t index = 0; index < squares; index++) {
        const level_sign *row = level_sign_row(r->signs[index]);
        // A sign of no kind keeps a wall until its "tile" line says more.
        level->tiles[index] = row != NULL ? row->kind : MAP_WALL;
    }
    r->square_lines.assign((size_t)squares, 0);
    r->said_none.assign((size_t)squares, 0);
    return true;
}

// ------------------------------------------------------------ the records

// The values of a record line: `field=value` words, each field of the
// form at most once.
static void record_values(reader *r, map_element kind, unsigned char *record,
                          std::vector<const char *> *given) {
    line_cursor *line = &r->line;
    const map_element_form &form = map_element_forms[kind];
    while (!at_end(line)) {
        const char *start = line->at;
        const char *equals = start;
        while (equals < line->end && *equals != '=' && !is_blank(*equals)) {
            equals++;
        }
        span field_name{start, (size_t)(equals - start)};
        const map_field *field = form.fields;
        for (; field->kind != MAP_FIELD_END; field++) {
            if (field->kind == MAP_FIELD_VALUE && word_is(field_name, field->name)) {
                break;
            }
        }
        if (field->kind == MAP_FIELD_END || equals == line->end || *equals != '=') {
            std::string expected;
            for (const map_field *f = form.fields; f->kind != MAP_FIELD_END; f++) {
                if (f->kind == MAP_FIELD_VALUE) {
                    expected += std::string(expected.empty() ? "" : ", ") + f->name + "=";
                }
            }
            span word = next_word(line);
            error_at(r, start,
                     quoted(word) + " is no field of a " + form.name + " record; expected " +
                         expected);
            return;
        }
        for (const char *earlier : *given) {
            if (earlier == field->name) {
                error_at(r, start, std::string("a second ") + field->name + "= on this line");
                return;
            }
        }
        line->at = equals + 1;
        span value = next_word(line);
        uint32_t bits;
        if (value.length == 0) {
            error_at(r, value.at, std::string("expected a value after ") + field->name + "=");
            return;
        }
        if (!parse_field_value(r, field->name, value, &bits)) {
            return;
        }
        memcpy(record + field->offset, &bits, sizeof bits);
        given->push_back(field->name);
    }
}

static bool was_given(const std::vector<const char *> &given, const char *name) {
    for (const char *field : given) {
        if (strcmp(field, name) == 0) {
            return true;
        }
    }
    return false;
}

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
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind != MAP_FIELD_VALUE) {
            p_list empty = new_list();
            memcpy(record + field->offset, &empty, sizeof empty);
        }
    }
    // A button works and shows; a magical wall blocks and shows; the
    // narrower signs say the rest.
    if (kind == MAP_BUTTON || kind == MAP_MAGICAL_WALL) {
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
static void check_sign_rule(reader *r, const char *at, char sign, const void *record) {
    const level_sign *row = level_sign_row(sign);
    if (row == NULL || row->rule == SIGN_ANY || level_sign_of(row->kind, record) == sign) {
        return;
    }
    static const char *const expected[] = {
        "",
        "orientation=NORTH or orientation=SOUTH",
        "orientation=EAST or orientation=WEST",
        "enabled other than 0 and visible=0",
        "enabled=0 and visible other than 0",
    };
    error_at(r, at,
             std::string("'") + sign + "' is a " + row->meaning +
                 ", but its record says otherwise; expected " + expected[row->rule] +
                 ", or the sign " + level_sign_of(row->kind, record) + " for what the record says");
}

static void square_line(reader *r) {
    line_cursor *line = &r->line;
    p_map level = r->level;
    const char *open = line->at;
    // "(X, Y)"
    line->at++;
    const char *comma = (const char *)memchr(line->at, ',', (size_t)(line->end - line->at));
    const char *close =
        comma != NULL ? (const char *)memchr(comma, ')', (size_t)(line->end - comma)) : NULL;
    if (comma == NULL || close == NULL) {
        error_at(r, open, "expected a square as (X, Y)");
        return;
    }
    line_cursor inside = {line->begin, comma, line->at, line->number};
    span xs = next_word(&inside);
    inside = {line->begin, close, comma + 1, line->number};
    span ys = next_word(&inside);
    int32_t x, y;
    if (!parse_int32(r, xs, "the column of the square", &x) ||
        !parse_int32(r, ys, "the row of the square", &y)) {
        return;
    }
    line->at = close + 1;
    r->record = NULL;
    if (x < 0 || x >= level->xsize || y < 0 || y >= level->ysize) {
        error_at(r, open,
                 square_text(x, y) + " lies outside the grid; expected a column from 0 to " +
                     number_text(level->xsize - 1) + " and a row from 0 to " +
                     number_text(level->ysize - 1));
        return;
    }
    size_t index = (size_t)y * (size_t)level->xsize + (size_t)x;
    char sign = r->signs[index];
    if (r->square_lines[index] != 0) {
        error_at(r, open,
                 "a second line for " + square_text(x, y) + "; the first is line " +
                     number_text(r->square_lines[index]));
        return;
    }
    r->square_lines[index] = line->number;
    span what = next_word(line);
    const level_sign *row = level_sign_row(sign);
    if (word_is(what, "tile")) {
        span value = next_word(line);
        int32_t kind;
        if (sign != LEVEL_OTHER_SIGN) {
            error_at(r, what.at,
                     std::string("a tile line is for a '") + LEVEL_OTHER_SIGN + "' square, and " +
                         square_text(x, y) + " is '" + sign + "'");
        } else if (parse_int32(r, value, "the tile kind", &kind)) {
            if ((uint32_t)kind < MAP_ELEMENT_COUNT) {
                error_at(r, value.at,
                         "tile " + number_text(kind) + " is a " +
                             level_sign_row(level_sign_of((map_element)kind, NULL))->meaning +
                             "; expected its sign in the grid, or a kind other than 0 to 8");
            } else {
                level->tiles[index] = (map_element)kind;
            }
        }
    } else if (word_is(what, "none")) {
        if (row == NULL || !row->record_required) {
            error_at(r, what.at,
                     std::string("'") + sign +
                         "' needs no none line: without a line its square has no record");
        } else {
            r->said_none[index] = 1;
        }
    } else if (row == NULL) {
        error_at(r, what.at,
                 square_text(x, y) + " is '" + LEVEL_OTHER_SIGN +
                     "', which holds no record; expected a tile line");
        return;
    } else {
        const map_element_form &form = map_element_forms[row->kind];
        if (!word_is(what, form.name)) {
            bool known = false;
            for (const map_element_form &other : map_element_forms) {
                known = known || word_is(what, other.name);
            }
            error_at(r, what.at,
                     std::string(known ? "a " : "") + quoted(what) +
                         (known ? " record on " : " is no record kind; at ") + square_text(x, y) +
                         ", which is '" + sign + "' (" + row->meaning + "); expected " + form.name +
                         ", none or tile");
            return;
        }
        unsigned char *record = new_record(row->kind, sign);
        level->elements[index] = record;
        std::vector<const char *> given;
        const char *values_at = line->at;
        record_values(r, row->kind, record, &given);
        const char *needed[] = {"x", "y", "level"};
        if (row->kind == MAP_STAIRS || row->kind == MAP_PIT || row->kind == MAP_TELEPORTATION) {
            for (const char *name : needed) {
                if (!was_given(given, name)) {
                    error_at(r, what.at,
                             std::string("the ") + form.name + " record at " + square_text(x, y) +
                                 " has no " + name +
                                 "=; expected x=, y= and level= for its destination");
                    break;
                }
            }
        }
        check_sign_rule(r, values_at, sign, record);
        r->record = record;
        r->record_kind = row->kind;
        r->record_line = line->number;
        return;
    }
    if (!at_end(line)) {
        span extra = next_word(line);
        error_at(r, extra.at, "unexpected " + quoted(extra) + " at the end of the line");
    }
}

// The list field named `name` of the current record, of `kind`.
static p_list *record_list(reader *r, map_field_kind kind, span name) {
    const map_element_form &form = map_element_forms[r->record_kind];
    for (const map_field *field = form.fields; field->kind != MAP_FIELD_END; field++) {
        if (field->kind == kind && (kind == MAP_FIELD_BUTTONS || word_is(name, field->name))) {
            return (p_list *)((unsigned char *)r->record + field->offset);
        }
    }
    return NULL;
}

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
static bool thing_values(reader *r, bool item, uint32_t *uid, int32_t *type, std::string *name,
                         int32_t *weight) {
    line_cursor *line = &r->line;
    std::vector<std::string> given;
    while (!at_end(line)) {
        const char *start = line->at;
        const char *equals = start;
        while (equals < line->end && *equals != '=' && !is_blank(*equals)) {
            equals++;
        }
        std::string field(start, (size_t)(equals - start));
        bool known =
            field == "UID" || field == "type" || field == "name" || (item && field == "weight");
        if (!known || equals == line->end) {
            span word = next_word(line);
            error_at(r, start,
                     quoted(word) + " is no field of " + (item ? "an item" : "a character") +
                         "; expected UID=, type=, name=" + (item ? ", weight=" : ""));
            return false;
        }
        for (const std::string &earlier : given) {
            if (earlier == field) {
                error_at(r, start, "a second " + field + "= on this line");
                return false;
            }
        }
        given.push_back(field);
        line->at = equals + 1;
        if (field == "name") {
            if (!parse_quoted(r, name)) {
                return false;
            }
            if (line->at < line->end && !is_blank(*line->at)) {
                error_at(r, line->at, "expected a blank after the closing '\"'");
                return false;
            }
            continue;
        }
        span value = next_word(line);
        uint32_t bits;
        if (value.length == 0) {
            error_at(r, value.at, "expected a value after " + field + "=");
            return false;
        }
        if (!parse_field_value(r, field.c_str(), value, &bits)) {
            return false;
        }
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

static void button_line(reader *r, span keyword) {
    p_list *buttons = r->record != NULL ? record_list(r, MAP_FIELD_BUTTONS, keyword) : NULL;
    if (buttons == NULL) {
        error_at(r, keyword.at,
                 "a button line belongs under a wall or door record; expected it right after "
                 "one");
        return;
    }
    unsigned char *button = new_record(MAP_BUTTON, 0);
    list_push(*buttons, button);
    std::vector<const char *> given;
    record_values(r, MAP_BUTTON, button, &given);
}

static void item_line(reader *r, span keyword) {
    line_cursor *line = &r->line;
    span list_name = next_word(line);
    if (r->record == NULL) {
        error_at(r, keyword.at, "an item line belongs under a record; expected it right after one");
        return;
    }
    p_list *items = record_list(r, MAP_FIELD_ITEMS, list_name);
    if (items == NULL) {
        std::string lists = item_lists_of(r->record_kind);
        error_at(r, list_name.at,
                 quoted(list_name) + " is no item list of a " +
                     map_element_forms[r->record_kind].name + " record; expected " +
                     (lists.empty() ? std::string("no item line: it has none") : lists));
        return;
    }
    uint32_t uid = 0;
    int32_t type = 0, weight = 0;
    std::string name;
    if (!thing_values(r, true, &uid, &type, &name, &weight)) {
        return;
    }
    p_map_item item = (p_map_item)calloc(1, sizeof(map_item));
    if (item == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for an item structure");
    }
    item->UID = uid;
    item->type = (gfx_item)type;
    item->name = heap_text(name);
    item->weight = weight;
    list_push(*items, item);
}

static void character_line(reader *r) {
    uint32_t uid = 0;
    int32_t type = 0, unused = 0;
    std::string name;
    r->record = NULL;
    if (!thing_values(r, false, &uid, &type, &name, &unused)) {
        return;
    }
    p_map_character character = (p_map_character)calloc(1, sizeof(map_character));
    if (character == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for a character structure");
    }
    character->UID = uid;
    character->type = (gfx_item)type;
    character->name = heap_text(name);
    list_push(r->level->characters, character);
}

static void records_line(reader *r) {
    line_cursor *line = &r->line;
    skip_blanks(line);
    bool indented = line->at != line->begin;
    if (*line->at == '(') {
        square_line(r);
        return;
    }
    span keyword = next_word(line);
    if (indented && word_is(keyword, "button")) {
        button_line(r, keyword);
    } else if (indented && word_is(keyword, "item")) {
        item_line(r, keyword);
    } else if (!indented && word_is(keyword, "character")) {
        character_line(r);
    } else {
        error_at(r, keyword.at,
                 quoted(keyword) +
                     " does not begin a line here; expected (X, Y), character, or an indented "
                     "button or item line under a record");
    }
}

// ------------------------------------------------------------ the whole

// Squares whose sign asks for a line that did not come.
static void check_squares(reader *r) {
    p_map level = r->level;
    for (int32_t y = 0; y < level->ysize; y++) {
        for (int32_t x = 0; x < level->xsize; x++) {
            size_t index = (size_t)y * (size_t)level->xsize + (size_t)x;
            char sign = r->signs[index];
            int line = r->row_lines[(size_t)y];
            int column = r->row_columns[(size_t)y] + x;
            const level_sign *row = level_sign_row(sign);
            // An unknown sign was reported where it stands.
            if (row == NULL && sign == LEVEL_OTHER_SIGN && r->square_lines[index] == 0) {
                add_error(r, line, column,
                          std::string("'") + LEVEL_OTHER_SIGN + "' has no tile line; expected " +
                              square_text(x, y) + " tile N");
            } else if (row != NULL && row->record_required && level->elements[index] == NULL &&
                       !r->said_none[index] && r->square_lines[index] == 0) {
                add_error(r, line, column,
                          std::string("'") + sign + "' is a " +
                              (row->kind == MAP_MAGICAL_WALL ? "magical wall"
                                                             : map_element_forms[row->kind].name) +
                              " but no " + map_element_forms[row->kind].name + " record at " +
                              square_text(x, y));
            }
        }
    }
}

void level_free(p_map level) {
    if (level == NULL) {
        return;
    }
    // The one deleter of a level works on a slot: lend it one.
    p_map held = maps_table[0];
    maps_table[0] = level;
    map_delete(0);
    maps_table[0] = held;
}

p_map level_text_read(const char *text, size_t length, std::vector<level_text_error> *errors,
                      level_text_places *places) {
    reader r = {};
    r.errors = errors;
    r.level = (p_map)calloc(1, sizeof(map));
    if (r.level == NULL) {
        fatal("vrnh-map", "cannot allocate main buffer");
    }
    r.level->characters = new_list();
    enum { HEADER, GRID, RECORDS } part = HEADER;
    int line_number = 0;
    bool gave_up = false;
    for (const char *at = text, *end = text + length; at < end && !gave_up;) {
        const char *newline = (const char *)memchr(at, '\n', (size_t)(end - at));
        const char *line_end = newline != NULL ? newline : end;
        line_number++;
        r.line = line_cursor{at, line_end, at, line_number};
        if (line_end > at && line_end[-1] == '\r') {
            r.line.end--;
        }
        at = newline != NULL ? newline + 1 : end;
        if (memchr(r.line.begin, 0, (size_t)(r.line.end - r.line.begin)) != NULL) {
            add_error(&r, line_number,
                      column_of(&r, (const char *)memchr(r.line.begin, 0,
                                                         (size_t)(r.line.end - r.line.begin))),
                      "a NUL byte; expected a text file");
            continue;
        }
        if (at_end(&r.line) || *r.line.at == ';') {
            continue;
        }
        const char *first = r.line.at;
        span word = next_word(&r.line);
        r.line.at = first;
        if (part == HEADER) {
            if (word_is(word, "grid")) {
                next_word(&r.line);
                if (!at_end(&r.line)) {
                    error_at(&r, r.line.at, "unexpected text after grid");
                }
                part = GRID;
            } else {
                next_word(&r.line);
                header_line(&r, word);
            }
        } else if (part == GRID) {
            if (word_is(word, "end") && r.line.at == r.line.begin) {
                part = RECORDS;
                gave_up = !grid_finish(&r, line_number);
            } else {
                grid_row(&r);
            }
        } else {
            records_line(&r);
        }
        gave_up = gave_up || errors->size() > MOST_ERRORS;
    }
    if (part == HEADER) {
        add_error(&r, line_number + 1, 1, "the text ends before its grid; expected a grid line");
    } else if (part == GRID) {
        add_error(&r, line_number + 1, 1, "the grid has no end line");
    }
    const char *const header[] = {"name", "level", "start"};
    const int seen[] = {r.name_line, r.level_line, r.start_line};
    for (int i = 0; i < 3 && part != HEADER; i++) {
        if (seen[i] == 0) {
            add_error(&r, 1, 1,
                      std::string("no ") + header[i] + " line; expected one before the grid");
        }
    }
    if (part == RECORDS && !gave_up) {
        check_squares(&r);
    }
    if (!errors->empty()) {
        // In the order of the text, whatever part of the reading found them.
        std::stable_sort(errors->begin(), errors->end(),
                         [](const level_text_error &a, const level_text_error &b) {
                             return a.line != b.line ? a.line < b.line : a.column < b.column;
                         });
        level_free(r.level);
        return NULL;
    }
    if (places != NULL) {
        places->grid_line = r.row_lines;
        places->grid_column = r.row_columns;
        places->record_line = r.square_lines;
        places->start_line = r.start_line;
    }
    return r.level;
}

void level_text_print_errors(FILE *out, const char *file,
                             const std::vector<level_text_error> &errors, size_t most) {
    for (size_t i = 0; i < errors.size() && i < most; i++) {
        fprintf(out, "%s: line %d, column %d: %s\n", file, errors[i].line, errors[i].column,
                errors[i].text.c_str());
    }
    if (errors.size() > most) {
        fprintf(out, "%s: %lu more errors\n", file, (unsigned long)(errors.size() - most));
    }
}
