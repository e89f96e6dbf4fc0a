#include "repeaters/selectdevs.h"

#include <algorithm>
#include <vector>

#include "corekit/casefold.h"
#include "corekit/select.h"
#include "platform/soxinstall.h"
#include "sox/soxoptions.h"

namespace ondix {

namespace {

enum class Side { Source, Destination };

std::vector<std::string> devicesOf(const DeviceSource& context, Side side) {
  return side == Side::Source ? context.waveIns() : context.waveOuts();
}

// A spec kept as typed: a non-device endpoint, where such endpoints are allowed. Where
// device names may look like file names, a spec that is exactly a device's name is a device.
bool keptAsTyped(const std::string& spec, const DeviceSource& context, Side side,
                 NonDeviceEndpoints nonDevice) {
  if (nonDevice != NonDeviceEndpoints::Allowed || !SoXOptions::isNonDeviceEndpoint(spec))
    return false;
  if (platform::deviceNameShape() != platform::DeviceNameShape::MayLookLikeFile) return true;
  auto names = devicesOf(context, side);
  return std::find(names.begin(), names.end(), spec) == names.end();
}

std::optional<std::string> selectOne(const std::string& spec, const DeviceSource& context,
                                     Side side, NonDeviceEndpoints nonDevice) {
  if (keptAsTyped(spec, context, side, nonDevice)) return spec;
  std::string wanted = corekit::casefold(context.translateSpecialDeviceNames(spec));
  std::vector<std::string> matches;
  for (auto& name : devicesOf(context, side))
    if (corekit::casefold(name).find(wanted) != std::string::npos)
      matches.push_back(std::move(name));
  corekit::SelectOptions options;
  options.prompt = side == Side::Source ? "Select the WaveIn Device" : "Select the WaveOut Device";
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
