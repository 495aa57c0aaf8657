// The reader of level texts, inside: its cursor over a line, its state,
// and the words and values every part of a text is made of. Private to
// the level tool's library.
#ifndef VRNH_LEVEL_TEXT_READER_H
#define VRNH_LEVEL_TEXT_READER_H

#include <string>
#include <vector>

#include "level_tools.h"

// The most errors kept: past them a text is more wrong than worth telling.
constexpr size_t MOST_ERRORS = 100;

struct text_span {
    const char *at;
    size_t length;
};

// A line of the text with a cursor; columns count bytes from 1.
struct text_line {
    const char *begin, *end, *at;
    int number;
};

struct text_reader {
    std::vector<level_text_error> *errors;
    text_line line;
    p_map level;
    // Lines of the header, 0 until seen.
    int name_line, level_line, start_line;
    // The grid: its rows as written, then, once it ends, one sign per
    // square, every row cut or filled to the width of most rows.
    std::vector<std::string> rows;
    // By row: a blank was inside it, already reported.
    std::vector<uint8_t> rows_broken;
    std::string signs;
    std::vector<int> row_lines, row_columns;
    bool grid_done;
    // By square: 1 where the grid does not say what the square is (an
    // unknown sign, a row of the wrong length), already reported; its
    // record lines are then taken as they stand.
    std::vector<uint8_t> unsure;
    // By square: the line of its record, "none" or "tile" line, 0 for none.
    std::vector<int> square_lines;
    std::vector<uint8_t> said_none;
    // The record that button and item lines belong to.
    void *record;
    map_element record_kind;
    int record_line;
    // The lines under a square line that was refused or not read: they
    // belong to it, and their own mistakes would only follow from its.
    bool skip_under;
};

// An error at a line and column; past MOST_ERRORS one last line says so.
void text_add_error(text_reader *r, int line, int column, const std::string &text);
int text_column_of(const text_reader *r, const char *at);
void text_error_at(text_reader *r, const char *at, const std::string &text);
// For messages: a word between single quotes, odd bytes escaped; a
// number; a square as "(x, y)".
std::string text_quoted(text_span s);
std::string text_number(long long value);
std::string text_square(int32_t x, int32_t y);
// The cursor over a line: blanks, the end, the word up to the next blank.
bool text_is_blank(char c);
void text_skip_blanks(text_line *line);
bool text_at_end(text_line *line);
text_span text_next_word(text_line *line);
bool text_word_is(text_span word, const char *text);
// The values: each false with its error at the word when it is wrong.
// A number within [low, high]; a 32-bit one; a record field's value by
// name or number; a text between double quotes at the cursor.
bool text_parse_number(text_reader *r, text_span word, long long low, long long high,
                       const char *what, long long *value);
bool text_parse_int32(text_reader *r, text_span word, const char *what, int32_t *value);
bool text_parse_field_value(text_reader *r, const char *field, text_span word, uint32_t *bits);
bool text_parse_quoted(text_reader *r, std::string *text);
// The heap blocks a level owns: a text, an empty list.
char *text_heap_copy(const std::string &text);
p_list text_new_list();

// A line after the grid: a square's line, or one under it.
void text_records_line(text_reader *r);
// Whether a line of the grid is rather one of the records: a square's
// line, a character, or a button or item line under a record.
bool text_is_records_line(text_line line);

#endif
