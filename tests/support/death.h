// Death tests for the program's stops. The log goes to standard output,
// while gtest matches what a dying child wrote to standard error: the
// child's standard output is sent there first.
#ifndef VRNH_TEST_DEATH_H
#define VRNH_TEST_DEATH_H

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

// `statement` must end the program with `status`, writing `pattern`.
#define EXPECT_EXIT_WITH_OUTPUT(statement, status, pattern)                                        \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            fflush(stdout);                                                                        \
            dup2(2, 1);                                                                            \
            statement;                                                                             \
        },                                                                                         \
        testing::ExitedWithCode(status), pattern)

// `statement` must stop the program through fatal: status 255 (exit(-1)).
#define EXPECT_FATAL(statement, pattern) EXPECT_EXIT_WITH_OUTPUT(statement, 255, pattern)

// `text` as a regular expression that matches exactly it.
std::string regex_escape(const std::string &text);

// The pattern of the fatal log line of `module` (NULL: the short form).
std::string fatal_line(const char *module, const std::string &text);

#endif
