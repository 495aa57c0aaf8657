// The SDL 1.2 library the tests run against (the classic one or
// sdl12-compat, see `make test`) and what the game asks of it before it
// starts.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// The hints the game gives the library, with the variables as the player
// left them.
class SdlHints : public testing::Test {
  protected:
    struct Hint {
        const char *name;
        const char *value; // what the game asks for
    };
    static constexpr Hint HINTS[] = {
        {"SDL12COMPAT_SCALE_METHOD", "nearest"},
        {"SDL_RENDER_DRIVER", "software"},
        {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
    };
    void SetUp() override {
        for (const Hint &hint : HINTS) {
            const char *value = getenv(hint.name);
            saved.push_back(value != NULL ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); i++) {
            if (saved[i]) {
                setenv(HINTS[i].name, saved[i]->c_str(), 1);
            } else {
                unsetenv(HINTS[i].name);
            }
        }
    }
    std::vector<std::optional<std::string>> saved;
};

TEST_F(SdlHints, AskOnlyWhereThePlayerSetNothing) {
    // What each variable was set to (NULL: unset) and what it holds after.
    // Set, if to nothing, is the player's choice all the same.
    const char *const set[] = {NULL, "linear", "opengl", "1", ""};
    for (const char *player : set) {
        for (const Hint &hint : HINTS) {
            if (player == NULL) {
                unsetenv(hint.name);
            } else {
                setenv(hint.name, player, 1);
            }
        }
        core_sdl_hints();
        for (const Hint &hint : HINTS) {
            const char *value = getenv(hint.name);
            ASSERT_NE(value, nullptr) << hint.name;
            EXPECT_STREQ(value, player == NULL ? hint.value : player)
                << hint.name << " set to " << (player ? player : "nothing");
        }
    }
}

} // namespace
