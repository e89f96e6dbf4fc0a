#pragma once
// The arguments of the sound server's loopback module as Ondix writes them: the two
// devices, the latency and Ondix's marker with the repeater's name in the streams'
// properties; and the reading back of a module's argument text into the same.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondix {

// The module that carries a loop repeater.
inline constexpr std::string_view kLoopModuleName = "module-loopback";

// The stream property that marks a loopback as Ondix's; its value is the repeater's name,
// written with markerNameText.
inline constexpr std::string_view kLoopMarkerProperty = "ondix.repeater";

// The stream property that holds a loop's --delay-bound in ms, when it was given one.
inline constexpr std::string_view kLoopDelayBoundProperty = "ondix.delay_bound";

// The start of the application id of a loop's streams, by which the server's stream
// memory keeps its volume; the marker text of its name (or "unnamed") follows. SoX
// repeaters' ids all begin "ondix." or "ondix:", so no SoX repeater shares a loop's.
inline constexpr std::string_view kLoopApplicationIdPrefix = "ondix-loop.";

// The longest loop name, in bytes of UTF-8: written with %XX for most characters it
// stands in several properties of each stream, and the server takes none over 64 KiB.
inline constexpr std::size_t kMostLoopNameBytes = 4096;

// What one loop repeater is made of.
struct LoopSettings {
  std::string name;                 // the repeater's name; "" when it has none
  std::string source;               // the sound server's name of the source
  std::string sink;                 // the sound server's name of the sink
  int latencyMs = 0;                // the latency asked of the loopback, in milliseconds
  std::optional<int> delayBoundMs;  // its --delay-bound (0: none), nullopt when not given

  bool operator==(const LoopSettings&) const = default;
};

// Throws failures::ValueError, saying the limit, for a loop name that the server cannot
// keep: longer than kMostLoopNameBytes, or not UTF-8.
void checkLoopName(std::string_view name);

// The module argument text for `loop`. A device name that holds other characters than
// letters, digits and ._-:@+ is quoted, so that no device name brings another argument in.
// Throws failures::ValueError for a name checkLoopName refuses, a device name that cannot
// be quoted alike for PulseAudio and PipeWire (a control character, a backslash, both
// quote marks) and a latency that is not positive.
std::string loopModuleArguments(const LoopSettings& loop);

// The repeater that a loopback module's argument text describes, or nullopt when the text
// lacks Ondix's marker in its sink stream's properties (another program's loopback) or
// cannot be read.
std::optional<LoopSettings> parseLoopModuleArguments(std::string_view arguments);

// The name as it stands in the marker and the per-name application id: letters, digits,
// '.', '_' and '-' as they are, every other byte as %XX; and back (nullopt for a text that
// is no such form).
std::string markerNameText(std::string_view name);
std::optional<std::string> nameOfMarkerText(std::string_view text);

// The words of a `key=value ...` text as the sound server reads module arguments and
// property lists: values bare, in double quotes or in single quotes (a backslash takes the
// next character as it is); nullopt when the text does not read so or names a key twice.
std::optional<std::vector<std::pair<std::string, std::string>>> splitKeyValues(
    std::string_view text);

}  // namespace ondix
