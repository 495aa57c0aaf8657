// The words of a level text: blanks, numbers, names of values and texts
// between quotes, each read at a line's cursor with its error where it is
// wrong; and the errors themselves.
#include <cstdlib>
#include <cstring>
#include <string>

#include "level_text_reader.h"

// Cuts one line of text into words and turns them into values. The word functions move the shared
// cursor r->line.at forward, never past line.end, and return spans that point into the line.
// Numbers and field values are parsed from a span already cut, without touching the cursor, while
// quoted texts are parsed at the cursor itself. A parser that returns false has already added its
// error, so a caller needs no message of its own. Errors end up here, where the list takes
// MOST_ERRORS entries, then one closing notice, and drops the rest.
void text_add_error(text_reader *r, int line, int column, const std::string &text) {
    if (r->errors->size() < MOST_ERRORS) {
        r->errors->push_back(level_text_error{line, column, text});
    } else if (r->errors->size() == MOST_ERRORS) {
        r->errors->push_back(level_text_error{line, column, "too many errors, reading stops"});
    }
}

int text_column_of(const text_reader *r, const char *at) {
    // Columns count bytes from 1, so a tab counts as one; `at` has to point into the current line
    // or at its end.
    return (int)(at - r->line.begin) + 1;
}

void text_error_at(text_reader *r, const char *at, const std::string &text) {
    text_add_error(r, r->line.number, text_column_of(r, at), text);
}

// The cut is at 40 bytes of input, not of output: an escaped byte grows to four characters. Quotes
// and backslashes stay as they are, so the result suits messages but cannot be parsed back.
std::string text_quoted(text_span s) {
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

std::string text_number(long long value) {
    char text[32];
    snprintf(text, sizeof text, "%lld", value);
    return text;
}

std::string text_square(int32_t x, int32_t y) {
    return "(" + text_number(x) + ", " + text_number(y) + ")";
}

bool text_is_blank(char c) {
    return c == ' ' || c == '\t';
}

void text_skip_blanks(text_line *line) {
    while (line->at < line->end && text_is_blank(*line->at)) {
        line->at++;
    }
}

// Trailing blanks count as the end, and the cursor stays behind them.
bool text_at_end(text_line *line) {
    text_skip_blanks(line);
    return line->at == line->end;
}

// The run of characters up to the next blank.
text_span text_next_word(text_line *line) {
    // At the end of the line this yields an empty span that still points there, so an error about
    // a missing word gets a column. Quotes mean nothing here: a blank inside them ends the word
    // too.
    text_skip_blanks(line);
    const char *start = line->at;
    while (line->at < line->end && !text_is_blank(*line->at)) {
        line->at++;
    }
    return text_span{start, (size_t)(line->at - start)};
}

bool text_word_is(text_span word, const char *text) {
    // A span has no closing NUL, so the lengths are compared first; that also keeps memcmp inside
    // both texts.
    return word.length == strlen(text) && memcmp(word.at, text, word.length) == 0;
}

// A decimal number within [low, high]; false with an error naming `what`.
bool text_parse_number(text_reader *r, text_span word, long long low, long long high,
                       const char *what, long long *value) {
    size_t i = 0;
    bool negative = false;
    if (i < word.length && (word.at[i] == '-' || word.at[i] == '+')) {
        negative = word.at[i] == '-';
        i++;
    }
    long long magnitude = 0;
    // At least one character must follow the sign, so an empty word, "-" and "+" are refused.
    bool digits = i < word.length;
    for (; i < word.length; i++) {
        char c = word.at[i];
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        // Digits past this limit are checked but no longer added. The largest value reached is
        // 9999999999 * 10 + 9 = 99999999999, so a long row of digits cannot overflow. A shortened
        // number stays above 9999999999, hence low and high must lie within that size for it to
        // fail the range check.
        if (magnitude <= 9999999999LL) {
            magnitude = magnitude * 10 + (c - '0');
        }
    }
    if (!digits) {
        text_error_at(r, word.at, text_quoted(word) + " is no number; expected " + what);
        return false;
    }
    long long result = negative ? -magnitude : magnitude;
    if (result < low || result > high) {
        text_error_at(r, word.at,
                      text_quoted(word) + " is out of range; expected " + what + " from " +
                          text_number(low) + " to " + text_number(high));
        return false;
    }
    *value = result;
    return true;
}

bool text_parse_int32(text_reader *r, text_span word, const char *what, int32_t *value) {
    long long number;
    if (!text_parse_number(r, word, INT32_MIN, INT32_MAX, what, &number)) {
        return false;
    }
    *value = (int32_t)number;
    return true;
}

// The names a field takes, for a message: "CLOSED, OPENED or a number".
static std::string names_of(const char *field) {
    std::string names;
    // Values without a name are skipped, so one loop serves fields with short and long name
    // tables.
    for (int32_t value = 0; value <= ITEM_BUTTON_0; value++) {
        const char *name = level_value_name(field, value);
        if (name != NULL) {
            names += std::string(name) + ", ";
        }
    }
    return names + "or a number";
}

// A value of a record field, by name or number, into 32 bits.
bool text_parse_field_value(text_reader *r, const char *field, text_span word, uint32_t *bits) {
    // A UID uses the whole unsigned range up to 4294967295; other fields are read as signed, and
    // -1 is stored as the bits 0xFFFFFFFF.
    if (strcmp(field, "UID") == 0) {
        long long number;
        if (!text_parse_number(r, word, 0, UINT32_MAX, "a UID", &number)) {
            return false;
        }
        *bits = (uint32_t)number;
        return true;
    }
    int32_t value;
    // Asking for the names of 0 and 1 tells whether the field has names at all; a field without
    // them goes straight to the number.
    if (level_value_name(field, 0) != NULL || level_value_name(field, 1) != NULL) {
        if (level_value_of_name(field, word.at, word.length, &value)) {
            *bits = (uint32_t)value;
            return true;
        }
        // A word that starts like a number falls through to the number parser, so "12x" is
        // reported as a bad number and "OPNED" gets the list of names.
        bool numeric = word.length > 0 && (word.at[0] == '-' || word.at[0] == '+' ||
                                           (word.at[0] >= '0' && word.at[0] <= '9'));
        if (!numeric) {
            text_error_at(r, word.at,
                          text_quoted(word) + " is no " + field + "; expected " + names_of(field));
            return false;
        }
    }
    std::string what = std::string("a number for ") + field;
    if (!text_parse_int32(r, word, what.c_str(), &value)) {
        return false;
    }
    *bits = (uint32_t)value;
    return true;
}

// A text between double quotes at the cursor, into `text`.
bool text_parse_quoted(text_reader *r, std::string *text) {
    text_line *line = &r->line;
    // Blanks are not skipped here; the cursor must already stand on the opening quote.
    if (line->at == line->end || *line->at != '"') {
        text_error_at(r, line->at, "expected a text between double quotes");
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
        // strchr also finds the NUL that ends `hex`, so zero bytes are ruled out first; otherwise
        // a NUL in the line would pass as a digit. With both digits present, \x41 becomes 'A' and
        // the cursor moves four bytes.
        if (escape + 3 < line->end && escape[1] == 'x' && escape[2] != 0 && escape[3] != 0 &&
            strchr(hex, escape[2]) != NULL && strchr(hex, escape[3]) != NULL) {
            unsigned value = (unsigned)strtoul(std::string(escape + 2, 2).c_str(), NULL, 16);
            if (value == 0) {
                text_error_at(r, escape, "a text cannot hold the byte \\x00");
                return false;
            }
            *text += (char)value;
            line->at += 4;
            continue;
        }
        text_error_at(r, escape,
                      text_quoted(text_span{
                          escape, (size_t)(line->end - escape < 4 ? line->end - escape : 4)}) +
                          " is no escape; expected \\\", \\\\ or \\x and two hexadecimal digits");
        return false;
    }
    // The loop ran out of line, so the error points back at the opening quote.
    if (line->at == line->end) {
        text_error_at(r, open, "the text has no closing '\"'");
        return false;
    }
    line->at++;
    // The escape \x00 was refused above, but a raw NUL in the line is copied like any other byte
    // and is caught only here. A C string made from such a text would end early.
    if (memchr(text->data(), 0, text->size()) != NULL) {
        text_error_at(r, open, "a text cannot hold a NUL byte");
        return false;
    }
    return true;
}

// The copy comes from malloc and belongs to the caller, to be released with free.
char *text_heap_copy(const std::string &text) {
    char *copy = (char *)malloc(text.size() + 1);
    if (copy == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for a text");
    }
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

p_list text_new_list() {
    p_list thelist = (p_list)malloc(sizeof(list));
    if (thelist == NULL) {
        fatal("vrnh-map", "cannot allocate buffer for a list structure");
    }
    list_init(thelist);
    return thelist;
}
