/*
 * Answers nullopt for every process id, without asking the system.
 */
#include "platform/processscheduling.h"

namespace platform {

std::optional<ProcessScheduling> processScheduling(int) { return std::nullopt; }

}  // namespace platform
