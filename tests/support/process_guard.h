// Gives every test the process as the test before it found it, so that the
// tests of one program pass in any order and all in one process.
#pragma once

#include <string>

// From now on, whatever a test leaves changed in the process is put back once it
// ends: the working directory, the environment, the layer's profile file and
// the files of profileFolder, the message-box responder, the memory budget and
// the layer's clocks.
// A test that leaves a window open fails: the window would take messages, the
// focus or the desktop's place in the tests after it.
void InstallProcessGuard(const std::string& profileFolder);
