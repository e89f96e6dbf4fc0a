/*
 * Derives a text identity from a device's properties and uses it to find a remembered device in a
 * list. identityOf tries its sources in a fixed order and stops at the first one present, so a
 * device keeps its identity as long as that property stays the same. findDevice compares these
 * texts for exact equality, so changing a prefix or the order would make identities stored earlier
 * stop matching.
 */
#include "repeaters/deviceidentity.h"

#include <algorithm>

namespace ondix {

namespace {

// A missing key and an empty value both give an empty string, which lets identityOf pass over
// either.
std::string property(const std::vector<std::pair<std::string, std::string>>& properties,
                     const std::string& key) {
  for (const auto& [k, v] : properties)
    if (k == key) return v;
  return {};
}

std::string identityOf(const std::vector<std::pair<std::string, std::string>>& properties) {
  auto get = [&](const char* key) { return property(properties, key); };
  if (std::string endpoint = get(platform::kEndpointIdProperty); !endpoint.empty())
    return "endpoint " + endpoint;
  if (std::string serial = get("device.serial"); !serial.empty()) {
    // Serial "A1" with vendor "0d8c" and no product gives "serial A1, vendor 0d8c".
    std::string identity = "serial " + serial;
    if (std::string vendor = get("device.vendor.id"); !vendor.empty())
      identity += ", vendor " + vendor;
    if (std::string product = get("device.product.id"); !product.empty())
      identity += ", product " + product;
    return identity;
  }
  if (std::string port = get("device.bus_path"); !port.empty()) return "port " + port;
  std::string bus = get("device.bus");
  std::string address = get("api.bluez5.address");
  if (address.empty() && bus == "bluetooth") address = get("device.string");
  if (!address.empty()) return "Bluetooth " + address;
  // A description alone names a kind of device, not one: only hardware (a device on a
  // bus) is told by it; every virtual device of a module shares one.
  if (std::string description = get("device.description"); !description.empty() && !bus.empty())
    return "description " + description;
  return {};
}

}  // namespace

std::string deviceIdentity(const std::vector<std::pair<std::string, std::string>>& properties,
                           platform::Monitor monitor) {
  std::string identity = identityOf(properties);
  // Without this test a monitor with no identity would get "monitor of ", and all such monitors
  // would match one another.
  if (identity.empty() || monitor == platform::Monitor::No) return identity;
  return "monitor of " + identity;
}

FoundDevice findDevice(const std::string& name, const std::string& identity,
                       const std::vector<IdentifiedDevice>& devices) {
  // A repeater program opens a device by its name: the first device listed under it.
  auto firstNamed = [&](const std::string& n) {
    return std::find_if(devices.begin(), devices.end(),
                        [&](const IdentifiedDevice& d) { return d.name == n; });
  };
  auto named = firstNamed(name);
  if (identity.empty())
    return named != devices.end() ? FoundDevice{Whereabouts::AsNamed, {name}}
                                  : FoundDevice{Whereabouts::Gone, {}};
  if (named != devices.end() && named->identity == identity) return {Whereabouts::AsNamed, {name}};
  std::vector<std::string> same;
  // The first device under the name did not match, so the whole list is searched by identity, and
  // the number of hits picks the answer.
  for (const auto& d : devices)
    if (d.identity == identity) same.push_back(d.name);
  if (same.size() == 1) {
    // firstNamed finds an entry here because same.front() came from this list, so the iterator can
    // be dereferenced.
    if (firstNamed(same.front())->identity != identity)
      return {Whereabouts::Shadowed, {firstNamed(same.front())->name}};
    return {Whereabouts::Moved, same};
  }
  if (same.size() > 1) return {Whereabouts::Ambiguous, same};
  if (named == devices.end()) return {Whereabouts::Gone, {}};
  if (named->identity.empty()) return {Whereabouts::AsNamed, {name}};
  return {Whereabouts::Replaced, {}};
}

std::string shownName(const IdentifiedDevice& device) {
  return device.fullName.empty() ? device.name : device.name + " [" + device.fullName + "]";
}

}  // namespace ondix
