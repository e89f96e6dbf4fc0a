#pragma once
// The system's own text for an error code (errno on POSIX, GetLastError() on Windows).
#include <string>

namespace platform {

std::string systemErrorText(unsigned long code);

}  // namespace platform
