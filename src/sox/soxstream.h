#pragma once
// How a SoX repeater's device streams present themselves to the sound server: their
// identity and the latency they aim at.
#include <optional>
#include <string>

#include "sox/soxdevice.h"

namespace ondix {

// A named repeater's streams show its name and are remembered as "ondix.<name>", so a
// volume set for one name comes back with that name alone; an unnamed repeater's show
// "<source> -> <destination>" and are remembered as "ondix:<source> -> <destination>"
// (a prefix no name gives).
StreamIdentity soxStreamIdentity(const std::string& name, const std::string& source,
                                 const std::string& destination);

// The setting that holds SoX repeaters' latency aim.
inline constexpr const char* kSoXLatencySection = "Global";
inline constexpr const char* kSoXLatencyKey = "SoXLatencyMs";

// The latency aim of SoX repeaters in milliseconds from the setting's value: 0 (the sound
// library's own buffering) when it is empty or missing. Throws ValueError naming the
// setting when it is not a whole number from 0 to 10000.
int soxLatencyAim(const std::optional<std::string>& setting);

}  // namespace ondix
