#include <sys/stat.h>

#include <string>

#include "platform/pulseproplist.h"
#include "sox/soxdevice.h"

namespace ondix {

const char* soxDeviceType() { return "pulseaudio"; }

bool namesDeviceByShape(std::string_view name) {
  struct stat st;
  return name.size() > 8 && name.ends_with(".monitor") && stat(std::string(name).c_str(), &st) != 0;
}

std::vector<std::pair<std::string, std::string>> soxStreamEnvironment(
    const StreamIdentity& identity, int latencyMs) {
  std::vector<std::pair<std::string, std::string>> env = {
      {"PULSE_PROP", platform::pulsePropertyList({{"application.id", identity.id}})},
      {"PULSE_PROP_OVERRIDE", platform::pulsePropertyList({{"application.name", identity.title},
                                                           {"media.name", identity.title}})}};
  if (latencyMs > 0) env.emplace_back("PULSE_LATENCY_MSEC", std::to_string(latencyMs));
  return env;
}

}  // namespace ondix
