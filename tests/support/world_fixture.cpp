/*
 * Clears the global party before and after each WorldTest and the level slots after it, and builds
 * and edits level-file bytes. What le_values writes, le_value_at reads back. Offsets go through
 * at(), so one too near the end throws std::out_of_range.
 */
#include "world_fixture.h"

#include "core.h"

void WorldTest::SetUp() {
    saved_verbose_ = log_options.verbose;
    log_options.verbose = 1;
    team = team_set{};
}

void WorldTest::TearDown() {
    team = team_set{};
    // The built-in levels first: their records are static and must never
    // reach map_delete.
    map_release_default_maps();
    for (int slot = 0; slot < MAPS_COUNT; slot++) {
        map_delete(slot);
    }
    log_options.verbose = saved_verbose_;
}

// Lowest byte first: 0x01020304 becomes 04 03 02 01.
bytes le_values(std::initializer_list<uint32_t> values) {
    bytes out;
    for (uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back((unsigned char)(value >> shift & 0xFF));
        }
    }
    return out;
}

void append(bytes *to, const bytes &more) {
    to->insert(to->end(), more.begin(), more.end());
}

uint32_t le_value_at(const bytes &data, size_t offset) {
    return (uint32_t)data.at(offset) | (uint32_t)data.at(offset + 1) << 8 |
           (uint32_t)data.at(offset + 2) << 16 | (uint32_t)data.at(offset + 3) << 24;
}

// With an offset too near the end, the bytes that still fit are written before at() throws.
void set_le_value_at(bytes *data, size_t offset, uint32_t value) {
    bytes four = le_values({value});
    for (size_t i = 0; i < 4; i++) {
        data->at(offset + i) = four[i];
    }
}

std::string stdout_of(const std::function<void()> &call) {
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}
