/*
 * Keeps device identities in the configuration, keyed by direction and then by name. Reads go
 * through the merged configuration, while writes change the user file inside a callback given to
 * changeUserFile. Missing sections read as nothing remembered and are created when an identity is
 * first written.
 */
#include "repeaters/devicememory.h"

#include "corekit/conf.h"
#include "corekit/inifile.h"

namespace ondix {

namespace {

const char* subsectionOf(platform::Direction direction) {
  return direction == platform::Direction::Input ? "Inputs" : "Outputs";
}

const corekit::IniSection* rememberedOf(platform::Direction direction) {
  const corekit::IniSection* devices = corekit::conf().merged().section(kDevicesSection);
  return devices ? devices->section(subsectionOf(direction)) : nullptr;
}

}  // namespace

std::string rememberedIdentity(const std::string& name, platform::Direction direction) {
  // value_or turns a missing key into the empty string too, so callers have one test for "nothing
  // remembered".
  const corekit::IniSection* remembered = rememberedOf(direction);
  return remembered ? remembered->value(name).value_or("") : "";
}

void rememberIdentity(const std::string& name, platform::Direction direction,
                      const std::string& identity) {
  if (identity.empty() || rememberedIdentity(name, direction) == identity) return;
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    user.setdefault(kDevicesSection).setdefault(subsectionOf(direction)).set(name, identity);
  });
}

std::vector<RememberedDevice> rememberedDevices() {
  std::vector<RememberedDevice> all;
  for (auto direction : {platform::Direction::Input, platform::Direction::Output})
    if (const corekit::IniSection* remembered = rememberedOf(direction))
      for (const auto& [name, identity] : remembered->items())
        all.push_back({direction, name, identity});
  return all;
}

bool forgetDevice(const std::string& name) {
  bool forgot = false;
  corekit::conf().changeUserFile([&](corekit::IniSection& user) {
    forgot = false;  // the change may run again on a fresh tree
    // Returning when the section is absent leaves the tree as it was instead of adding empty
    // sections.
    corekit::IniSection* devices = user.section(kDevicesSection);
    if (!devices) return;
    // remove() stands left of || so that it runs for outputs even after an input was removed; the
    // other way round the second entry would stay.
    for (auto direction : {platform::Direction::Input, platform::Direction::Output})
      if (corekit::IniSection* remembered = devices->section(subsectionOf(direction)))
        forgot = remembered->remove(name) || forgot;
  });
  return forgot;
}

}  // namespace ondix
