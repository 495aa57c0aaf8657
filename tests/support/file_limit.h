// Runs a step in a child process whose files cannot grow past a given
// size, as on a full disk: a write past the limit fails (EFBIG) instead of
// ending the process. Returns what the step wrote on standard output,
// which goes through a pipe, free of the limit.
#ifndef VRNH_TEST_FILE_LIMIT_H
#define VRNH_TEST_FILE_LIMIT_H

#include <cstddef>
#include <functional>
#include <string>

std::string stdout_with_file_limit(size_t bytes, const std::function<void()> &step);

#endif
