// Level and team files: the 32-bit values they are made of, and the
// readers and writers of a whole level, its records and lists, and the
// party.
#ifndef VRNH_FILES_H
#define VRNH_FILES_H

#include <cstdint>
#include <cstdio>

#include "world.h"

// --------------------------------------------------------- map file format

// An open file of the C library, as the readers and writers take it.
typedef FILE *fileHandle;

// The 32-bit little-endian values of level and team files. Each value not
// written or read in full logs "write error" (module "game.map") and gives
// false; an unread value reads as 0. (The level reader itself reports a
// file that falls short once and reads nothing after it.)
bool map_file_write_value(fileHandle out, uint32_t value);
bool map_file_read_value(fileHandle in, uint32_t *value);
// The value of four bytes of a file, the lowest first.
inline uint32_t map_file_value_of(const unsigned char bytes[4]) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
}
// A level or team file to write whole or not at all (util_replace_open):
// false, with "cannot save WHAT to file PATH" (and ": not a regular file"
// when that is why) logged under `module`, when it cannot be begun.
bool map_file_create(util_replacement *out, const char *datafile, const char *module,
                     const char *what);
// Closes and puts in place a file written with the above; true when every
// byte reached it. A failure to flush, close or rename logs "write error"
// unless a write already failed, and leaves the earlier file as it was.
bool map_file_close_written(util_replacement *out);

// Called for every problem the level reader logs, with the byte offset of
// the value it was reading and the square (x, y) whose element it was
// reading, or -1 and -1 outside the element block. The level tool sets it
// to report each problem with its place; NULL otherwise.
typedef void (*map_file_problem_hook)(const char *text, uint64_t offset, int32_t x, int32_t y);
extern map_file_problem_hook map_file_problem_reporter;

void map_save(const char *datafile, int32_t map_index);
// map_save, telling whether the file now holds the whole map.
bool map_save_written(const char *datafile, int32_t map_index);
// Reads a level file into its slot, deleting what the slot held; true when
// the level is there whole. A file that cannot be read or is damaged
// leaves the slot empty, with the reason logged.
bool map_load(const char *datafile, int32_t map_index);

void map_save_element(fileHandle out, map_element type, const void *data);
void map_save_element_list(fileHandle out, map_element type, const list *element_list);
void map_save_character(fileHandle out, const map_character *data);
void map_save_character_list(fileHandle out, const list *character_list);
void map_save_item(fileHandle out, const map_item *data);
void map_save_item_list(fileHandle out, const list *item_list);

void map_load_element(fileHandle in, map_element type, ptr *data);
void map_load_element_list(fileHandle in, map_element type, p_list *element_list);
void map_load_character(fileHandle in, p_map_character *data);
void map_load_character_list(fileHandle in, p_list *character_list);
void map_load_item(fileHandle in, p_map_item *data);
void map_load_item_list(fileHandle in, p_list *item_list);

// --------------------------------------------------------------- team file

void team_save(const char *datafile);
void team_load(const char *datafile);
void team_save_character(fileHandle out, p_team_character data);
void team_load_character(fileHandle in, p_team_character *data);

#endif
