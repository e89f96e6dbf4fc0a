#include "repeaters/selectdevs.h"

#include <algorithm>
#include <vector>

#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "corekit/select.h"
#include "platform/soxinstall.h"
#include "sox/soxoptions.h"

namespace ondix {

namespace {

enum class Side { Source, Destination };

std::vector<std::string> devicesOf(const DeviceSource& context, Side side) {
  return side == Side::Source ? context.waveIns() : context.waveOuts();
}

// Non-device endpoints (files, pipes, "-d", ...) are kept as typed where they are allowed.
// Where device names may look like file names, a spec that is one only by its file
// extension is first looked for among the devices: it is a file when it matches none.
enum class Reading { Device, DeviceElseKept, Kept };

Reading readingOf(const std::string& spec, NonDeviceEndpoints nonDevice) {
  if (nonDevice != NonDeviceEndpoints::Allowed || !SoXOptions::isNonDeviceEndpoint(spec))
    return Reading::Device;
  if (platform::deviceNameShape() == platform::DeviceNameShape::MayLookLikeFile &&
      SoXOptions::isFileShapedEndpoint(spec))
    return Reading::DeviceElseKept;
  return Reading::Kept;
}

std::optional<std::string> selectOne(const std::string& spec, const DeviceSource& context,
                                     Side side, NonDeviceEndpoints nonDevice) {
  Reading reading = readingOf(spec, nonDevice);
  if (reading == Reading::Kept) return spec;
  std::string wanted = corekit::casefold(context.translateSpecialDeviceNames(spec));
  std::vector<std::string> devices;
  try {
    devices = devicesOf(context, side);
  } catch (const corekit::Error&) {
    // A file needs no sound server: a name that may be a file is one when none answers.
    if (reading == Reading::DeviceElseKept) return spec;
    throw;
  }
  std::vector<std::string> matches;
  for (auto& name : devices)
    if (corekit::casefold(name).find(wanted) != std::string::npos)
      matches.push_back(std::move(name));
  if (matches.empty() && reading == Reading::DeviceElseKept) return spec;
  corekit::SelectOptions options;
  options.prompt = "Select the " + platform::deviceChoiceName(side == Side::Source
                                                                  ? platform::Direction::Input
                                                                  : platform::Direction::Output);
  options.multiple = corekit::Multiple::No;
  auto chosen = corekit::selectMatch<std::string>(
      matches, [](const std::string& s) { return s; }, options);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

}  // namespace

std::optional<ChosenDevices> selectDevs(const std::string& sourceSpec,
                                        const std::string& destinationSpec,
                                        const DeviceSource& context, NonDeviceEndpoints nonDevice) {
  auto source = selectOne(sourceSpec, context, Side::Source, nonDevice);
  if (!source) return std::nullopt;
  auto destination = selectOne(destinationSpec, context, Side::Destination, nonDevice);
  if (!destination) return std::nullopt;
  return ChosenDevices{*source, *destination};
}

}  // namespace ondix
