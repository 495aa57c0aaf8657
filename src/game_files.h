// Level and team files: the 32-bit values they are made of, and the
// readers and writers of a whole level, its records and lists, and the
// party.
#ifndef VRNH_GAME_FILES_H
#define VRNH_GAME_FILES_H

#include <cstdint>
#include <cstdio>

#include "game_world.h"

// --------------------------------------------------------- map file format

// The 32-bit little-endian values of level and team files. A value not
// written or read in full logs "write error" (module "game.map") and gives
// false; an unread value reads as 0. Once a stream has hit its end or an
// error, further reads give 0 and false without another line.
bool map_file_write_value(FILE *out, uint32_t value);
bool map_file_read_value(FILE *in, uint32_t *value);
// Closes a file written with the above; true when every byte reached it
// (a failure to flush logs "write error").
bool map_file_close_written(FILE *out);

void map_save(const char *datafile, int32_t map_index);
void map_load(const char *datafile, int32_t map_index);

void map_save_element(FILE *out, map_element type, const void *data);
void map_save_element_list(FILE *out, map_element type, const list *element_list);
void map_save_character(FILE *out, const map_character *data);
void map_save_character_list(FILE *out, const list *character_list);
void map_save_item(FILE *out, const map_item *data);
void map_save_item_list(FILE *out, const list *item_list);

void map_load_element(FILE *in, map_element type, void **data);
void map_load_element_list(FILE *in, map_element type, p_list *element_list);
void map_load_character(FILE *in, p_map_character *data);
void map_load_character_list(FILE *in, p_list *character_list);
void map_load_item(FILE *in, p_map_item *data);
void map_load_item_list(FILE *in, p_list *item_list);

// --------------------------------------------------------------- team file

void team_save(const char *datafile);
void team_load(const char *datafile);
void team_save_character(FILE *out, p_team_character data);
void team_load_character(FILE *in, p_team_character *data);

#endif
