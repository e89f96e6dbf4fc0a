#include "repeaters/selectdevs.h"

#include <algorithm>
#include <vector>

#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "corekit/select.h"
#include "platform/audiodev.h"
#include "repeaters/audiodevices.h"
#include "repeaters/devicefollow.h"
#include "repeaters/devicememory.h"

namespace ondix {

namespace {

enum class Side { Source, Destination };

std::vector<std::string> devicesOf(const DeviceLister& context, Side side) {
  return side == Side::Source ? context.sourceDevices() : context.destinationDevices();
}

platform::Direction directionOf(Side side) {
  return side == Side::Source ? platform::Direction::Input : platform::Direction::Output;
}

// The devices of the matched names as the system lists them, with their identities and
// whole names, in its order; the names alone when the devices cannot be listed.
std::vector<IdentifiedDevice> candidatesOf(const std::vector<std::string>& matches,
                                           platform::Direction direction) {
  std::vector<IdentifiedDevice> listed;
  try {
    listed = identifiedDeviceList(direction);
  } catch (const corekit::Error&) {
  }
  std::vector<IdentifiedDevice> candidates;
  for (const std::string& name : matches) {
    if (std::any_of(candidates.begin(), candidates.end(),
                    [&](const IdentifiedDevice& d) { return d.name == name; }))
      continue;  // a shared name gives all its devices at once
    std::size_t before = candidates.size();
    for (const IdentifiedDevice& d : listed)
      if (d.name == name) candidates.push_back(d);
    if (candidates.size() == before) candidates.push_back({name, {}, {}});
  }
  return candidates;
}

std::optional<std::string> selectOne(const std::string& spec, const DeviceLister& context,
                                     Side side, const EndpointRule& rule,
                                     const std::string& repeater) {
  EndpointShape reading = rule ? rule(spec) : EndpointShape::Device;
  if (reading == EndpointShape::Kept) return spec;
  std::string translated = context.translateSpecialDeviceNames(spec);
  // A device remembered under this very name is followed to where it is now.
  OneDeviceQuery oneQuery;
  std::optional<std::string> followed = followDevice(translated, directionOf(side), repeater);
  if (!followed) return std::nullopt;
  // A name several devices share has been settled there, by identity or by a choice.
  if (*followed != translated || devicesNamed(translated, directionOf(side)).size() > 1)
    return followed;
  std::string wanted = corekit::casefold(translated);
  std::vector<std::string> devices;
  try {
    devices = devicesOf(context, side);
  } catch (const corekit::Error&) {
    // A file needs no sound server: a name that may be a file is one when none answers.
    if (reading == EndpointShape::DeviceElseKept) return spec;
    throw;
  }
  std::vector<std::string> matches;
  for (auto& name : devices)
    if (corekit::casefold(name).find(wanted) != std::string::npos)
      matches.push_back(std::move(name));
  if (matches.empty() && reading == EndpointShape::DeviceElseKept) return spec;
  std::vector<IdentifiedDevice> candidates = candidatesOf(matches, directionOf(side));
  corekit::SelectOptions options;
  options.prompt = "Select the " + platform::deviceChoiceName(directionOf(side));
  options.multiple = corekit::Multiple::No;
  auto chosen = corekit::selectMatch<IdentifiedDevice>(candidates, shownName, options);
  if (chosen.empty()) return std::nullopt;
  const IdentifiedDevice& device = chosen.front();
  checkOpenedByName(device, candidates);
  rememberIdentity(device.name, directionOf(side), device.identity);
  return device.name;
}

}  // namespace

std::optional<ChosenDevices> selectDevs(const std::string& sourceSpec,
                                        const std::string& destinationSpec,
                                        const DeviceLister& context, const EndpointRule& rule,
                                        const std::string& repeater) {
  auto source = selectOne(sourceSpec, context, Side::Source, rule, repeater);
  if (!source) return std::nullopt;
  auto destination = selectOne(destinationSpec, context, Side::Destination, rule, repeater);
  if (!destination) return std::nullopt;
  return ChosenDevices{*source, *destination};
}

}  // namespace ondix
