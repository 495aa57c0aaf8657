// Screen composition: the one place where a frame of the main loop is
// composed and shown, for the screen of the handler on top.
#include <cstdio>

#include "IO.h"
#include "core.h"
#include "gfx.h"

static const char *const VIDEO_MODULE = "video";

void gfx_show_picture(gfx_resources resource) {
    gfx_load_palette(resource);
    gfx_blit(gfx_get_resource_buffer(resource), 0, 0, (uint32_t)gfx_get_resource_width(resource),
             (uint32_t)gfx_get_resource_height(resource), screen, 0, 0);
}

// The traces of a repaint go to standard output as they are, whatever the
// verbosity; flushed so that a reader of a pipe sees each repaint at once.
static void trace(const char *line) {
    fputs(line, stdout);
    fflush(stdout);
}

void gfx_menu_display() {
    gfx_show_picture(RSC_MENU);
    trace("redrawed MENU\n");
}

void gfx_inventory_display() {
    trace("redrawed INVENTORY\n");
}

void gfx_draw_screen() {
    if (redraw || first_time) {
        game_handlers handler = get_current_game_handler();
        bool shown = true;
        switch (handler) {
        case GHANDLER_MENU:
            gfx_clear(screen);
            gfx_menu_display();
            break;
        case GHANDLER_MAZE:
            gfx_clear(screen);
            gfx_scene_display();
            break;
        case GHANDLER_INVENTORY:
            gfx_clear(screen);
            gfx_inventory_display();
            break;
        case GHANDLER_OPTIONS:
        case GHANDLER_HELP:
        case GHANDLER_FILE_MANAGER:
        case GHANDLER_PAUSED:
            shown = false;
            break;
        default:
            fatalf(VIDEO_MODULE, "illegal call to gfx_draw_screen: bad game handler %d",
                   (int)handler);
        }
        if (mouse.pointer == NULL) {
            SDL_ShowCursor(1);
        }
        if (shown) {
            gfx_flush();
        }
    }
    first_time = false;
    redraw = false;
}
