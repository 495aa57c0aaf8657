// The team file: the party's position, the slot of its map and its
// formation as member indices, 32-bit little-endian values. It is read
// whole or changes nothing, and written whole or not at all.
#include "files.h"

static const char *const TEAM_MODULE = "game.team";

// The slot written for a party that stands on no map.
static const uint32_t TEAM_NO_MAP = 0xFFFFFFFF;

// Members are not records yet: their hooks add nothing to the file.
void team_save_character(fileHandle, p_team_character) {}
void team_load_character(fileHandle, p_team_character *) {}

static uint32_t team_map_slot() {
    for (uint32_t slot = 0; team.map != NULL && slot < MAPS_COUNT; slot++) {
        if (maps_table[slot] == team.map) {
            return slot;
        }
    }
    return TEAM_NO_MAP;
}

void team_save(const char *datafile) {
    info(TEAM_MODULE, "saving team..");
    util_replacement written;
    if (!map_file_create(&written, datafile, TEAM_MODULE, "team")) {
        return;
    }
    fileHandle out = written.file;
    team_save_character(out, team.red);
    team_save_character(out, team.yellow);
    team_save_character(out, team.green);
    team_save_character(out, team.blue);
    const uint32_t values[] = {
        (uint32_t)team.position.x,
        (uint32_t)team.position.y,
        (uint32_t)team.position.level,
        (uint32_t)team.position.facing,
        (uint32_t)team.position.motion,
        team_map_slot(),
        team_character_index(team.leader),
        team_character_index(team.front_left),
        team_character_index(team.front_right),
        team_character_index(team.rear_left),
        team_character_index(team.rear_right),
    };
    for (uint32_t value : values) {
        map_file_write_value(out, value);
    }
    if (map_file_close_written(&written)) {
        info(TEAM_MODULE, "team saved");
    }
}

void team_load(const char *datafile) {
    info(TEAM_MODULE, "loading team..");
    bool not_regular = false;
    fileHandle in = util_open_regular(datafile, &not_regular);
    if (in == NULL) {
        errorf(TEAM_MODULE, "cannot load team from file %s%s",
               datafile != NULL ? datafile : "(null)", not_regular ? ": not a regular file" : "");
        return;
    }
    team_load_character(in, &team.red);
    team_load_character(in, &team.yellow);
    team_load_character(in, &team.green);
    team_load_character(in, &team.blue);
    // Read whole before anything changes: a file that falls short leaves
    // the party as it was instead of half overwritten with zeros. Each
    // value that is not there logs its own "write error".
    uint32_t values[11];
    bool complete = true;
    for (uint32_t &value : values) {
        complete = map_file_read_value(in, &value) && complete;
    }
    fclose(in);
    if (!complete) {
        errorf(TEAM_MODULE, "team file %s is too short, team left as it was", datafile);
        return;
    }
    team.position.x = (int32_t)values[0];
    team.position.y = (int32_t)values[1];
    team.position.level = (int32_t)values[2];
    team.position.facing = (character_facing)values[3];
    team.position.motion = (character_motion)values[4];
    uint32_t slot = values[5];
    if (slot == TEAM_NO_MAP) {
        team.map = NULL;
    } else if (slot < MAPS_COUNT) {
        team.map = maps_table[slot];
    } else {
        errorf(TEAM_MODULE, "illegal map slot #%lu in team file %s, map left as it was",
               (unsigned long)slot, datafile);
    }
    p_team_character *places[] = {&team.leader, &team.front_left, &team.front_right,
                                  &team.rear_left, &team.rear_right};
    for (int place = 0; place < 5; place++) {
        *places[place] = team_character_pointer(values[6 + place]);
    }
    info(TEAM_MODULE, "team loaded");
}
