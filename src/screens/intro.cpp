// The intro: the logo, then the title, each faded in, held and faded out.
// Any key or mouse button ends the whole intro.
#include "intro.h"

#include "IO.h"
#include "fade.h"
#include "gfx.h"

static const char *const INTRO_MODULE = "intro";

struct intro_stage {
    intro_stages stage;
    gfx_resources picture;
    const char *message;
    int fade_in_ms;
    uint32_t hold_ms;
    int fade_out_ms;
};

// Indexed by stage, up to INTRO_DONE.
static const intro_stage intro_stages_table[] = {
    {INTRO_LOGO, RSC_LOGO, "showing logo..", 500, 1000, 250},
    {INTRO_TITLE, RSC_TITLE, "showing title..", 1000, 1500, 500},
};
static_assert(sizeof intro_stages_table / sizeof intro_stages_table[0] == INTRO_DONE,
              "one row per stage before INTRO_DONE");

void intro_play() {
    info(INTRO_MODULE, "playing intro..");
    intro_stages stage = INTRO_LOGO;
    while (stage != INTRO_DONE) {
        const intro_stage &row = intro_stages_table[stage];
        info(INTRO_MODULE, row.message);
        bool cut_short = gfx_show_faded(row.picture, row.fade_in_ms, row.hold_ms, row.fade_out_ms);
        // Cut short anywhere, the intro ends: the title is not shown either.
        stage = (stage == INTRO_LOGO && !cut_short) ? INTRO_TITLE : INTRO_DONE;
        gfx_clear_window();
    }
    info(INTRO_MODULE, "intro played..");
}

void intro_init() {
    info(INTRO_MODULE, "starting module init..");
    IO_flush_events();
    info(INTRO_MODULE, "module init completed");
}

void intro_reset() {
    info(INTRO_MODULE, "starting module reset..");
    info(INTRO_MODULE, "module reset completed");
}
