/*
 * Turns an errno value into the C library's message for it.
 */
#include <cstring>

#include "platform/syserror.h"

namespace platform {

std::string systemErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace platform
