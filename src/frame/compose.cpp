// Screen composition: the one place where a frame of the main loop is
// composed and shown, by the drawing the screen table gives the handler
// on top.
#include <cstdio>

#include "IO.h"
#include "compose.h"
#include "gfx.h"
#include "stack.h"

static const char *const VIDEO_MODULE = "video";

void gfx_trace(const char *line) {
    fputs(line, stdout);
    fflush(stdout);
}

void gfx_draw_screen() {
    if (redraw || first_time) {
        const game_handlers handler = get_current_game_handler();
        const core_screen *screen = stack_screen(handler);
        if (screen == NULL || !screen->composed) {
            fatalf(VIDEO_MODULE, "illegal call to gfx_draw_screen: bad game handler %d",
                   (int)handler);
        }
        void (*const draw)() = screen->draw;
        if (draw != NULL) {
            gfx_clear_frame();
            draw();
        }
        if (mouse.pointer == NULL) {
            SDL_ShowCursor(1);
        }
        if (draw != NULL) {
            gfx_flush();
        }
    }
    first_time = false;
    redraw = false;
}
