// The present's enlargement: every window pixel against a reference worked
// out pixel by pixel, at every scale, through gfx_flush on the real window
// surface and through gfx_enlarge on surfaces of awkward sizes.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gfx.h"

namespace {

const video_options_set default_video = {320, 200, 8, 1, 0, 0, 20};

Uint8 *pixel_at(SDL_Surface *s, int x, int y) {
    return (Uint8 *)s->pixels + y * s->pitch + x;
}

// A logical frame where neighbouring pixels differ.
Uint8 frame_pixel(int x, int y) {
    return (Uint8)(x * 7 + y * 13 + (x ^ y) + 1);
}

// Draws the frame of w by h pixels into the top-left corner and fills the
// rest of the surface with a value no frame pixel has there.
void draw_frame(SDL_Surface *s, int w, int h) {
    memset(s->pixels, 0xee, (size_t)s->pitch * s->h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            *pixel_at(s, x, y) = frame_pixel(x, y);
        }
    }
}

// Every pixel of the k*w by k*h window against the replicated frame, and
// what lies outside it untouched.
void expect_enlarged(SDL_Surface *s, int w, int h, int k) {
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->pitch; x++) {
            Uint8 expected = x < k * w && y < k * h ? frame_pixel(x / k, y / k) : 0xee;
            ASSERT_EQ(*pixel_at(s, x, y), expected) << "k=" << k << " at (" << x << "," << y << ")";
        }
    }
}

class Present : public testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        video_options = default_video;
        video_options.scale = GetParam();
        screen = SDL_SetVideoMode(320 * GetParam(), 200 * GetParam(), 8, 0);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        SDL_Surface *temporary = SDL_CreateRGBSurface(0, screen->w, screen->h, 8, 0, 0, 0, 0);
        shadow = SDL_DisplayFormat(temporary);
        SDL_FreeSurface(temporary);
        ASSERT_NE(shadow, nullptr);
    }
    void TearDown() override {
        SDL_FreeSurface(shadow);
        shadow = NULL;
        screen = NULL;
        SDL_Quit();
        video_options = default_video;
    }
};

} // namespace

TEST_P(Present, FlushReplicatesEveryLogicalPixel) {
    const int k = GetParam();
    draw_frame(screen, 320, 200);
    gfx_flush();
    if (k == 1) {
        // Nothing to enlarge: the window is left as drawn.
        for (int y = 0; y < 200; y++) {
            for (int x = 0; x < 320; x++) {
                ASSERT_EQ(*pixel_at(screen, x, y), frame_pixel(x, y));
            }
        }
        return;
    }
    expect_enlarged(screen, 320, 200, k);
}

TEST_P(Present, ClearingTheFrameOnlyEndsLikeClearingTheWindow) {
    // A stale enlarged picture everywhere, then a frame that draws only a
    // few pixels: after the present both clears leave the same window.
    std::vector<Uint8> windows[2];
    for (int way = 0; way < 2; way++) {
        memset(screen->pixels, 0x5a, (size_t)screen->pitch * screen->h);
        if (way == 0) {
            gfx_clear(screen);
        } else {
            gfx_clear_frame();
        }
        gfx_set_pixel(screen, 3, 4, 9);
        gfx_set_pixel(screen, 319, 199, 9);
        gfx_flush();
        const Uint8 *pixels = (const Uint8 *)screen->pixels;
        windows[way].assign(pixels, pixels + (size_t)screen->pitch * screen->h);
    }
    EXPECT_TRUE(windows[0] == windows[1]);
}

TEST_P(Present, OnePixelBecomesOneBlock) {
    const int k = GetParam();
    for (auto [x, y] : {std::pair<int, int>{10, 5}, {0, 0}, {319, 199}, {319, 0}, {0, 199}}) {
        gfx_clear(screen);
        gfx_set_pixel(screen, x, y, 42);
        gfx_flush();
        int lit = 0;
        for (int wy = 0; wy < screen->h; wy++) {
            for (int wx = 0; wx < screen->w; wx++) {
                bool in_block = wx / k == x && wy / k == y;
                if (k == 1 || in_block) {
                    lit += *pixel_at(screen, wx, wy) == 42;
                }
                if (in_block) {
                    ASSERT_EQ(*pixel_at(screen, wx, wy), 42) << x << "," << y;
                } else if (k > 1) {
                    ASSERT_EQ(*pixel_at(screen, wx, wy), 0) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(lit, k * k);
    }
}

TEST_P(Present, DrawingAloneDoesNotEnlarge) {
    gfx_clear(screen);
    SDL_Surface *picture = SDL_CreateRGBSurface(0, 4, 4, 8, 0, 0, 0, 0);
    // Same palette as the window, so the indices are copied unchanged.
    SDL_SetColors(picture, screen->format->palette->colors, 0, 256);
    memset(picture->pixels, 9, (size_t)picture->pitch * 4);
    gfx_blit(picture, 0, 0, 4, 4, screen, 2, 3);
    SDL_FreeSurface(picture);
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 12; x++) {
            bool drawn = x >= 2 && x < 6 && y >= 3 && y < 7;
            ASSERT_EQ(*pixel_at(screen, x, y), drawn ? 9 : 0) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, Present, testing::Values(1, 2, 3, 4));

// Sizes whose rows do not split into whole vector steps, on surfaces with
// room to the right and below: only the k*w by k*h corner is rewritten,
// row after row by the surface's own pitch.
TEST(Enlarge, OddSizesAndWidePitches) {
    struct size_case {
        int w, h, extra_w, extra_h;
    };
    for (size_case c : {size_case{1, 1, 0, 0},
                        {7, 3, 5, 2},
                        {17, 2, 0, 1},
                        {37, 5, 13, 0},
                        {320, 200, 4, 0},
                        {33, 9, 64, 3}}) {
        for (int k = 2; k <= 4; k++) {
            SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, k * c.w + c.extra_w,
                                                  k * c.h + c.extra_h, 8, 0, 0, 0, 0);
            ASSERT_NE(s, nullptr);
            draw_frame(s, c.w, c.h);
            gfx_enlarge(s, c.w, c.h, k);
            expect_enlarged(s, c.w, c.h, k);
            SDL_FreeSurface(s);
        }
    }
}

// A frame larger than the surface can hold enlarged is cut to what fits.
TEST(Enlarge, NeverWritesPastTheSurface) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 40, 8, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    draw_frame(s, 32, 20);
    gfx_enlarge(s, 320, 200, 2);
    expect_enlarged(s, 32, 20, 2);
    SDL_FreeSurface(s);
}

TEST(Enlarge, ScalesOutsideTwoToFourChangeNothing) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 20, 8, 0, 0, 0, 0);
    draw_frame(s, 8, 4);
    std::vector<Uint8> before((Uint8 *)s->pixels, (Uint8 *)s->pixels + s->pitch * s->h);
    for (int k : {0, 1, 5, -2}) {
        gfx_enlarge(s, 8, 4, k);
        EXPECT_EQ(memcmp(before.data(), s->pixels, before.size()), 0) << k;
    }
    SDL_FreeSurface(s);
}

TEST(PixelAccess, RowsGoByThePitch) {
    // 13 pixels wide: SDL pads each row to 16 bytes.
    SDL_Surface *surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 13, 5, 8, 0, 0, 0, 0);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->pitch, 16);
    memset(surface->pixels, 0, (size_t)surface->pitch * surface->h);
    gfx_set_pixel(surface, 12, 4, 7);
    EXPECT_EQ(((Uint8 *)surface->pixels)[4 * 16 + 12], 7);
    EXPECT_EQ(gfx_get_pixel(surface, 12, 4), 7);
    EXPECT_EQ(gfx_get_pixel(surface, 0, 4), 0);
    SDL_FreeSurface(surface);
}

// A drawing call copies as SDL's clipping blit does, whichever way it
// takes: the same pixels land for rectangles inside, across the edges and
// outside both surfaces, and against a clip rectangle.
TEST(Drawing, CopiesExactlyAsTheClippingBlit) {
    SDL_Surface *source = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 30, 8, 0, 0, 0, 0);
    SDL_Surface *ours = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, 8, 0, 0, 0, 0);
    SDL_Surface *theirs = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, 8, 0, 0, 0, 0);
    ASSERT_TRUE(source && ours && theirs);
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++) {
        colours[i] = {(Uint8)i, (Uint8)(i * 3), (Uint8)(255 - i), 0};
    }
    for (SDL_Surface *s : {source, ours, theirs}) {
        SDL_SetColors(s, colours, 0, 256);
    }
    for (int y = 0; y < source->h; y++) {
        for (int x = 0; x < source->w; x++) {
            *pixel_at(source, x, y) = (Uint8)(1 + x + 40 * y);
        }
    }
    struct Case {
        uint32_t sx, sy, sw, sh, tx, ty;
        bool clipped; // the targets clip to (5, 6, 40, 30)
    } cases[] = {
        {0, 0, 40, 30, 0, 0, false},
        {3, 4, 10, 7, 20, 9, false},
        {30, 20, 30, 30, 50, 40, false},
        {0, 0, 320, 240, 0, 0, false},
        {0, 0, 40, 30, 60, 45, false},
        {0, 0, 40, 30, 64, 48, false},
        {0, 0, 40, 30, 65530, 65530, false},   // narrowed to -6, -6
        {65533, 65534, 20, 20, 10, 10, false}, // a source corner before the surface
        {50, 0, 10, 10, 0, 0, false},
        {0, 0, 0, 5, 0, 0, false},
        {0, 0, 40, 30, 0, 0, true},
        {10, 10, 40, 30, 30, 20, true},
    };
    for (const Case &c : cases) {
        for (SDL_Surface *t : {ours, theirs}) {
            memset(t->pixels, 0, (size_t)t->pitch * t->h);
            if (c.clipped) {
                SDL_Rect clip = {5, 6, 40, 30};
                SDL_SetClipRect(t, &clip);
            } else {
                SDL_SetClipRect(t, NULL);
            }
        }
        gfx_blit(source, c.sx, c.sy, c.sw, c.sh, ours, c.tx, c.ty);
        SDL_Rect from = {(Sint16)c.sx, (Sint16)c.sy, (Uint16)c.sw, (Uint16)c.sh};
        SDL_Rect to = {(Sint16)c.tx, (Sint16)c.ty, (Uint16)c.sw, (Uint16)c.sh};
        SDL_BlitSurface(source, &from, theirs, &to);
        EXPECT_EQ(memcmp(ours->pixels, theirs->pixels, (size_t)ours->pitch * ours->h), 0)
            << c.sx << "," << c.sy << " " << c.sw << "x" << c.sh << " to " << c.tx << "," << c.ty;
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(ours);
    SDL_FreeSurface(theirs);
}
