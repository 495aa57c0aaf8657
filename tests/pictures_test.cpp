// The ten pictures shipped in data/gfx/: what the game needs of them, and
// that the maze boards fit the piece tables that cut them.
#include <set>
#include <string>

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include "gfx.h"
#include "maze.h"
#include "menu.h"
#include "scratch.h"

namespace {

// In the order of the resource values.
const char *const picture_files[] = {"set1A.png", "set2A.png",  "set1B.png", "set2B.png",
                                     "set1C.png", "set1D.png",  "logo.png",  "title.png",
                                     "menu.png",  "credits.png"};
static_assert(sizeof(picture_files) / sizeof(picture_files[0]) == RSC_UNKNOWN,
              "one file per resource");

class ShippedPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int r = 0; r < RSC_UNKNOWN; r++) {
            std::string path = source_dir() + "/data/gfx/" + picture_files[r];
            pictures[r] = IMG_Load(path.c_str());
            ASSERT_NE(pictures[r], nullptr) << path << ": " << IMG_GetError();
        }
    }
    void TearDown() override {
        for (SDL_Surface *&picture : pictures) {
            if (picture != NULL) {
                SDL_FreeSurface(picture);
            }
        }
    }

    // Pixels of the rectangle that hold the key index.
    static int keyed_pixels(SDL_Surface *board, int x, int y, int w, int h) {
        int keyed = 0;
        for (int j = y; j < y + h; j++) {
            for (int i = x; i < x + w; i++) {
                keyed += ((uint8_t *)board->pixels)[j * board->pitch + i] == GFX_KEY_INDEX;
            }
        }
        return keyed;
    }
    static int keyed_pixels(SDL_Surface *board, const gfx_piece &p) {
        return keyed_pixels(board, p.x, p.y, p.w, p.h);
    }

    // Pixels that differ between two rectangles of two pictures.
    static int differing_pixels(SDL_Surface *a, SDL_Surface *b, int x, int y, int w, int h,
                                int by_offset = 0) {
        int differ = 0;
        for (int j = y; j < y + h; j++) {
            for (int i = x; i < x + w; i++) {
                differ += ((uint8_t *)a->pixels)[j * a->pitch + i] !=
                          ((uint8_t *)b->pixels)[(j + by_offset) * b->pitch + i];
            }
        }
        return differ;
    }

    SDL_Surface *pictures[RSC_UNKNOWN] = {};
};

TEST_F(ShippedPictures, AreFullSizePalettizedPictures) {
    for (int r = 0; r < RSC_UNKNOWN; r++) {
        SDL_Surface *p = pictures[r];
        EXPECT_EQ(p->w, 320) << picture_files[r];
        EXPECT_EQ(p->h, 240) << picture_files[r];
        EXPECT_EQ(p->format->BitsPerPixel, 8) << picture_files[r];
        ASSERT_NE(p->format->palette, nullptr) << picture_files[r];
        EXPECT_EQ(p->format->palette->ncolors, 256) << picture_files[r];
    }
}

// The menu starts a game on a left click in its play box alone (the menu's
// tests click at its edges). The button is drawn there and nowhere else:
// every pixel of the box is drawn (none has a colour of the screen's
// background, as its outer edge shows it), the pixels around the box are
// background on every side (no panel or bar that would look part of the
// control), and no pixel the player sees outside the box has one of the
// button's colours.
TEST_F(ShippedPictures, TheMenuDrawsThePlayButtonExactlyWhereItAnswers) {
    const SDL_Surface *menu = pictures[RSC_MENU];
    const int shown_w = 320, shown_h = 200;
    auto colour = [menu](int x, int y) {
        const SDL_Color &c =
            menu->format->palette->colors[((const uint8_t *)menu->pixels)[y * menu->pitch + x]];
        return c.r << 16 | c.g << 8 | c.b;
    };
    auto clickable = [](int x, int y) {
        return x >= MENU_PLAY_BOX_X && x < MENU_PLAY_BOX_X + MENU_PLAY_BOX_W &&
               y >= MENU_PLAY_BOX_Y && y < MENU_PLAY_BOX_Y + MENU_PLAY_BOX_H;
    };
    std::set<int> background, button;
    for (int y = 0; y < shown_h; y++) {
        for (int x = 0; x < shown_w; x++) {
            if (x < 2 || y < 2 || x >= shown_w - 2 || y >= shown_h - 2) {
                background.insert(colour(x, y));
            }
            if (clickable(x, y)) {
                button.insert(colour(x, y));
            }
        }
    }
    // A face, its light and shaded edges and the mark on it.
    EXPECT_GE(button.size(), 4u);
    int differ = 0;
    std::string first;
    for (int y = 0; y < shown_h; y++) {
        for (int x = 0; x < shown_w; x++) {
            bool near = x >= MENU_PLAY_BOX_X - 2 && x < MENU_PLAY_BOX_X + MENU_PLAY_BOX_W + 2 &&
                        y >= MENU_PLAY_BOX_Y - 2 && y < MENU_PLAY_BOX_Y + MENU_PLAY_BOX_H + 2;
            bool drawn = clickable(x, y) ? background.count(colour(x, y)) == 0
                                         : button.count(colour(x, y)) != 0 ||
                                               (near && background.count(colour(x, y)) == 0);
            if (drawn != clickable(x, y) && differ++ == 0) {
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    EXPECT_EQ(differ, 0) << differ
                         << " pixels drawn as the play button but not clickable, or the other "
                            "way; the first at "
                         << first;
}

TEST_F(ShippedPictures, BoardsShareThePaletteOfTheFirstBoard) {
    const SDL_Palette *maze = pictures[RSC_BOARD1A]->format->palette;
    for (int r = RSC_BOARD2A; r <= RSC_BOARD1C; r++) {
        const SDL_Palette *own = pictures[r]->format->palette;
        ASSERT_EQ(own->ncolors, maze->ncolors) << picture_files[r];
        for (int i = 0; i < maze->ncolors; i++) {
            EXPECT_EQ(own->colors[i].r, maze->colors[i].r) << picture_files[r] << " #" << i;
            EXPECT_EQ(own->colors[i].g, maze->colors[i].g) << picture_files[r] << " #" << i;
            EXPECT_EQ(own->colors[i].b, maze->colors[i].b) << picture_files[r] << " #" << i;
        }
    }
}

TEST_F(ShippedPictures, SolidPiecesOfTheKeyedBoardsAreDrawnWhole) {
    for (gfx_resources walls : {RSC_BOARD1B, RSC_BOARD2B}) {
        for (const gfx_maze_square &s : gfx_maze_squares) {
            for (const gfx_piece *p = s.wall; p->w != 0; p++) {
                // A face straight ahead fills its piece; a side piece
                // leaves floor and ceiling to the view but shows its wall.
                int keyed = keyed_pixels(pictures[walls], *p);
                if (s.l == 0) {
                    EXPECT_EQ(keyed, 0) << picture_files[walls] << " (0, " << s.d << ")";
                } else {
                    EXPECT_LT(keyed, p->w * p->h / 2)
                        << picture_files[walls] << " (" << s.l << ", " << s.d << ")";
                }
            }
        }
    }

    SDL_Surface *doors = pictures[RSC_BOARD1C];
    for (const gfx_maze_square &s : gfx_maze_squares) {
        for (const gfx_piece *p = s.frame; p->w != 0; p++) {
            EXPECT_EQ(keyed_pixels(doors, *p), 0) << "frame of (" << s.l << ", " << s.d << ")";
        }
        for (int stage = 0; s.panel_rows != PANEL_NONE && stage < GFX_DOOR_STAGES; stage++) {
            const gfx_panel_row &rows = gfx_panel_table[stage][s.panel_rows];
            EXPECT_EQ(keyed_pixels(doors, s.panel_x, rows.y, s.panel_w, rows.h), 0)
                << "panel of (" << s.l << ", " << s.d << ") at stage " << stage;
        }
        if (s.pit.w != 0) {
            EXPECT_EQ(keyed_pixels(doors, s.pit), 0) << "pit of (" << s.l << ", " << s.d << ")";
        }
    }
    EXPECT_EQ(keyed_pixels(doors, gfx_button_piece), 0);
    const gfx_piece &doorway = gfx_doorway_piece;
    EXPECT_LT(keyed_pixels(doors, doorway), doorway.w * doorway.h);
}

TEST_F(ShippedPictures, SecondBoardSetDiffersWhereTheViewIsDrawn) {
    const gfx_piece &ahead = gfx_maze_squares[8].wall[0];
    ASSERT_EQ(gfx_maze_squares[8].d, 1);
    EXPECT_GT(differing_pixels(pictures[RSC_BOARD1B], pictures[RSC_BOARD2B], ahead.x, ahead.y,
                               ahead.w, ahead.h),
              ahead.w * ahead.h / 5);
    const gfx_piece &bg = gfx_background_piece;
    EXPECT_GT(
        differing_pixels(pictures[RSC_BOARD1A], pictures[RSC_BOARD2A], bg.x, bg.y, bg.w, bg.h / 2),
        bg.w * bg.h / 20);
}

TEST_F(ShippedPictures, EveryKeypadArrowLightsUp) {
    SDL_Surface *board = pictures[RSC_BOARD1A];
    const gfx_piece &pad = gfx_keypad_piece;
    for (const gfx_keypad_arrow *a = gfx_keypad_arrows; a->motion != CMOTION_STANDING; a++) {
        int lit = differing_pixels(board, board, pad.x + a->x_inc, pad.y + a->y_inc, a->width,
                                   GFX_KEYPAD_ARROW_H, gfx_keypad_lit_offset);
        EXPECT_GT(lit, a->width * GFX_KEYPAD_ARROW_H / 2) << "motion " << a->motion;
    }
}

} // namespace
