// Sound. The game plays none: "--nosound" only leaves SDL's audio
// subsystem unstarted. This file keeps the module's place.
