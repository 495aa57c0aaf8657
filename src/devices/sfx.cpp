// Sound: ALSA kept quiet while SDL looks for a device.
#include "sfx.h"

#include <cstddef>

#include <dlfcn.h>

// ALSA's error handler and the call that sets it (alsa/error.h), looked up
// at run time: the game itself does not link ALSA, the SDL library may.
typedef void (*alsa_error_handler)(const char *file, int line, const char *function, int err,
                                   const char *format, ...);
typedef int (*alsa_set_error_handler)(alsa_error_handler handler);

static void alsa_say_nothing(const char *, int, const char *, int, const char *, ...) {}

// Only an ALSA already in the process (the classic SDL links it); none is
// loaded for this. The SDL 2 under sdl12-compat loads ALSA itself and, the
// game opening no device, it has nothing to say.
static void alsa_handler_set(alsa_error_handler handler) {
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == NULL) {
        return;
    }
    void *symbol = dlsym(alsa, "snd_lib_error_set_handler");
    if (symbol != NULL) {
        reinterpret_cast<alsa_set_error_handler>(symbol)(handler);
    }
    dlclose(alsa);
}

void sfx_probe_quietly_begin() {
    alsa_handler_set(alsa_say_nothing);
}

void sfx_probe_quietly_end() {
    // NULL puts ALSA's own handler back.
    alsa_handler_set(NULL);
}
