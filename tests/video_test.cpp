// Video set-up and the pictures: gfx_init and gfx_reset with small
// pictures of the tests' own, the clear, the table and its lookups, and
// the palette load.
#include <cstdio>
#include <cstring>
#include <string>

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core.h"
#include "death.h"
#include "gfx.h"
#include "maze.h"
#include "scratch.h"
#include "test_pictures.h"

namespace {

// Each test runs against a set of small pictures written afresh, with SDL's video part started and
// the global video options at known values. A test adjusts the options or the picture files first
// and then calls gfx_init, which reads both, so changes made after it would have no effect on what
// was loaded. The results are read from the globals screen, shadow and gfx_data_table, and from
// captured log text. The death tests at the end check which message a start-up or lookup stops
// with.
const video_options_set default_video = {320, 200, 8, 1, 0, 0, 20};

class Video : public testing::Test {
  protected:
    // The scratch member is constructed before SetUp runs, so it already exists when the pictures
    // are written. SDL is started here because gfx_init is left to the tests, some of which never
    // call it.
    void SetUp() override {
        video_options = default_video;
        write_test_pictures();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // Runs after tests that never called gfx_init and after tests that already reset, so gfx_reset
    // has to cope with both. It comes before SDL_Quit so that the surfaces are released while SDL
    // is still up.
    void TearDown() override {
        gfx_reset();
        SDL_Quit();
        video_options = default_video;
    }
    // gfx_init with its log kept.
    std::string init_logged() {
        testing::internal::CaptureStdout();
        gfx_init();
        return testing::internal::GetCapturedStdout();
    }
    ScratchDir scratch;
};

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// With a scale of 3 the 320 by 200 window becomes 960 by 600, and shadow has to match it. The
// pictures themselves are not scaled on loading.
TEST_F(Video, InitOpensTheWindowLoadsAndKeysEveryPicture) {
    video_options.scale = 3;
    std::string log = init_logged();

    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, 960);
    EXPECT_EQ(screen->h, 600);
    EXPECT_EQ(screen->format->BitsPerPixel, 8);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->w, 960);
    EXPECT_EQ(shadow->h, 600);
    EXPECT_FALSE(redraw);
    EXPECT_TRUE(first_time);
    EXPECT_FALSE(draw_alternate);

    for (int i = 0; i < RSC_UNKNOWN; i++) {
        // The buffer is asserted, not just expected, because the checks below read through it.
        SDL_Surface *buffer = gfx_data_table[i].buffer;
        ASSERT_NE(buffer, nullptr) << i;
        // Kept as loaded: 8 bits with the file's own palette.
        EXPECT_EQ(buffer->format->BitsPerPixel, 8) << i;
        EXPECT_EQ(buffer->w, TEST_PICTURE_W) << i;
        // The keyed pictures form one unbroken range of rows, both ends included. Their key is 10,
        // which the log prints in hexadecimal as (a).
        bool keyed = i >= RSC_BOARD1B && i <= RSC_BOARD1C;
        EXPECT_EQ((buffer->flags & SDL_SRCCOLORKEY) != 0, keyed) << i;
        if (keyed) {
            EXPECT_EQ(buffer->format->colorkey, GFX_KEY_INDEX) << i;
            EXPECT_TRUE(contains(log, "[module=video] transparency (a) set for resource #" +
                                          std::to_string(i) + "\n"));
        }
        EXPECT_EQ(buffer->flags & SDL_SRCALPHA, 0u) << i;
        EXPECT_TRUE(
            contains(log, "[module=video] resource #" + std::to_string(i) + " configured\n"));
    }
    EXPECT_TRUE(contains(log, "vrnh:INFO [module=video] 320x200x8 [0]\n"));
    // The load message is matched in two pieces, since the address between them differs from run
    // to run.
    EXPECT_TRUE(contains(log, "vrnh:INFO [module=video] resource #5 loaded in 0x"));
    EXPECT_TRUE(contains(log, "from './data/gfx/set1D.png'\n"));
    EXPECT_TRUE(contains(log, "vrnh:INFO [module=video] module init completed\n"));
    // The window is black, all of it.
    const Uint8 *pixels = (const Uint8 *)screen->pixels;
    // Counts by pitch, not width, so padding at the end of a row is checked too. At 8 bits a pixel
    // is one byte.
    for (int i = 0; i < screen->pitch * screen->h; i++) {
        ASSERT_EQ(pixels[i], 0) << i;
    }
}

// The test pictures are BMP data under .png names, which is why SDL_LoadBMP can read one back. The
// edited file must be saved before init_logged, as that is when it is loaded.
TEST_F(Video, KeyedPicturesSkipTheKeyWhenDrawn) {
    // set1B.png with key pixels in its top-left corner.
    SDL_Surface *board = SDL_LoadBMP("./data/gfx/set1B.png");
    ASSERT_NE(board, nullptr);
    ((Uint8 *)board->pixels)[0] = GFX_KEY_INDEX;
    ((Uint8 *)board->pixels)[1] = 7;
    ASSERT_EQ(SDL_SaveBMP(board, "./data/gfx/set1B.png"), 0);
    SDL_FreeSurface(board);
    init_logged();

    // Under the board's own palette the indices are copied unchanged.
    gfx_load_palette(RSC_BOARD1B);
    // Both pixels start at 99, a value that neither source pixel has. The first must keep it
    // because its source is the key; the second must turn to 7, which proves that the blit did
    // run.
    gfx_set_pixel(screen, 0, 0, 99);
    gfx_set_pixel(screen, 1, 0, 99);
    gfx_blit(gfx_get_resource_buffer(RSC_BOARD1B), 0, 0, 2, 1, screen, 0, 0);
    EXPECT_EQ(gfx_get_pixel(screen, 0, 0), 99);
    EXPECT_EQ(gfx_get_pixel(screen, 1, 0), 7);
}

// At scale 2 the surface is 640 by 400. A clear that covered only the unscaled 320 by 200 would
// leave three quarters of the 0x5a bytes behind.
TEST_F(Video, ClearBlanksTheWholeWindowSurface) {
    video_options.scale = 2;
    init_logged();
    memset(screen->pixels, 0x5a, (size_t)screen->pitch * screen->h);
    gfx_clear(screen);
    const Uint8 *pixels = (const Uint8 *)screen->pixels;
    for (int i = 0; i < screen->pitch * screen->h; i++) {
        ASSERT_EQ(pixels[i], 0) << i;
    }
}

TEST_F(Video, ResetReleasesEverythingAndASecondResetOnlyLogs) {
    init_logged();
    gfx_reset();
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(shadow, nullptr);
    // The terminator row is included here, unlike in the loops over loaded pictures.
    for (int i = 0; i <= RSC_UNKNOWN; i++) {
        EXPECT_EQ(gfx_data_table[i].buffer, nullptr) << i;
    }
    testing::internal::CaptureStdout();
    // The exact comparison proves that no line about a single buffer appears once they are gone.
    // TearDown then resets a third time.
    gfx_reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "vrnh:INFO [module=video] starting module reset..\n"
              "vrnh:INFO [module=video] de-allocating buffers..\n"
              "vrnh:INFO [module=video] module reset completed\n");
}

// Fills one row by hand, without gfx_init, to stand for a load that stopped after its first
// picture. The table owns the surface from then on, so gfx_reset must free it and pass over the
// null rows.
TEST_F(Video, ResetAfterAHalfFinishedLoadSkipsWhatIsMissing) {
    gfx_data_table[RSC_BOARD1A].buffer = IMG_Load("./data/gfx/set1A.png");
    ASSERT_NE(gfx_data_table[RSC_BOARD1A].buffer, nullptr);
    gfx_reset();
    EXPECT_EQ(gfx_data_table[RSC_BOARD1A].buffer, nullptr);
}

TEST_F(Video, TheTableNamesTheTenFilesWithTheirSizesAndKeys) {
    const char *const files[] = {"set1A", "set2A", "set1B", "set2B", "set1C",
                                 "set1D", "logo",  "title", "menu",  "credits"};
    for (int i = 0; i < RSC_UNKNOWN; i++) {
        const gfx_data_set &row = gfx_data_table[i];
        // Each row sits at the index of its own resource number, so the tests can index the table
        // with the enum.
        EXPECT_EQ(row.resource, i);
        EXPECT_EQ(std::string(row.datafile), std::string("./data/gfx/") + files[i] + ".png");
        EXPECT_EQ(gfx_get_resource_width((gfx_resources)i), 320) << i;
        EXPECT_EQ(gfx_get_resource_height((gfx_resources)i), 240) << i;
        bool keyed = i >= RSC_BOARD1B && i <= RSC_BOARD1C;
        EXPECT_EQ(row.transparent != 0, keyed) << i;
        EXPECT_EQ(row.transparency_key, keyed ? 10u : 0u) << i;
    }
    // The last row ends the table: no file name and no size.
    const gfx_data_set &end = gfx_data_table[RSC_UNKNOWN];
    EXPECT_EQ(end.resource, RSC_UNKNOWN);
    EXPECT_EQ(end.datafile, nullptr);
    EXPECT_EQ(end.width, 0);
    EXPECT_EQ(end.height, 0);
}

TEST_F(Video, LookupsReturnTheRowsBuffer) {
    // A known row whose picture is not loaded yet gives null. Only a number without a row is
    // fatal, as LookupsOfTheTerminatorStop shows.
    EXPECT_EQ(gfx_get_resource_buffer(RSC_MENU), nullptr);
    init_logged();
    for (int i = 0; i < RSC_UNKNOWN; i++) {
        EXPECT_EQ(gfx_get_resource_buffer((gfx_resources)i), gfx_data_table[i].buffer);
    }
    // A width from the table, not from the file.
    EXPECT_EQ(gfx_get_resource_width(RSC_MENU), 320);
    EXPECT_EQ(gfx_data_table[RSC_MENU].buffer->w, TEST_PICTURE_W);
}

TEST_F(Video, PaletteLoadCopiesThePicturesColours) {
    init_logged();
    gfx_load_palette(RSC_TITLE);
    const SDL_Palette *palette = screen->format->palette;
    // Samples both ends of the 256 colours and two entries between them.
    for (int i : {0, 1, 100, 255}) {
        SDL_Color expected = test_picture_color(RSC_TITLE, i);
        EXPECT_EQ(palette->colors[i].r, expected.r) << i;
        EXPECT_EQ(palette->colors[i].g, expected.g) << i;
        EXPECT_EQ(palette->colors[i].b, expected.b) << i;
    }
}

TEST_F(Video, PaletteOfAPictureWithoutOneIsAnErrorAndChangesNothing) {
    // The false writes this picture without a palette. That has to happen before init_logged;
    // loading still succeeds, and the error comes only when the palette is asked for.
    write_test_picture(RSC_MENU, "./data/gfx/menu.png", false);
    init_logged();
    ASSERT_EQ(gfx_data_table[RSC_MENU].buffer->format->palette, nullptr);
    gfx_load_palette(RSC_LOGO);
    SDL_Color before[256];
    // A copy by value is needed, because a palette load changes the screen's colours in place.
    memcpy(before, screen->format->palette->colors, sizeof before);

    log_options.verbose = 0;
    testing::internal::CaptureStdout();
    gfx_load_palette(RSC_MENU);
    std::string log = testing::internal::GetCapturedStdout();
    // Put back by hand, since TearDown restores only video_options.
    log_options.verbose = 1;

    EXPECT_EQ(log, "vrnh:ERROR [module=video] can't get resource palette\n");
    EXPECT_EQ(memcmp(before, screen->format->palette->colors, sizeof before), 0);
}

using VideoDeath = Video;

TEST_F(VideoDeath, AMissingPictureStopsTheStartUp) {
    remove("./data/gfx/set1D.png");
    // The pattern's tail requires some reason text between the brackets.
    EXPECT_FATAL(gfx_init(),
                 fatal_line("video", "cannot load resource #5 from './data/gfx/set1D.png' (") +
                     ".+\\)");
}

// This file exists and is a regular one, so the start-up gets as far as decoding it and fails
// there.
TEST_F(VideoDeath, AFileThatIsNoPictureStopsTheStartUp) {
    FILE *file = fopen("./data/gfx/logo.png", "w");
    ASSERT_NE(file, nullptr);
    fputs("not a picture\n", file);
    fclose(file);
    EXPECT_FATAL(gfx_init(),
                 fatal_line("video", "cannot load resource #6 from './data/gfx/logo.png' ("));
}

// What is no regular file never reaches SDL_image: a FIFO would hold the
// start-up for ever.
TEST_F(VideoDeath, APictureThatIsNoRegularFileStopsTheStartUpAtOnce) {
    struct Case {
        int row;
        const char *path;
        bool fifo; // else a directory
    } cases[] = {
        {0, "./data/gfx/set1A.png", true},
        {9, "./data/gfx/credits.png", false},
    };
    for (const Case &c : cases) {
        // Saved before the path is removed, since mkfifo and mkdir both fail on a path that
        // exists.
        const std::vector<unsigned char> picture = read_file_bytes(c.path);
        remove(c.path);
        ASSERT_EQ(c.fifo ? mkfifo(c.path, 0644) : mkdir(c.path, 0755), 0);
        EXPECT_FATAL(gfx_init(),
                     fatal_line("video", "cannot load resource #" + std::to_string(c.row) +
                                             " from '" + c.path + "' (not a regular file)"));
        c.fifo ? unlink(c.path) : rmdir(c.path);
        // Without this, set1A.png would still be missing in the second case, and the start-up
        // could stop at resource #0 instead of #9.
        write_file_bytes(c.path, picture);
    }
}

// Tries the terminator's number 10, one past it and one before the first row. The palette load
// reports the same text as the buffer lookup.
TEST_F(VideoDeath, LookupsOfTheTerminatorStop) {
    EXPECT_FATAL(gfx_get_resource_buffer(RSC_UNKNOWN),
                 fatal_line("video", "cannot find resource's buffer #10 in table"));
    EXPECT_FATAL(gfx_get_resource_width((gfx_resources)11),
                 fatal_line("video", "cannot find resource's width #11 in table"));
    EXPECT_FATAL(gfx_get_resource_height((gfx_resources)-1),
                 fatal_line("video", "cannot find resource's height #-1 in table"));
    EXPECT_FATAL(gfx_load_palette(RSC_UNKNOWN),
                 fatal_line("video", "cannot find resource's buffer #10 in table"));
}

// The row exists but its buffer is still null. The plain lookup would return that null; the
// palette load must stop instead.
TEST_F(VideoDeath, PaletteBeforeLoadingStops) {
    EXPECT_FATAL(gfx_load_palette(RSC_BOARD1A),
                 fatal_line("video", "corrupted buffer pointer for resource #0"));
}
