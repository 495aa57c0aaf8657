// The composed maze scene (view and keypad) from a handful of places of the
// built-in level 0, drawn from the shipped pictures and compared with the
// approved images under tests/golden/. When the pictures change on purpose,
// `make golden` writes the images anew; look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>

#include "IO.h"
#include "core.h"
#include "game.h"
#include "gfx.h"
#include "maze.h"
#include "scratch.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Each table row is drawn once: the fixture loads the pictures and levels, the test poses the
// party and perhaps one door in globals, and the renderers paint into the global screen. A copy of
// that frame is then saved as the approved image or compared with it by colour. The working
// directory, the maps and the team are shared by the whole process, so SetUp and TearDown mirror
// each other. The pictures are found by relative paths, so the directory change has to come before
// gfx_init.
struct Scene {
    const char *name;
    coordinates place;
    bool alternate;
    // A door to set to a stage first: its square, or x -1 for none.
    int door_x, door_y;
    door_stage stage;
};

// The door in the rows at 1, 9 lies one square north of the party at 1, 10. Rows with door_x -1
// still fill in DOOR_OPENED, but the test reads the stage only when door_x is 0 or more.
const Scene scenes[] = {
    {"start_north", {1, 10, 0, CFACING_NORTH, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"start_east", {1, 10, 0, CFACING_EAST, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"start_south", {1, 10, 0, CFACING_SOUTH, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"start_west", {1, 10, 0, CFACING_WEST, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"start_north_set2", {1, 10, 0, CFACING_NORTH, CMOTION_STANDING}, false, -1, 0, DOOR_OPENED},
    {"door_closed", {1, 10, 0, CFACING_NORTH, CMOTION_STANDING}, true, 1, 9, DOOR_CLOSED},
    {"door_nearly_closed",
     {1, 10, 0, CFACING_NORTH, CMOTION_STANDING},
     true,
     1,
     9,
     DOOR_NEARLY_CLOSED},
    {"door_half_closed", {1, 10, 0, CFACING_NORTH, CMOTION_STANDING}, true, 1, 9, DOOR_HALF_CLOSED},
    {"door_nearly_opened",
     {1, 10, 0, CFACING_NORTH, CMOTION_STANDING},
     true,
     1,
     9,
     DOOR_NEARLY_OPENED},
    {"door_broken", {1, 10, 0, CFACING_NORTH, CMOTION_STANDING}, true, 1, 9, DOOR_BROKEN},
    {"side_doors", {4, 10, 0, CFACING_NORTH, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"doors_two_ahead", {4, 11, 0, CFACING_NORTH, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"pit_ahead", {10, 10, 0, CFACING_NORTH, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"pit_two_ahead", {10, 11, 0, CFACING_NORTH, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"in_the_doorway", {1, 9, 0, CFACING_EAST, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"map_edge", {19, 18, 0, CFACING_EAST, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"visible_magical_wall", {18, 3, 0, CFACING_NORTH, CMOTION_STANDING}, true, -1, 0, DOOR_OPENED},
    {"invisible_magical_wall",
     {16, 1, 0, CFACING_EAST, CMOTION_STANDING},
     true,
     -1,
     0,
     DOOR_OPENED},
};

// The row's name is also the file name, so renaming a scene means renaming its image: start_north
// is kept in start_north.bmp.
std::string golden_path(const char *name) {
    return source_dir() + "/tests/golden/" + name + ".bmp";
}

// Unset, empty and "0" compare; other values, even "no", write the images.
bool updating() {
    const char *update = getenv("VRNH_UPDATE_GOLDEN");
    return update != NULL && *update != '\0' && strcmp(update, "0") != 0;
}

class Golden : public testing::TestWithParam<Scene> {
  protected:
    std::string previous_dir;

    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous_dir = cwd;
        // The shipped pictures, by the game's own relative paths.
        ASSERT_EQ(chdir(source_dir().c_str()), 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        video_options.scale = 1;
        // The output of the setup is captured and dropped to keep it out of the test log.
        // Googletest allows one stdout capture at a time, so each capture must be closed before
        // the next begins.
        CaptureStdout();
        gfx_init();
        map_load_default_maps();
        GetCapturedStdout();
        team.map = maps_table[0];
        gfx_load_palette(RSC_BOARD1A);
    }
    void TearDown() override {
        CaptureStdout();
        // Cleared before the maps are released, so that the team does not keep a pointer to a
        // released level.
        team.map = NULL;
        map_release_default_maps();
        gfx_reset();
        GetCapturedStdout();
        SDL_Quit();
        ASSERT_EQ(chdir(previous_dir.c_str()), 0);
    }
};

// The logical frame and its palette as one 8-bit picture.
SDL_Surface *frame_copy() {
    SDL_Surface *frame = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 200, 8, 0, 0, 0, 0);
    // A new 8-bit surface has its own palette; without this copy the indices would stand for other
    // colours than on the screen.
    SDL_SetColors(frame, screen->format->palette->colors, 0, screen->format->palette->ncolors);
    // Rows are copied one at a time because either pitch may be wider than the 320 bytes of
    // pixels.
    for (int y = 0; y < 200; y++) {
        memcpy((Uint8 *)frame->pixels + y * frame->pitch,
               (const Uint8 *)screen->pixels + y * screen->pitch, 320);
    }
    return frame;
}

} // namespace

TEST_P(Golden, TheSceneLooksAsApproved) {
    const Scene &scene = GetParam();
    map_door saved_door = {};
    map_door *door = NULL;
    if (scene.door_x >= 0) {
        // Elements are stored row by row, 20 to a row: door 1, 9 is element 9 * 20 + 1 = 181. The
        // cast is right only while the table names squares that hold doors.
        door = (map_door *)maps_table[0]->elements[scene.door_y * 20 + scene.door_x];
        ASSERT_NE(door, nullptr);
        saved_door = *door;
        door->stage = scene.stage;
    }
    team.position = scene.place;
    draw_alternate = scene.alternate;
    keypad_set = keypad_old = CMOTION_STANDING;

    // Pixels that neither renderer paints would otherwise keep an earlier picture.
    gfx_clear(screen);
    gfx_render_maze();
    gfx_render_keypad();
    SDL_Surface *frame = frame_copy();
    // Restored before the assertions below, because a failing ASSERT leaves the test at once.
    if (door != NULL) {
        *door = saved_door; // the built-in records are static: leave them as found
    }

    if (updating()) {
        ASSERT_EQ(SDL_SaveBMP(frame, golden_path(scene.name).c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(frame);
        return;
    }
    SDL_Surface *approved = SDL_LoadBMP(golden_path(scene.name).c_str());
    ASSERT_NE(approved, nullptr) << golden_path(scene.name) << ": " << SDL_GetError()
                                 << " (make golden writes it)";
    // The loops below read 320 by 200 single bytes as palette indices, so size and depth are
    // checked first.
    ASSERT_EQ(approved->w, 320);
    ASSERT_EQ(approved->h, 200);
    ASSERT_EQ(approved->format->BitsPerPixel, 8);
    int differing = 0;
    for (int y = 0; y < 200; y++) {
        const Uint8 *got = (const Uint8 *)frame->pixels + y * frame->pitch;
        const Uint8 *want = (const Uint8 *)approved->pixels + y * approved->pitch;
        for (int x = 0; x < 320; x++) {
            // Colours are compared, not indices, so a palette in another order or with duplicate
            // entries still matches.
            const SDL_Color &a = frame->format->palette->colors[got[x]];
            const SDL_Color &b = approved->format->palette->colors[want[x]];
            if (a.r != b.r || a.g != b.g || a.b != b.b) {
                differing++;
            }
        }
    }
    // EXPECT rather than ASSERT, so that both surfaces are freed after a difference too.
    EXPECT_EQ(differing, 0) << scene.name << " differs from its approved image in " << differing
                            << " pixels";
    SDL_FreeSurface(approved);
    SDL_FreeSurface(frame);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Golden, testing::ValuesIn(scenes),
                         [](const testing::TestParamInfo<Scene> &info) {
                             return std::string(info.param.name);
                         });
