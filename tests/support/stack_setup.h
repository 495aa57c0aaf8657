// Lays the game handler stack out directly, bottom first, without running
// any handler's entry action (the root's would start the whole program).
#ifndef VRNH_TEST_STACK_SETUP_H
#define VRNH_TEST_STACK_SETUP_H

#include <initializer_list>

#include "core.h"

void test_set_stack(std::initializer_list<game_handlers> handlers);

#endif
