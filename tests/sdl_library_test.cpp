// The SDL 1.2 library the tests run against (the classic one or
// sdl12-compat, see `make test`) and what the game asks of it before it
// starts.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core.h"

namespace {

// sdl12-compat numbers its releases 1.2.50 and up; the classic library
// ended at 1.2.15.
const int FIRST_COMPAT_PATCH = 50;

TEST(SdlLibrary, IsTheOneTheRunAskedFor) {
    const SDL_version *linked = SDL_Linked_Version();
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->major, 1);
    EXPECT_EQ(linked->minor, 2);
    // `make test` names the library of its second run; the first run takes
    // whichever the system has.
    const char *expected = getenv("VRNH_EXPECT_SDL");
    if (expected != NULL && strcmp(expected, "sdl12-compat") == 0) {
        EXPECT_GE(linked->patch, FIRST_COMPAT_PATCH) << "not sdl12-compat";
    } else if (expected != NULL && strcmp(expected, "classic") == 0) {
        EXPECT_LT(linked->patch, FIRST_COMPAT_PATCH) << "not the classic SDL 1.2";
    } else {
        EXPECT_TRUE(expected == NULL) << "unknown VRNH_EXPECT_SDL=" << expected;
    }
}

// The scaling hint, with the variable as the player left it.
class ScaleHint : public testing::Test {
  protected:
    static constexpr const char *NAME = "SDL12COMPAT_SCALE_METHOD";
    void SetUp() override {
        const char *value = getenv(NAME);
        had_value = value != NULL;
        if (had_value) {
            saved = value;
        }
    }
    void TearDown() override {
        if (had_value) {
            setenv(NAME, saved.c_str(), 1);
        } else {
            unsetenv(NAME);
        }
    }
    bool had_value = false;
    std::string saved;
};

TEST_F(ScaleHint, AsksForNearestOnlyWhereThePlayerSetNothing) {
    struct Case {
        const char *set; // NULL: unset
        const char *after;
    };
    const Case cases[] = {
        {NULL, "nearest"},
        {"linear", "linear"},
        {"nearest", "nearest"},
        // Set, if to nothing: the player's choice all the same.
        {"", ""},
    };
    for (const Case &c : cases) {
        if (c.set == NULL) {
            unsetenv(NAME);
        } else {
            setenv(NAME, c.set, 1);
        }
        core_prefer_exact_pixels();
        const char *value = getenv(NAME);
        ASSERT_NE(value, nullptr) << (c.set ? c.set : "unset");
        EXPECT_STREQ(value, c.after) << (c.set ? c.set : "unset");
    }
}

} // namespace
