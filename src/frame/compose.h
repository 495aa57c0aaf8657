// The composition of a frame: the one place where the main loop's screen
// on top is drawn, by the screen table's drawing, and shown, with the
// system cursor where the game draws no pointer of its own.
#ifndef VRNH_COMPOSE_H
#define VRNH_COMPOSE_H

// The traces of a repaint ("redrawed MENU") go to standard output as they
// are, whatever the verbosity; flushed so that a reader of a pipe sees
// each repaint at once.
void gfx_trace(const char *line);

// Composes and shows the screen on top when it asked for it (`redraw`) or
// nothing was composed since the window came up: the frame cleared, the
// screen table's drawing, the present. A handler the table does not let
// be composed stops the program.
void gfx_draw_screen();

#endif
