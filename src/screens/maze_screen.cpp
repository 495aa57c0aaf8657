// The maze screen's drawing: the trace of the party and its level, the
// view and the keypad, composed into the frame gfx_draw_screen cleared.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "compose.h"
#include "maze.h"

static const char *const VIDEO_MODULE = "video";

// ------------------------------------------------------------- the scene

// The sign of a square in the level dump; 0 for a kind that has none.
static const char dump_signs[MAP_ELEMENT_COUNT] = {
    ' ',        // MAP_GROUND
    (char)0x80, // MAP_WALL
    'M',        // MAP_MAGICAL_WALL
    'D',        // MAP_DOOR
    'S',        // MAP_STAIRS
    0,          // MAP_TRAP
    'T',        // MAP_PIT
    0,          // MAP_TELEPORTATION
    0,          // MAP_BUTTON
};
static_assert(MAP_GROUND == 0 && MAP_PIT == 6 && MAP_BUTTON == 8 && MAP_ELEMENT_COUNT == 9,
              "one sign per kind, in the order of map_element");

static char dump_sign(map_element tile) {
    return (uint32_t)tile < MAP_ELEMENT_COUNT ? dump_signs[tile] : 0;
}

// The text of a maze repaint is gathered in one buffer and written with
// one call: on a large level the dump is a megabyte per repaint, and one
// write per row (or per character) costs more than the whole frame may.
// The buffer is kept from repaint to repaint; without room for all of it
// the text goes out in pieces of the fixed fallback buffer.
static char *dump_text = NULL;
static size_t dump_capacity = 0;
static char dump_fallback[UTIL_TEXT_SIZE];
// Past this the dump goes out in pieces rather than from one buffer.
constexpr size_t DUMP_MAX_BUFFER = (size_t)64 << 20;

struct dump_writer {
    char *text;
    size_t capacity, used;
};

static void dump_flush(dump_writer *out) {
    fwrite(out->text, 1, out->used, stdout);
    out->used = 0;
}

static void dump_put(dump_writer *out, char sign) {
    if (out->used == out->capacity) {
        dump_flush(out);
    }
    out->text[out->used++] = sign;
}

static void dump_line(dump_writer *out, const char *line, int length) {
    for (int i = 0; i < length && line[i] != '\0'; i++) {
        dump_put(out, line[i]);
    }
}

static dump_writer dump_begin(size_t needed) {
    if (needed > dump_capacity && needed <= DUMP_MAX_BUFFER) {
        char *grown = (char *)realloc(dump_text, needed);
        if (grown != NULL) {
            dump_text = grown;
            dump_capacity = needed;
        }
    }
    if (dump_text != NULL && dump_capacity >= needed) {
        return {dump_text, dump_capacity, 0};
    }
    return {dump_fallback, sizeof dump_fallback, 0};
}

void gfx_release_dump_buffer() {
    xfree(&dump_text);
    dump_capacity = 0;
}

// The level as text, one line per row, the party as X. A kind without a
// sign is logged as it is reached, in the middle of its row (the text
// before it written first), and shown as "?".
static void gfx_dump_scene(const map *level, const coordinates &party) {
    char header[UTIL_TEXT_SIZE];
    int team_length = snprintf(header, sizeof header, "team: (%d, %d) facing %s, motion %d\n",
                               (int)party.x, (int)party.y, facing(party.facing), (int)party.motion);
    team_length = team_length < 0 ? 0 : team_length;
    const int32_t xsize = level != NULL && level->tiles != NULL ? level->xsize : 0;
    const int32_t ysize = level != NULL && level->tiles != NULL ? level->ysize : 0;
    size_t needed = sizeof header * 2;
    if (xsize > 0 && ysize > 0) {
        const size_t row = (size_t)xsize + 1;
        needed = (size_t)ysize > (SIZE_MAX - needed) / row ? SIZE_MAX : needed + row * ysize;
    }
    dump_writer out = dump_begin(needed);
    dump_line(&out, header, team_length);
    if (level != NULL) {
        const int length =
            snprintf(header, sizeof header, "map: #%d '%s' (%d, %d)\n", (int)level->level,
                     level->name ? level->name : "", (int)level->xsize, (int)level->ysize);
        dump_line(&out, header, length < 0 ? 0 : length);
    }
    for (int32_t y = 0; y < ysize; y++) {
        const map_element *tiles = level->tiles + (size_t)y * (size_t)xsize;
        int32_t x = 0;
        while (x < xsize) {
            if (out.used == out.capacity) {
                dump_flush(&out);
            }
            // As many signs as fit, straight into the buffer; stops at a
            // kind without a sign.
            size_t room = out.capacity - out.used;
            int32_t end = (size_t)(xsize - x) < room ? xsize : x + (int32_t)room;
            char *to = out.text + out.used;
            int32_t from = x;
            for (; x < end; x++) {
                const char sign = dump_sign(tiles[x]);
                if (sign == 0) {
                    break;
                }
                *to++ = sign;
            }
            if (y == party.y && party.x >= from && party.x < x) {
                out.text[out.used + (size_t)(party.x - from)] = 'X';
            }
            out.used += (size_t)(x - from);
            if (x < end) {
                if (x == party.x && y == party.y) {
                    dump_put(&out, 'X');
                } else {
                    dump_flush(&out);
                    errorf(VIDEO_MODULE, "unrecognized tile %d in map %d at (%d,%d)", (int)tiles[x],
                           (int)level->level, (int)x, (int)y);
                    dump_put(&out, '?');
                }
                x++;
            }
        }
        dump_put(&out, '\n');
    }
    dump_flush(&out);
}

void gfx_scene_display() {
    gfx_dump_scene(team.map, team.position);
    // The frame was cleared by gfx_draw_screen just before, and nothing
    // has been drawn since: a second clear of the whole window would only
    // cost time on every repaint.
    gfx_render_maze();
    gfx_render_keypad();
    gfx_trace("redrawed SCENE\n");
}

void gfx_render_keypad_of(character_motion set, character_motion old, SDL_Surface *board,
                          SDL_Surface *target) {
    const gfx_piece &pad = gfx_keypad_piece;
    gfx_blit(board, pad.x, pad.y, pad.w, pad.h, target, pad.target_x, pad.target_y);
    if (set == old) {
        return;
    }
    for (const gfx_keypad_arrow *arrow = gfx_keypad_arrows; arrow->motion != CMOTION_STANDING;
         arrow++) {
        if (arrow->motion == set) {
            gfx_blit(board, pad.x + arrow->x_inc, pad.y + gfx_keypad_lit_offset + arrow->y_inc,
                     arrow->width, GFX_KEYPAD_ARROW_H, target, pad.target_x + arrow->x_inc,
                     pad.target_y + arrow->y_inc);
            return;
        }
    }
}

void gfx_render_keypad() {
    gfx_render_keypad_of(keypad_set, keypad_old, gfx_get_resource_buffer(RSC_BOARD1A), screen);
}
