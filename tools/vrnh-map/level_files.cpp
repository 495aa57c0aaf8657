// Levels of either form on disk: telling a text from a level file, loading
// either into a slot, naming where a square was written, and writing
// levels through the game's own writer, whole or not at all (level_write,
// level_import).
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "level_tools.h"

// What level_load_any noted of the text in each slot.
static level_text_places slot_places[MAPS_COUNT];
static bool slot_text[MAPS_COUNT];

bool level_file_is_text(const char *file) {
    // By name, not by content: a damaged level file may begin with any
    // bytes, and must meet the game's own reader and its messages.
    size_t length = strlen(file);
    return length >= 4 && strcasecmp(file + length - 4, ".txt") == 0;
}

bool level_read_whole(const char *file, std::string *bytes, FILE *out) {
    bool not_regular = false;
    FILE *in = util_open_regular(file, &not_regular);
    if (in == NULL) {
        if (out != NULL) {
            fprintf(out, "%s: cannot be read as a level text (%s)\n", file,
                    not_regular ? "not a regular file" : strerror(errno));
        }
        return false;
    }
    bytes->clear();
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
        bytes->append(buffer, got);
    }
    bool read = !ferror(in);
    fclose(in);
    if (!read && out != NULL) {
        fprintf(out, "%s: read error\n", file);
    }
    return read;
}

// A level text of `file` as a new map; NULL with its errors written and
// counted into `count` (may be NULL).
static p_map read_text_file(const char *file, FILE *out, level_text_places *places, int *count) {
    std::string bytes;
    if (!level_read_whole(file, &bytes, out)) {
        return NULL;
    }
    std::vector<level_text_error> errors;
    p_map level = level_text_read(bytes.data(), bytes.size(), &errors, places);
    if (level == NULL) {
        level_text_print_errors(out, file, errors, 20);
        if (count != NULL) {
            *count += (int)errors.size();
        }
    }
    return level;
}

int32_t level_file_slot(const char *file) {
    const char *base = strrchr(file, '/');
    return strcmp(base != NULL ? base + 1 : file, "level1.map") == 0 ? 1 : 0;
}

bool level_load_any(const char *file, int32_t slot, FILE *out, int *errors) {
    level_forget_places(slot);
    if (!level_file_is_text(file)) {
        return map_load(file, slot);
    }
    map_delete(slot);
    p_map level = read_text_file(file, out, &slot_places[slot], errors);
    if (level == NULL) {
        return false;
    }
    maps_table[slot] = level;
    slot_text[slot] = true;
    return true;
}

void level_forget_places(int32_t slot) {
    slot_places[slot] = level_text_places();
    slot_text[slot] = false;
}

// At its record's line where `by_record` and it has one, else at its sign.
static std::string square_location(int32_t slot, const char *file, int32_t x, int32_t y,
                                   bool by_record) {
    char text[UTIL_TEXT_SIZE];
    const map *level = maps_table[slot];
    if (!slot_text[slot] || level == NULL) {
        snprintf(text, sizeof text, "%s (%d,%d)", file, (int)x, (int)y);
        return text;
    }
    const level_text_places &places = slot_places[slot];
    int line = places.start_line, column = 1;
    if (map_contains(level, x, y)) {
        size_t index = (size_t)y * (size_t)level->xsize + (size_t)x;
        if (by_record && places.record_line[index] != 0) {
            line = places.record_line[index];
        } else {
            line = places.grid_line[(size_t)y];
            column = places.grid_column[(size_t)y] + x;
        }
    }
    snprintf(text, sizeof text, "%s: line %d, column %d: (%d, %d)", file, line, column, (int)x,
             (int)y);
    return text;
}

std::string level_location(int32_t slot, const char *file, int32_t x, int32_t y) {
    return square_location(slot, file, x, y, true);
}

std::string level_sign_location(int32_t slot, const char *file, int32_t x, int32_t y) {
    return square_location(slot, file, x, y, false);
}

std::string level_start_location(int32_t slot, const char *file) {
    char text[UTIL_TEXT_SIZE];
    const map *level = maps_table[slot];
    if (!slot_text[slot] || level == NULL) {
        snprintf(text, sizeof text, "%s (%d,%d)", file, level != NULL ? (int)level->initial_x : 0,
                 level != NULL ? (int)level->initial_y : 0);
    } else {
        snprintf(text, sizeof text, "%s: line %d, column 1: (%d, %d)", file,
                 slot_places[slot].start_line, (int)level->initial_x, (int)level->initial_y);
    }
    return text;
}

// The level in `slot` written beside `output` through the game's writer,
// as a file the game's reader loads into that slot (the level is held
// aside meanwhile); its name in `temporary`. False with a message to `out`.
static bool write_beside(int32_t slot, const char *output, std::string *temporary, FILE *out) {
    // Only a regular file is replaced: a link, a FIFO or a device put at
    // the name is left alone, as the game's writer leaves them.
    struct stat status;
    if (lstat(output, &status) == 0 && !S_ISREG(status.st_mode)) {
        fprintf(out, "%s: not a regular file, nothing written\n", output);
        return false;
    }
    *temporary = std::string(output) + ".XXXXXX";
    int fd = mkstemp(&(*temporary)[0]);
    if (fd < 0) {
        fprintf(out, "%s: cannot write (%s), nothing written\n", output, strerror(errno));
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    bool written = map_save_written(temporary->c_str(), slot);
    p_map held = maps_table[slot];
    maps_table[slot] = NULL;
    bool loads = map_load(temporary->c_str(), slot) && written;
    map_delete(slot);
    maps_table[slot] = held;
    if (!loads) {
        fprintf(out, "%s: the level written does not load in the game, nothing written\n", output);
        unlink(temporary->c_str());
        return false;
    }
    return true;
}

bool level_write(size_t count, const int32_t slots[], const char *const outputs[], FILE *out) {
    // Every file is written and read back beside its target before any
    // target is replaced, so that a failure leaves all of them as they were.
    std::vector<std::string> written;
    for (size_t i = 0; i < count; i++) {
        std::string temporary;
        if (!write_beside(slots[i], outputs[i], &temporary, out)) {
            for (const std::string &other : written) {
                unlink(other.c_str());
            }
            return false;
        }
        written.push_back(temporary);
    }
    for (size_t i = 0; i < count; i++) {
        if (rename(written[i].c_str(), outputs[i]) != 0) {
            fprintf(out, "%s: cannot write (%s), nothing written\n", outputs[i], strerror(errno));
            for (size_t left = i; left < count; left++) {
                unlink(written[left].c_str());
            }
            return false;
        }
    }
    return true;
}

bool level_import(const char *text_file, const char *output, FILE *out) {
    p_map level = read_text_file(text_file, out, NULL, NULL);
    if (level == NULL) {
        fprintf(out, "%s: not imported, nothing written\n", text_file);
        return false;
    }
    // Into the slot its file is read into, as `vrnh-map import` does.
    const int32_t slot = level_file_slot(output);
    p_map held = maps_table[slot];
    maps_table[slot] = level;
    bool written = level_write(1, &slot, &output, out);
    map_delete(slot);
    maps_table[slot] = held;
    return written;
}

std::string level_tool_folder() {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return "";
    }
    self[length] = 0;
    char *slash = strrchr(self, '/');
    return slash != NULL ? std::string(self, (size_t)(slash - self)) : "";
}

std::string level_installed_game_folder() {
    std::string tool = level_tool_folder();
    if (tool.empty()) {
        return "";
    }
    char *resolved = realpath((tool + "/" + VRNH_GAME_FROM_BIN).c_str(), NULL);
    std::string folder = resolved != NULL ? resolved : "";
    free(resolved);
    return folder;
}
