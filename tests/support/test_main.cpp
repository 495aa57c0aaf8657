// The unit tests' entry point: no test needs a screen or a sound device.
#include <cstdlib>

#include <gtest/gtest.h>

#include "core.h"

int main(int argc, char **argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    // As the game does first; the stack and timer tests hand down tables of
    // their own and the game's back.
    core_hand_down_tables();
    return RUN_ALL_TESTS();
}
