/*
 * Reads /proc/PID/stat as one text and leaves its meaning to parseProcessStat; a file that cannot
 * be opened gives nullopt.
 */
#include <fstream>
#include <iterator>
#include <string>

#include "platform/processscheduling.h"

namespace platform {

std::optional<ProcessScheduling> processScheduling(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  if (!file) return std::nullopt;
  std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return parseProcessStat(stat);
}

}  // namespace platform
