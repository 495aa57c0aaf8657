// The maze screen's drawing: the trace of the party and its level, the
// view and the keypad, composed into the frame gfx_draw_screen cleared.
#include <cstdio>

#include "maze.h"

static const char *const VIDEO_MODULE = "video";

// ------------------------------------------------------------- the scene

// The sign of a square in the level dump; 0 for a kind that has none.
static char dump_sign(map_element tile) {
    switch (tile) {
    case MAP_GROUND:
        return ' ';
    case MAP_WALL:
        return (char)0x80;
    case MAP_MAGICAL_WALL:
        return 'M';
    case MAP_DOOR:
        return 'D';
    case MAP_STAIRS:
        return 'S';
    case MAP_PIT:
        return 'T';
    default:
        return 0;
    }
}

// The level as text, one line per row, the party as X. A kind without a
// sign is logged as it is reached, in the middle of its row, and shown as
// "?".
static void gfx_dump_level(const map *level) {
    char row[UTIL_TEXT_SIZE];
    for (int32_t y = 0; y < level->ysize; y++) {
        size_t used = 0;
        for (int32_t x = 0; x < level->xsize; x++) {
            char sign = 'X';
            if (x != team.position.x || y != team.position.y) {
                map_element tile;
                void *element;
                map_get_tile(x, y, &tile, &element);
                sign = dump_sign(tile);
                if (sign == 0) {
                    fwrite(row, 1, used, stdout);
                    used = 0;
                    errorf(VIDEO_MODULE, "unrecognized tile %d in map %d at (%d,%d)", (int)tile,
                           (int)level->level, (int)x, (int)y);
                    sign = '?';
                }
            }
            row[used++] = sign;
            if (used == sizeof row) {
                fwrite(row, 1, used, stdout);
                used = 0;
            }
        }
        fwrite(row, 1, used, stdout);
        fputc('\n', stdout);
    }
}

void gfx_scene_display() {
    printf("team: (%d, %d) facing %s, motion %d\n", (int)team.position.x, (int)team.position.y,
           facing(team.position.facing), (int)team.position.motion);
    const map *level = team.map;
    if (level != NULL) {
        printf("map: #%d '%s' (%d, %d)\n", (int)level->level, level->name ? level->name : "",
               (int)level->xsize, (int)level->ysize);
        gfx_dump_level(level);
    }
    // The frame was cleared by gfx_draw_screen just before, and nothing
    // has been drawn since: a second clear of the whole window would only
    // cost time on every repaint.
    gfx_render_maze();
    gfx_render_keypad();
    gfx_trace("redrawed SCENE\n");
}

void gfx_render_keypad() {
    SDL_Surface *board = gfx_get_resource_buffer(RSC_BOARD1A);
    const gfx_piece &pad = gfx_keypad_piece;
    gfx_blit(board, pad.x, pad.y, pad.w, pad.h, screen, pad.target_x, pad.target_y);
    if (keypad_set == keypad_old) {
        return;
    }
    for (const gfx_keypad_arrow *arrow = gfx_keypad_arrows; arrow->motion != CMOTION_STANDING;
         arrow++) {
        if (arrow->motion == keypad_set) {
            gfx_blit(board, pad.x + arrow->x_inc, pad.y + gfx_keypad_lit_offset + arrow->y_inc,
                     arrow->width, GFX_KEYPAD_ARROW_H, screen, pad.target_x + arrow->x_inc,
                     pad.target_y + arrow->y_inc);
            return;
        }
    }
}
