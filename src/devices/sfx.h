// Sound. The game plays none: "--nosound" only leaves SDL's audio
// subsystem unstarted.
#ifndef VRNH_SFX_H
#define VRNH_SFX_H

// Around SDL_Init with audio: the classic SDL 1.2 asks ALSA for its
// default device to learn whether ALSA can play, and on a machine without
// a sound card ALSA answers with a screen of its own error lines before
// SDL goes on to its next driver. Between these two calls, where the
// process has ALSA's library loaded, those lines are left out; SDL's
// choice of driver is the same.
void sfx_probe_quietly_begin();
void sfx_probe_quietly_end();

#endif
