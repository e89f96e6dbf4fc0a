#pragma once
// Passing a SoX process's output on to the user while the program runs.
#include <memory>

#include "platform/process.h"

namespace ondix {

// Starts a detached thread that prints each output line of `child` as one message as it
// arrives, then waits for the process to end. The thread never keeps the program alive,
// and once the program has begun to exit it prints nothing more.
void relayOutput(std::unique_ptr<platform::ChildProcess> child);

}  // namespace ondix
