#pragma once
// The console program: command line, start-up checks, plug-in host, main window, event loop
// and the immediate end after the main window's clean-up. app/main.cpp only calls this.

namespace vx {

int runConsole(int argc, char** argv);

}  // namespace vx
