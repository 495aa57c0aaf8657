// Runs a check in a child process that has dropped root's rights, so that
// file permissions mean for the check what they mean for a player (root
// may open a read-only file for writing). Returns the check's answer.
#ifndef VRNH_TEST_UNPRIVILEGED_H
#define VRNH_TEST_UNPRIVILEGED_H

#include <functional>

bool run_unprivileged(const std::function<bool()> &check);

#endif
