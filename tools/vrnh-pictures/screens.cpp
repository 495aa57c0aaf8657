// The full-screen pictures: the logo and the title of the intro, the menu
// and the credits. Only the top 200 rows show at the default height, so
// everything that must be read stays above row 190.
#include <cmath>

#include "menu.h"
#include "pictures.h"

constexpr int VISIBLE_H = 200;

// A dim wall of large blocks behind the text.
static void backdrop(image &img, double brightness) {
    for (int y = 0; y < img.h; y++) {
        int course = y / 12;
        for (int x = 0; x < img.w; x++) {
            int shifted = x + (course % 2) * 12;
            int block = shifted / 24;
            bool mortar = y % 12 == 0 || shifted % 24 == 0;
            double b =
                brightness * (0.85 + 0.1 * noise(block, course, 60) + 0.05 * noise(x, y, 61));
            if (mortar) {
                b *= 0.5;
            }
            image_set(img, x, y, shade(RAMP_STONE, b));
        }
    }
}

// A bevelled frame of iron.
static void plate(image &img, int x, int y, int w, int h, const ramp &face, double b) {
    image_fill(img, x, y, w, h, shade(face, b));
    image_fill(img, x, y, w, 1, shade(face, b * 1.4));
    image_fill(img, x, y, 1, h, shade(face, b * 1.4));
    image_fill(img, x, y + h - 1, w, 1, shade(face, b * 0.5));
    image_fill(img, x + w - 1, y, 1, h, shade(face, b * 0.5));
}

// Big letters in gold with a dark outline.
static void title_text(image &img, int cx, int y, const char *text, int scale) {
    int left = cx - text_width(text, scale) / 2;
    uint8_t outline = shade(RAMP_RED, 0.2);
    for (int dy = -1; dy <= 2; dy++) {
        for (int dx = -1; dx <= 2; dx++) {
            text_draw(img, left + dx, y + dy, text, scale, outline);
        }
    }
    text_draw(img, left, y, text, scale, shade(RAMP_GOLD, 0.95));
    // the lower half of every letter a shade darker, like cast metal
    for (int j = y + FONT_H * scale / 2; j < y + FONT_H * scale; j++) {
        for (int i = left; i < left + text_width(text, scale); i++) {
            if (image_get(img, i, j) == shade(RAMP_GOLD, 0.95)) {
                image_set(img, i, j, shade(RAMP_GOLD, 0.75));
            }
        }
    }
}

mark_point logo_mark(double x, double y, double pixel) {
    const double ring_outer = 41.5;
    double r = hypot(x, y);
    if (r >= ring_outer) {
        return {false, NULL, 0};
    }
    if (r >= ring_outer - fmax(5, 1.5 * pixel)) {
        return {true, &RAMP_GOLD, r > ring_outer - fmax(2, 0.6 * pixel) ? 0.6 : 0.9};
    }
    // the helm: a dome over a brow band as wide as the helm at its row, a
    // slit for the eyes, cheeks narrowing to the chin, a nose guard; lit
    // from the left
    double dx = fabs(x);
    double guard = fmax(2, 0.6 * pixel);
    if (y >= -fmax(1, 0.8 * pixel) && y < 0 && r < 24) {
        return {true, &RAMP_GOLD, 0.8};
    }
    bool dome = y < 0 && r < 24;
    bool face = y >= 0 && y < 22 && dx < 24 - y * 0.35;
    bool slit = y >= 2 && y < 2 + fmax(4, 1.2 * pixel) && dx < 18 && dx > guard;
    bool nose = y >= 0 && y < 16 && dx <= guard;
    if ((dome || face) && !slit) {
        return {true, &RAMP_IRON, nose ? 0.95 : 0.45 + 0.4 * (1 - (x + 24) / 48.0)};
    }
    return {true, NULL, 0};
}

image screen_logo() {
    image img = image_new(PICTURE_W, PICTURE_H, COL_BLACK);
    // Distances are taken from pixel centres about a centre between
    // pixels, so that the ring and the helm are symmetric and the ring is
    // smooth on its axes too.
    const double cx = 160, cy = 72;
    for (int y = (int)cy - 44; y <= (int)cy + 44; y++) {
        for (int x = (int)cx - 44; x <= (int)cx + 44; x++) {
            mark_point mark = logo_mark(x + 0.5 - cx, y + 0.5 - cy, 1);
            if (mark.material != NULL) {
                image_set(img, x, y, shade(*mark.material, mark.brightness));
            }
        }
    }
    text_centred(img, 160, 128, "THE VORNHELM TEAM", 2, COL_WHITE, COL_GREY_DARK);
    text_centred(img, 160, 152, "PRESENTS", 1, COL_GREY_LIGHT, COL_GREY_DARK);
    return img;
}

image screen_title() {
    image img = image_new(PICTURE_W, PICTURE_H, COL_BLACK);
    backdrop(img, 0.2);
    plate(img, 20, 40, 280, 100, RAMP_IRON, 0.18);
    title_text(img, 160, 58, "VORNHELM", 5);
    text_centred(img, 160, 112, "INTO THE HALLS OF STONE", 1, COL_GREY_LIGHT, COL_BLACK);
    text_centred(img, 160, 165, "BEOS EDITION", 2, shade(RAMP_GOLD, 0.8), COL_BLACK);
    return img;
}

// The menu answers a click only in its play box: the button is drawn there,
// all of it and nothing beyond, in colours no other pixel of the menu has,
// and everything else is plain text on flat panels, which look like no
// control.
image screen_menu() {
    image img = image_new(PICTURE_W, PICTURE_H, COL_BLACK);
    backdrop(img, 0.22);
    title_text(img, 160, 8, "VORNHELM", 3);

    const int bx = MENU_PLAY_BOX_X, by = MENU_PLAY_BOX_Y, bw = MENU_PLAY_BOX_W,
              bh = MENU_PLAY_BOX_H;
    const char *const invitation = "TO PLAY, PRESS ENTER OR CLICK";
    const int text_x = bx - 5 - text_width(invitation, 1);
    text_draw(img, text_x + 1, by + (bh - FONT_H) / 2 + 1, invitation, 1, COL_BLACK);
    text_draw(img, text_x, by + (bh - FONT_H) / 2, invitation, 1, COL_WHITE);
    plate(img, bx, by, bw, bh, RAMP_RED, 0.75);
    for (int j = 0; j < 7; j++) {
        int half = j < 4 ? j : 6 - j;
        image_fill(img, bx + 4, by + 3 + j, half + 1, 1, shade(RAMP_GOLD, 1.0));
    }

    // Every control of the game, in the maze and here.
    struct key_line {
        const char *key; // NULL: a heading over the lines that follow
        const char *action;
    };
    static const key_line keys[] = {
        {NULL, "NUM LOCK AND CAPS LOCK OFF FOR EVERY KEY"},
        {"ENTER", "START A GAME"},
        {"ESC", "CREDITS, THEN QUIT"},
        {NULL, "IN THE MAZE"},
        {"KEYPAD 4 5 6", "TURN LEFT, STEP, TURN RIGHT"},
        {"KEYPAD 1 2 3", "STEP LEFT, BACK, RIGHT"},
        {"LEFT CLICK", "THE KEYPAD, A DOOR BUTTON"},
        {"MIDDLE CLICK", "INVENTORY, AND BACK"},
        {"ESC", "LEAVE FOR THIS MENU"},
        {"F12", "SCREENSHOT, ANY TIME"},
    };
    const int top = 64, line_h = 12;
    const int lines = (int)(sizeof(keys) / sizeof(keys[0]));
    image_fill(img, 12, top, 296, lines * line_h + 10, shade(RAMP_IRON, 0.1));
    image_frame(img, 12, top, 296, lines * line_h + 10, shade(RAMP_IRON, 0.25));
    int y = top + 6;
    for (const key_line &k : keys) {
        if (k.key == NULL) {
            text_draw(img, 24, y, k.action, 1, shade(RAMP_GOLD, 0.9));
        } else {
            text_draw(img, 24, y, k.key, 1, COL_WHITE);
            text_draw(img, 116, y, k.action, 1, COL_GREY_LIGHT);
        }
        y += line_h;
    }
    static_assert(64 + 10 * 12 + 10 < VISIBLE_H, "the key panel shows at the default height");
    return img;
}

image screen_credits() {
    image img = image_new(PICTURE_W, PICTURE_H, COL_BLACK);
    backdrop(img, 0.14);
    title_text(img, 160, 10, "VORNHELM", 4);
    struct line {
        const char *text;
        bool heading;
    };
    static const line lines[] = {
        {"MADE BY", true},  {"THE VORNHELM TEAM", false},
        {"PICTURES", true}, {"DRAWN BY OUR OWN GENERATOR", false},
        {"LEVELS", true},   {"BUILT BY OUR OWN LEVEL TOOL", false},
    };
    int y = 56;
    for (const line &l : lines) {
        text_centred(img, 160, y, l.text, 1,
                     l.heading ? shade(RAMP_GOLD, 0.85) : (uint8_t)COL_WHITE, COL_BLACK);
        y += l.heading ? 12 : 20;
    }
    text_centred(img, 160, 168, "THANK YOU FOR PLAYING", 2, COL_GREY_LIGHT, COL_BLACK);
    static_assert(168 + FONT_H * 2 < VISIBLE_H, "the last line shows at the default height");
    return img;
}
