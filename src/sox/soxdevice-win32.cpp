/*
 * Answers for Windows: the waveaudio driver, no device told by its name's shape, and no stream
 * variables, so identity and latency go unused.
 */
#include "sox/soxdevice.h"

namespace ondix {

const char* soxDeviceType() { return "waveaudio"; }

bool namesDeviceByShape(std::string_view) { return false; }

std::vector<std::pair<std::string, std::string>> soxStreamEnvironment(const StreamIdentity&, int) {
  return {};
}

}  // namespace ondix
