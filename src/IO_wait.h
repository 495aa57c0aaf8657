// The timed wait of the blocking sequences (intro, credits, fades), which
// reads the event queue itself.
#ifndef VRNH_IO_WAIT_H
#define VRNH_IO_WAIT_H

#include <cstdint>

// Waits `milliseconds` of unpaused time, or until a key or mouse button
// press; true when the player cut the wait short (input is then flushed).
bool IO_wait_until_event_or_time(uint32_t milliseconds);

#endif
