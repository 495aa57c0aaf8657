// The reader of level texts: every line checked against the form of
// docs/levels.md, each mistake reported with its line and column and what
// was expected, and a level built only from a text without any. What it
// builds is what map_load builds from the same level's file: every record
// and list on the heap, null lists as empty ones.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "level_text_reader.h"

// ------------------------------------------------------------- the header

static const char *const HEADER_WORDS[] = {"name", "level", "start", "grid"};

// The letters to change, put in, leave out or swap with the next to turn
// one word into the other (optimal string alignment), up to `most` + 1.
static size_t word_distance(text_span word, const char *other, size_t most) {
    const size_t n = word.length, m = strlen(other);
    if (n > m + most || m > n + most) {
        return most + 1;
    }
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = 0; i <= n; i++) {
        d[i][0] = i;
    }
    for (size_t j = 0; j <= m; j++) {
        d[0][j] = j;
    }
    for (size_t i = 1; i <= n; i++) {
        for (size_t j = 1; j <= m; j++) {
            const size_t change = word.at[i - 1] == other[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && word.at[i - 1] == other[j - 2] &&
                word.at[i - 2] == other[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// The header word a line begins with, as written or misspelt: a word of
// the header two letters from the one written is taken for it, once named
// as the mistake, so that the rest of the line and of the text reads as
// meant. NULL for a word like none of them.
static const char *header_word(text_reader *r, text_span word) {
    const char *closest = NULL;
    size_t best = 3;
    for (const char *known : HEADER_WORDS) {
        size_t distance = word_distance(word, known, 2);
        if (distance < best) {
            best = distance;
            closest = known;
        }
    }
    if (best == 0) {
        return closest;
    }
    if (closest != NULL && best < strlen(closest)) {
        text_error_at(r, word.at,
                      text_quoted(word) + " is no header line; expected " + closest +
                          ", which it is taken for");
        return closest;
    }
    text_error_at(r, word.at,
                  text_quoted(word) + " is no header line; expected name, level, start or grid");
    return NULL;
}

// A header line other than grid, whose word is `name`.
static void header_line(text_reader *r, text_span keyword, const char *name) {
    text_line *line = &r->line;
    int *seen = strcmp(name, "name") == 0    ? &r->name_line
                : strcmp(name, "level") == 0 ? &r->level_line
                                             : &r->start_line;
    if (*seen != 0) {
        text_error_at(r, keyword.at,
                      "a second " + text_quoted(keyword) + " line; the first is line " +
                          text_number(*seen));
        return;
    }
    *seen = line->number;
    p_map level = r->level;
    if (seen == &r->name_line) {
        text_skip_blanks(line);
        std::string text;
        if (!text_parse_quoted(r, &text)) {
            return;
        }
        free(level->name);
        level->name = text_heap_copy(text);
    } else if (seen == &r->level_line) {
        text_span word = text_next_word(line);
        text_parse_int32(r, word, "the level number", &level->level);
    } else {
        text_span words[3];
        for (text_span &word : words) {
            word = text_next_word(line);
        }
        if (words[2].length == 0) {
            text_error_at(r, keyword.at, "expected start X Y FACING");
            return;
        }
        text_parse_int32(r, words[0], "the start column", &level->initial_x);
        text_parse_int32(r, words[1], "the start row", &level->initial_y);
        uint32_t facing;
        if (text_parse_field_value(r, "facing", words[2], &facing)) {
            level->initial_facing = (character_facing)facing;
        }
    }
    if (!text_at_end(line)) {
        text_span extra = text_next_word(line);
        text_error_at(r, extra.at, "unexpected " + text_quoted(extra) + " at the end of the line");
    }
}

// --------------------------------------------------------------- the grid

// Whether a character is no sign of the grid.
static bool unknown_sign(char sign) {
    return sign != LEVEL_OTHER_SIGN && level_sign_row(sign) == NULL;
}

// Whether every character of a word is a sign of the grid.
static bool all_signs(text_span word) {
    for (size_t i = 0; i < word.length; i++) {
        if (unknown_sign(word.at[i])) {
            return false;
        }
    }
    return word.length > 0;
}

static void grid_row(text_reader *r) {
    text_line *line = &r->line;
    text_span row = text_next_word(line);
    int32_t y = (int32_t)r->row_lines.size();
    for (size_t i = 0; i < row.length; i++) {
        char sign = row.at[i];
        if (unknown_sign(sign)) {
            std::string expected;
            for (const level_sign *known = level_signs; known->sign != 0; known++) {
                expected += known->sign;
                expected += ' ';
            }
            text_error_at(r, row.at + i,
                          text_quoted(text_span{row.at + i, 1}) +
                              " is no sign of a square; expected one of " + expected + "or " +
                              LEVEL_OTHER_SIGN);
        }
    }
    // Signs after a blank are more of the row, broken by a tab (or a
    // space) put inside it: one mistake. The row's squares are then not
    // known, and nothing more is said of them.
    std::string signs(row.at, row.length);
    bool broken = false;
    for (text_line rest = *line;;) {
        const char *gap = rest.at;
        text_span more = text_next_word(&rest);
        if (!all_signs(more)) {
            break;
        }
        if (!broken) {
            const char *tab = (const char *)memchr(gap, '\t', (size_t)(more.at - gap));
            text_error_at(r, tab != NULL ? tab : gap,
                          std::string(tab != NULL ? "a tab" : "a space") + " inside row " +
                              text_number(y) +
                              "; expected the row's signs side by side, then its number");
            broken = true;
        }
        signs.append(more.at, more.length);
        *line = rest;
    }
    if (!text_at_end(line)) {
        text_span number = text_next_word(line);
        long long given;
        if (text_parse_number(r, number, 0, INT32_MAX, "the row number", &given) && given != y) {
            text_error_at(r, number.at,
                          "row number " + text_quoted(number) + " on row " + text_number(y) +
                              "; expected " + text_number(y) + " or nothing");
        }
        if (!text_at_end(line)) {
            text_span extra = text_next_word(line);
            text_error_at(r, extra.at, "unexpected " + text_quoted(extra) + " after the row");
        }
    }
    r->rows.push_back(signs);
    r->rows_broken.push_back(broken);
    r->row_lines.push_back(line->number);
    r->row_columns.push_back(text_column_of(r, row.at));
}

// The width of the grid: the length most rows have (of two as common, the
// one the first row has or comes first). A row of another length is one
// mistake wherever its squares are missing or too many: it is reported
// once, and its squares count as unknown, so that the records of the
// other rows are read where they belong.
static size_t grid_width(text_reader *r) {
    std::map<size_t, size_t> rows_of_length;
    for (const std::string &row : r->rows) {
        rows_of_length[row.size()]++;
    }
    size_t width = 0, most = 0;
    for (const std::string &row : r->rows) {
        if (rows_of_length[row.size()] > most) {
            most = rows_of_length[row.size()];
            width = row.size();
        }
    }
    for (size_t y = 0; y < r->rows.size(); y++) {
        size_t length = r->rows[y].size();
        if (length != width && !r->rows_broken[y]) {
            text_add_error(
                r, r->row_lines[y], r->row_columns[y],
                "row " + text_number((long long)y) + " has " + text_number((long long)length) +
                    " squares; expected " + text_number((long long)width) +
                    (most + 1 == r->rows.size() ? " like the other rows" : " like most rows"));
        }
    }
    return width;
}

// The tiles and the element slots of the grid read, once it ends.
static bool grid_finish(text_reader *r, int end_line) {
    r->grid_done = true;
    if (r->rows.empty()) {
        text_add_error(r, end_line, 1, "the grid has no rows; expected a row of signs per row");
        return false;
    }
    uint64_t width = grid_width(r);
    uint64_t squares = width * (uint64_t)r->rows.size();
    uint64_t written = 0;
    for (const std::string &row : r->rows) {
        written += row.size();
    }
    if (squares > 2 * written + 64) {
        // Rows so unlike that filling them out would hold far more squares
        // than the text has signs: what they say is reported, no more.
        return false;
    }
    if (width == 0 || width > INT32_MAX || r->rows.size() > INT32_MAX || squares > INT32_MAX) {
        text_add_error(r, end_line, 1, "the grid is larger than a level file can hold");
        return false;
    }
    p_map level = r->level;
    level->xsize = (int32_t)width;
    level->ysize = (int32_t)r->rows.size();
    level->tiles = (map_element *)malloc(sizeof(map_element) * (size_t)squares);
    level->elements = (void **)calloc((size_t)squares, sizeof(void *));
    if (level->tiles == NULL || level->elements == NULL) {
        fatal("vrnh-map", "cannot allocate the squares of the grid");
    }
    r->signs.clear();
    r->unsure.assign((size_t)squares, 0);
    for (size_t y = 0; y < r->rows.size(); y++) {
        const std::string &row = r->rows[y];
        bool odd = row.size() != width || r->rows_broken[y];
        for (size_t x = 0; x < width; x++) {
            char sign = x < row.size() ? row[x] : LEVEL_OTHER_SIGN;
            r->unsure[r->signs.size()] = odd || unknown_sign(sign);
            r->signs += sign;
        }
    }
    r->rows.clear();
    for (size_t index = 0; index < squares; index++) {
        const level_sign *row = level_sign_row(r->signs[index]);
        // A sign of no kind keeps a wall until its "tile" line says more.
        level->tiles[index] = row != NULL ? row->kind : MAP_WALL;
    }
    r->square_lines.assign((size_t)squares, 0);
    r->said_none.assign((size_t)squares, 0);
    return true;
}

// ------------------------------------------------------------ the whole

// Squares whose sign asks for a line that did not come.
static void check_squares(text_reader *r) {
    p_map level = r->level;
    for (int32_t y = 0; y < level->ysize; y++) {
        for (int32_t x = 0; x < level->xsize; x++) {
            size_t index = (size_t)y * (size_t)level->xsize + (size_t)x;
            char sign = r->signs[index];
            int line = r->row_lines[(size_t)y];
            int column = r->row_columns[(size_t)y] + x;
            const level_sign *row = level_sign_row(sign);
            // An unknown sign or a row of the wrong length was reported
            // where it stands.
            if (r->unsure[index]) {
                continue;
            }
            if (row == NULL && sign == LEVEL_OTHER_SIGN && r->square_lines[index] == 0) {
                text_add_error(r, line, column,
                               std::string("'") + LEVEL_OTHER_SIGN +
                                   "' has no tile line; expected " + text_square(x, y) + " tile N");
            } else if (row != NULL && map_element_forms[row->kind].needs_record &&
                       level->elements[index] == NULL && !r->said_none[index] &&
                       r->square_lines[index] == 0) {
                text_add_error(r, line, column,
                               std::string("'") + sign + "' is a " +
                                   map_element_forms[row->kind].what + " but no " +
                                   map_element_forms[row->kind].name + " record at " +
                                   text_square(x, y));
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
    text_reader r = {};
    r.errors = errors;
    r.level = (p_map)calloc(1, sizeof(map));
    if (r.level == NULL) {
        fatal("vrnh-map", "cannot allocate main buffer");
    }
    r.level->characters = text_new_list();
    enum { HEADER, GRID, RECORDS } part = HEADER;
    int line_number = 0;
    bool gave_up = false;
    // A byte order mark, which some editors put at the start of UTF-8
    // text, is no part of the first line.
    const size_t mark = length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (const char *at = text + mark, *end = text + length; at < end && !gave_up;) {
        const char *newline = (const char *)memchr(at, '\n', (size_t)(end - at));
        const char *line_end = newline != NULL ? newline : end;
        line_number++;
        r.line = text_line{at, line_end, at, line_number};
        if (line_end > at && line_end[-1] == '\r') {
            r.line.end--;
        }
        at = newline != NULL ? newline + 1 : end;
        if (memchr(r.line.begin, 0, (size_t)(r.line.end - r.line.begin)) != NULL) {
            text_add_error(
                &r, line_number,
                text_column_of(
                    &r, (const char *)memchr(r.line.begin, 0, (size_t)(r.line.end - r.line.begin))),
                "a NUL byte; expected a text file");
            continue;
        }
        if (text_at_end(&r.line) || *r.line.at == ';') {
            continue;
        }
        const char *first = r.line.at;
        text_span word = text_next_word(&r.line);
        r.line.at = first;
        if (part == HEADER && !text_word_is(word, "grid") && all_signs(word)) {
            // Rows without the line that begins the grid: one mistake, and
            // the rows are read as rows.
            text_error_at(&r, word.at,
                          "a row of the grid before the grid line; expected grid on a line of its "
                          "own before the first row");
            part = GRID;
        } else if (part == GRID && text_is_records_line(r.line)) {
            // The records began where the grid's end was due: one mistake,
            // and the records are read as records.
            text_error_at(&r, first,
                          "the grid has no end line before this line; expected end, at the start "
                          "of a line, after the last row");
            part = RECORDS;
            gave_up = !grid_finish(&r, line_number);
        }
        if (gave_up) {
            // Nothing more can be read against a grid of no size.
        } else if (part == HEADER) {
            const char *name = header_word(&r, word);
            text_next_word(&r.line);
            if (name == NULL) {
                // Named as no header line: the rest of it says nothing more.
            } else if (strcmp(name, "grid") == 0) {
                if (!text_at_end(&r.line)) {
                    text_error_at(&r, r.line.at, "unexpected text after grid");
                }
                part = GRID;
            } else {
                header_line(&r, word, name);
            }
        } else if (part == GRID) {
            if (text_word_is(word, "end")) {
                if (r.line.at != r.line.begin) {
                    text_error_at(&r, r.line.at,
                                  "'end' is indented; expected it at the start of its line");
                }
                text_next_word(&r.line);
                if (!text_at_end(&r.line)) {
                    text_error_at(&r, r.line.at, "unexpected text after end");
                }
                part = RECORDS;
                gave_up = !grid_finish(&r, line_number);
            } else {
                grid_row(&r);
            }
        } else {
            text_records_line(&r);
        }
        gave_up = gave_up || errors->size() > MOST_ERRORS;
    }
    if (part == HEADER) {
        text_add_error(&r, line_number + 1, 1,
                       "the text ends before its grid; expected a grid line");
    } else if (part == GRID) {
        text_add_error(&r, line_number + 1, 1,
                       "the text ends inside the grid; expected end, at the start of a line, "
                       "after the last row");
    }
    const char *const header[] = {"name", "level", "start"};
    const int seen[] = {r.name_line, r.level_line, r.start_line};
    for (int i = 0; i < 3 && part != HEADER; i++) {
        if (seen[i] == 0) {
            text_add_error(&r, 1, 1,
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
