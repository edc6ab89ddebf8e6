// Entry point of the video-wall console.

#include "main/startup/run_console.h"

int main(int argc, char** argv) {
    return vx::runConsole(argc, argv);
}
