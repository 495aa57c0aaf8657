// Helpers for the tests of the game world: a fixture that leaves the
// level slots and the party as a fresh program has them, and builders of
// level-file bytes.
#ifndef VRNH_TEST_WORLD_FIXTURE_H
#define VRNH_TEST_WORLD_FIXTURE_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game.h"
#include "world.h"

// Runs with verbose logging (so that progress lines can be checked) and
// afterwards empties both slots, frees the built-in levels' arrays and
// clears the party. A test that puts a map of its own making in a slot
// takes it out again before it ends.
class WorldTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    int32_t saved_verbose_ = 0;
};

typedef std::vector<unsigned char> bytes;

// 32-bit little-endian values, as level and team files hold them.
bytes le_values(std::initializer_list<uint32_t> values);
void append(bytes *to, const bytes &more);
uint32_t le_value_at(const bytes &data, size_t offset);
void set_le_value_at(bytes *data, size_t offset, uint32_t value);

// What `call` writes on standard output.
std::string stdout_of(const std::function<void()> &call);

#endif
