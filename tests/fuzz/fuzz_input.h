// What the fuzz targets share: a quiet game and the input as a file. The
// readers take a path, so each input is written to one in-memory file
// that stays open for the whole run.
#ifndef VRNH_FUZZ_INPUT_H
#define VRNH_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Silences the game's log (every error line of a damaged file would cost
// a write) by sending standard output to /dev/null; libFuzzer reports on
// standard error.
void fuzz_quiet();

// A path that reads as the given bytes until the next call.
const char *fuzz_file_of(const uint8_t *data, size_t size);

// A file for the writers, and what they wrote into it (nothing when they
// wrote nothing yet).
const char *fuzz_output_path();
std::vector<uint8_t> fuzz_written();

#endif
