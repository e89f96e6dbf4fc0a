#include "repeaters/selectdevs.h"

#include <algorithm>
#include <vector>

#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "corekit/select.h"
#include "platform/audiodev.h"
#include "repeaters/audiodevices.h"
#include "repeaters/devicefollow.h"

namespace ondix {

namespace {

enum class Side { Source, Destination };

std::vector<std::string> devicesOf(const DeviceLister& context, Side side) {
  return side == Side::Source ? context.sourceDevices() : context.destinationDevices();
}

platform::Direction directionOf(Side side) {
  return side == Side::Source ? platform::Direction::Input : platform::Direction::Output;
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
  if (*followed != translated) return followed;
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
  corekit::SelectOptions options;
  options.prompt = "Select the " + platform::deviceChoiceName(directionOf(side));
  options.multiple = corekit::Multiple::No;
  auto chosen = corekit::selectMatch<std::string>(
      matches, [](const std::string& s) { return s; }, options);
  if (chosen.empty()) return std::nullopt;
  rememberDevice(chosen.front(), directionOf(side));
  return chosen.front();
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
