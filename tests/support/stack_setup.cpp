/*
 * Fills the emptied handler stack slot by slot and silently drops handlers beyond its capacity.
 */
#include "stack_setup.h"

void test_set_stack(std::initializer_list<game_handlers> handlers) {
    reset_game_handler_stack();
    for (game_handlers handler : handlers) {
        if (game_handler_stack_pointer < game_handler_stack_size) {
            game_handler_stack[game_handler_stack_pointer++] = handler;
        }
    }
}
