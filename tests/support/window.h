// A window for tests with the dummy video driver: SDL started with video,
// an 8-bit window of `scale` times 320 by 200 set as the game's `screen`,
// and the input module started, all in a scratch working directory with a
// fake clock. Without the game's pictures: tests of whole screens load
// those themselves.
#ifndef VRNH_TEST_WINDOW_H
#define VRNH_TEST_WINDOW_H

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "scratch.h"

class WindowTest : public testing::Test {
  protected:
    ScratchDir scratch;
    FakeClock clock{5000};

    void SetUp() override;
    void TearDown() override;

    // Reopens the window at another scale (and bits per pixel).
    void open_window(int scale, int bpp = 8);

  private:
    int32_t saved_scale_ = 1;
};

#endif
