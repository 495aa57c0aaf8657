// Palette fades and screenshots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IO.h"
#include "fade.h"
#include "file_limit.h"
#include "gfx.h"
#include "scratch.h"
#include "sdl_input.h"
#include "window.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The colours are copied out, so the result stays a snapshot while a later fade changes the
// surface's palette. The surface must have a palette: in a 32-bit mode the pointer is null.
std::vector<SDL_Color> palette_of(SDL_Surface *surface) {
    SDL_Palette *palette = surface->format->palette;
    return std::vector<SDL_Color>(palette->colors, palette->colors + palette->ncolors);
}

// Compares red, green and blue only; the fourth byte of SDL_Color is left out. The size check
// comes first, so b is never indexed past its end.
bool same(const std::vector<SDL_Color> &a, const std::vector<SDL_Color> &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) {
            return false;
        }
    }
    return true;
}

class Fade : public WindowTest {
  protected:
    std::vector<SDL_Color> colours;
    std::vector<Uint8> pixels;

    void SetUp() override {
        // Must run before the rest, which already draws on `screen`.
        WindowTest::SetUp();
        // A bright palette and a picture with every index in it.
        SDL_Color set[256];
        for (int i = 0; i < 256; i++) {
            // Blue stays at 200, so no entry starts out black and the fade to black has to change
            // each of the 256.
            set[i] = {(Uint8)i, (Uint8)(255 - i), 200, 0};
        }
        SDL_SetColors(screen, set, 0, 256);
        colours = palette_of(screen);
        Uint8 *p = (Uint8 *)screen->pixels;
        // 7 is odd, so i * 7 modulo 256 takes each value once in any 256 bytes in a row: i = 37
        // gives 259, stored as 3. The loop runs over pitch * h, padding included, as does the
        // saved copy.
        for (int i = 0; i < screen->pitch * screen->h; i++) {
            p[i] = (Uint8)(i * 7);
        }
        pixels.assign(p, p + screen->pitch * screen->h);
    }

    // Shows that a fade worked through the palette alone and left the indices in the surface as
    // they were.
    bool pixels_unchanged() const {
        return memcmp(screen->pixels, pixels.data(), pixels.size()) == 0;
    }
};

} // namespace

TEST_F(Fade, InEndsOnTheStartingColoursAndOutOnBlack) {
    uint32_t start = fake_clock_now();
    CaptureStdout();
    // False means the fade ran its full time; a key or button that cuts it short gives true, as
    // the next test shows.
    EXPECT_FALSE(gfx_fade_in(1000));
    EXPECT_GE(fake_clock_now() - start, 1000u);
    EXPECT_LE(fake_clock_now() - start, 1020u);
    EXPECT_TRUE(same(palette_of(screen), colours));
    EXPECT_TRUE(pixels_unchanged());

    EXPECT_FALSE(gfx_fade_out(500));
    GetCapturedStdout();
    for (const SDL_Color &c : palette_of(screen)) {
        // The channels are unsigned, so the sum is 0 only when all three are.
        ASSERT_EQ(c.r + c.g + c.b, 0);
    }
    EXPECT_TRUE(pixels_unchanged());
}

TEST_F(Fade, AKeyHalfwayStopsWhereTheFadeHadGot) {
    fake_clock_at(fake_clock_now() + 500, [] { test_press_key(SDLK_SPACE); });
    CaptureStdout();
    EXPECT_TRUE(gfx_fade_in(1000));
    GetCapturedStdout();
    // Entry 0 is (0, 255, 200): about half bright.
    SDL_Color c = palette_of(screen)[0];
    // Halfway, green is 255 * 0.5 = 127.5 and blue 200 * 0.5 = 100. The tolerance of 8 in green is
    // about 31 ms of this fade.
    EXPECT_NEAR(c.g, 128, 8);
    EXPECT_NEAR(c.b, 100, 8);
    EXPECT_TRUE(pixels_unchanged());

    fake_clock_at(fake_clock_now() + 250, [] { test_press_button(1, 1, 1); });
    // The fade in stopped at half brightness, so the full colours are put back first. Stopped 250
    // ms into 1000, the fade out then leaves green at 255 * 0.75 = 191.
    SDL_SetColors(screen, const_cast<SDL_Color *>(colours.data()), 0, 256);
    CaptureStdout();
    EXPECT_TRUE(gfx_fade_out(1000));
    GetCapturedStdout();
    EXPECT_NEAR(palette_of(screen)[0].g, 191, 8);
}

TEST_F(Fade, ScreenshotDuringAFadeAndTheFadeGoesOn) {
    fake_clock_at(fake_clock_now() + 300, [] { test_press_key(SDLK_F12); });
    CaptureStdout();
    // Unlike the space key, F12 does not end the fade: it returns false and still reaches the full
    // colours.
    EXPECT_FALSE(gfx_fade_in(1000));
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("screenshot saved (./saves/screenshot0.bmp)"), std::string::npos) << out;
    EXPECT_TRUE(same(palette_of(screen), colours));
}

TEST_F(Fade, WithoutAPaletteItOnlyWaitsItsTime) {
    open_window(1, 32);
    uint32_t start = fake_clock_now();
    test_press_key(SDLK_SPACE); // cannot cut it short
    CaptureStdout();
    EXPECT_FALSE(gfx_fade_in(700));
    EXPECT_FALSE(gfx_fade_out(300));
    std::string out = GetCapturedStdout();
    // Without colour steps the waits are exact, 700 + 300, so no slack is allowed here.
    EXPECT_EQ(fake_clock_now() - start, 1000u);
    EXPECT_NE(out.find("vrnh:WARNING [module=video] non-palettized video mode, unable to use "
                       "fading functions"),
              std::string::npos);
}

// ------------------------------------------------------------- screenshots

using Screenshot = WindowTest;

TEST_F(Screenshot, TakesTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> present;
        std::vector<std::string> read_only;
        const char *expected;
    } cases[] = {
        {{}, {}, "screenshot0.bmp"},
        {{"screenshot0.bmp", "screenshot1.bmp"}, {}, "screenshot2.bmp"},
        {{"screenshot1.bmp"}, {}, "screenshot0.bmp"},
        // A file we may not write is no free number, and no dead end.
        {{}, {"screenshot0.bmp"}, "screenshot1.bmp"},
        {{"screenshot1.bmp"}, {"screenshot0.bmp"}, "screenshot2.bmp"},
    };
    for (const Case &c : cases) {
        // A new directory for each case keeps one case's files from taking numbers in the next.
        // The screenshot goes to the relative path ./saves, so this has to be the working
        // directory.
        ScratchDir fresh;
        for (const std::string &name : c.present) {
            write_file_bytes(fresh.file("saves/" + name), {'x'});
        }
        for (const std::string &name : c.read_only) {
            write_file_bytes(fresh.file("saves/" + name), {'x'});
            // Mode 0444 denies writing to the owner too, though root is not bound by it.
            chmod(fresh.file("saves/" + name).c_str(), 0444);
        }
        CaptureStdout();
        gfx_save_screenshot();
        std::string out = GetCapturedStdout();
        EXPECT_NE(out.find(std::string("screenshot saved (./saves/") + c.expected + ")"),
                  std::string::npos)
            << out;
        // The placeholders hold one byte, so this size tells a real picture from one of them.
        EXPECT_GT(read_file_bytes(fresh.file(std::string("saves/") + c.expected)).size(), 1000u);
        for (const std::string &name : c.read_only) {
            EXPECT_EQ(read_file_bytes(fresh.file("saves/" + name)).size(), 1u) << "left alone";
        }
    }
}

TEST_F(Screenshot, IsTheWholeWindowIn8Bits) {
    open_window(2);
    CaptureStdout();
    gfx_save_screenshot();
    GetCapturedStdout();
    SDL_Surface *shot = SDL_LoadBMP("saves/screenshot0.bmp");
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 400);
    EXPECT_EQ(shot->format->BitsPerPixel, 8);
    SDL_FreeSurface(shot);
}

// A screenshot is put in place only once complete: a full disk leaves no
// partial picture and no empty file under any number.
TEST_F(Screenshot, AFullDiskLeavesNoPartOfIt) {
    CaptureStdout();
    gfx_save_screenshot();
    GetCapturedStdout();
    const std::vector<unsigned char> first = read_file_bytes("saves/screenshot0.bmp");
    ASSERT_GT(first.size(), 64000u);
    // The second attempt must name number 1 again: a file left behind by the first would push it
    // to 2.
    for (int attempt = 0; attempt < 2; attempt++) {
        // The limit of 10000 bytes is well below the 64000 the first picture exceeded, so the
        // write fails partway.
        EXPECT_EQ(stdout_with_file_limit(10000, [] { gfx_save_screenshot(); }),
                  "vrnh:ERROR [module=video] failed to save screenshot "
                  "(./saves/screenshot1.bmp)\n");
    }
    EXPECT_EQ(read_file_bytes("saves/screenshot0.bmp"), first);
    DIR *saves = opendir("saves");
    ASSERT_NE(saves, nullptr);
    int names = 0;
    while (const dirent *entry = readdir(saves)) {
        // Adds 1 for each name that does not start with a dot, which skips "." and "..".
        names += entry->d_name[0] != '.';
    }
    closedir(saves);
    EXPECT_EQ(names, 1) << "only screenshot0.bmp";
}

TEST_F(Screenshot, WithoutTheSavesDirectoryTheErrorIsLoggedAndTheGameGoesOn) {
    // rmdir removes only an empty directory, so this also asserts that nothing has been saved yet.
    ASSERT_EQ(rmdir(scratch.file("saves").c_str()), 0);
    CaptureStdout();
    gfx_save_screenshot();
    // The whole output is compared: one error, for number 0. A missing directory does not send the
    // search on to higher numbers, as a read-only file does.
    EXPECT_EQ(GetCapturedStdout(),
              "vrnh:ERROR [module=video] failed to save screenshot (./saves/screenshot0.bmp)\n");
}
