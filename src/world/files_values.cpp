// The 32-bit values that level and team files are made of, and the
// opening and closing of a file written whole or not at all: a file is
// written beside its name and renamed over it once complete, so a failed
// write leaves the earlier file whole.
#include "files.h"

static const char *const MAP_MODULE = "game.map";

bool map_file_write_value(fileHandle out, uint32_t value) {
    const unsigned char bytes[4] = {
        (unsigned char)(value & 0xFF), (unsigned char)(value >> 8 & 0xFF),
        (unsigned char)(value >> 16 & 0xFF), (unsigned char)(value >> 24 & 0xFF)};
    if (fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes) {
        error(MAP_MODULE, "write error");
        return false;
    }
    return true;
}

bool map_file_read_value(fileHandle in, uint32_t *value) {
    *value = 0;
    unsigned char bytes[4];
    if (fread(bytes, 1, sizeof bytes, in) != sizeof bytes) {
        error(MAP_MODULE, "write error");
        return false;
    }
    *value = map_file_value_of(bytes);
    return true;
}

bool map_file_create(util_replacement *out, const char *datafile, const char *module,
                     const char *what) {
    bool not_regular = false;
    if (util_replace_open(out, datafile, &not_regular)) {
        return true;
    }
    errorf(module, "cannot save %s to file %s%s", what, datafile != NULL ? datafile : "(null)",
           not_regular ? ": not a regular file" : "");
    return false;
}

bool map_file_close_written(util_replacement *out) {
    bool written = !ferror(out->file);
    if (!util_replace_commit(out) && written) {
        error(MAP_MODULE, "write error");
        written = false;
    }
    return written;
}
