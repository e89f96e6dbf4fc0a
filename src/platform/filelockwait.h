#pragma once
// The polling loop behind FileLock, shared by the systems' implementations.
#include <chrono>
#include <functional>
#include <string>

namespace platform {

// Calls `tryLock` until it gives true, calling `whileWaiting` and pausing between tries;
// throws IOError naming `path` when `patience` runs out first.
void waitForLock(const std::string& path, std::chrono::milliseconds patience,
                 const std::function<void()>& whileWaiting, const std::function<bool()>& tryLock);

}  // namespace platform
