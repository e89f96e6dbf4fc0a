/*
 * Picks PulseAudio as SoX's driver, tells its monitor sources from files, and builds the
 * environment that names a SoX process's streams. The identity variables are set for every
 * process, the latency and buffer ones only for an aim above zero.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/pulseproplist.h"
#include "platform/system.h"
#include "sox/soxdevice.h"

namespace ondix {

const char* soxDeviceType() { return "pulseaudio"; }

bool namesDeviceByShape(std::string_view name) {
  struct stat st;
  // The length test rules out a bare ".monitor"; a name that stat finds stays a file.
  return name.size() > 8 && name.ends_with(".monitor") && stat(std::string(name).c_str(), &st) != 0;
}

std::vector<std::pair<std::string, std::string>> soxStreamEnvironment(
    const StreamIdentity& identity, int latencyMs) {
  std::vector<std::pair<std::string, std::string>> env = {
      {"PULSE_PROP", platform::pulsePropertyList({{"application.id", identity.id}})},
      {"PULSE_PROP_OVERRIDE", platform::pulsePropertyList({{"application.name", identity.title},
                                                           {"media.name", identity.title}})}};
  if (latencyMs <= 0) return env;
  env.emplace_back("PULSE_LATENCY_MSEC", std::to_string(latencyMs));
  // 48 kHz stereo of SoX's 4-byte samples is 384 bytes a millisecond; whole 256 bytes.
  constexpr long kMin = 512, kMax = 8192, kStep = 256;
  // Rounded up to whole steps: 100 ms gives 1920, so 2048 bytes; 500 ms gives 9728, which the
  // clamp lowers to 8192.
  long bytes = (static_cast<long>(latencyMs) * 384 / 20 + kStep - 1) / kStep * kStep;
  std::string options = "--buffer " + std::to_string(std::clamp(bytes, kMin, kMax));
  if (auto own = platform::getEnv("SOX_OPTS"); own && !own->empty()) options += " " + *own;
  env.emplace_back("SOX_OPTS", options);
  return env;
}

}  // namespace ondix
