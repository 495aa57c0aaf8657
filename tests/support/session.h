// The program as it stands in the menu, on the tests' own pictures and the
// shipped levels, driven pass by pass through the real main loop on a fake
// clock, with the input a player gives.
#ifndef VRNH_TEST_SESSION_H
#define VRNH_TEST_SESSION_H

#include <string>

#include <gtest/gtest.h>

#include "core.h"
#include "fake_clock.h"
#include "game.h"
#include "maze.h"
#include "scratch.h"

class SessionTest : public testing::Test {
  protected:
    ScratchDir scratch;
    FakeClock clock{10000};
    core_loop_state state;
    const char *saved_lock_dir = core_lock_dir;
    std::string out; // what the passes printed
    int passes_run = 0;

    void SetUp() override;
    // Right after SDL has started, where the game starts a recording or a
    // replay.
    virtual void sdl_started() {}
    void TearDown() override;

    // Reopens the window (and the input module) at a scale.
    void open_video(int scale);
    void passes(int count);
    // A key held over a pass and released, as a player presses it.
    void press(SDLKey key, SDLMod mod = KMOD_NONE);
    // A click at logical (x, y), in window pixels at the current scale.
    void click(int x, int y, int button = 1);
    // Return in the menu, and the keypad left to settle.
    void start_game();
    static const map_door *door_at(int x, int y);
};

#endif
