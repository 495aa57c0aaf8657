// The level tool's commands, in the files of the program itself; what
// check finds in a pair, which import and play act on too, is the level
// tools' (level_pair.cpp).
#ifndef VRNH_MAP_H
#define VRNH_MAP_H

#include <cstdio>
#include <string>

#include "level_tools.h"

// In vrnh_map.cpp.
bool regular_file(const char *path);
bool write_pair(const std::string &dir);

// vrnh-map play [--force] FILE0 FILE1 [SWITCH...]
int command_play(int argc, char **argv);

#endif
