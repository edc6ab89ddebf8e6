// Entry point of the video-wall console.

#include "main/startup/run_console.h"

#include <malloc.h>

int main(int argc, char** argv) {
    // The console runs some two hundred threads, and plug-ins start threads of their own. The
    // C library would give them up to eight allocator pools per core, each keeping what was
    // freed into it, so memory freed by short-lived threads is held for good; a few pools keep
    // resident memory level over a long shift.
    mallopt(M_ARENA_MAX, 8);
    return vx::runConsole(argc, argv);
}
