// The level tool's commands, in the files of the program itself: what
// check finds in a pair, which import and play act on too.
#ifndef VRNH_MAP_H
#define VRNH_MAP_H

#include <cstdio>
#include <string>

#include "level_tools.h"

struct checker {
    const char *files[MAPS_COUNT];
    int problems;
    FILE *out;
    // Slots whose file could not be read: that is reported, and what
    // leads into them is not checked.
    bool unread[MAPS_COUNT];
    // For one level of a pair: every problem of the level in this slot,
    // and of the other level only what leads into it. -1: the whole pair.
    int32_t focus;
};

// In vrnh_map.cpp.
void check_pair_problems(checker *state);
void forget_levels();
bool regular_file(const char *path);
bool write_pair(const std::string &dir);

// vrnh-map play [--force] FILE0 FILE1 [SWITCH...]
int command_play(int argc, char **argv);

#endif
