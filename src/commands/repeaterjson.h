#pragma once
// The machine-readable forms of the listing: "ls --json" and "info --json NAME" print
// JSON for scripts, beside the text that people read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repeaters/repeater.h"

namespace ondix {

// The option word that asks for JSON.
inline constexpr const char* kJsonOption = "--json";

// The option word that asks ls for the health of each repeater.
inline constexpr const char* kHealthOption = "--health";

// Takes every `option` out of `words`; true when there was one.
bool takeOptionWord(std::vector<std::string>& words, std::string_view option);
// Takes every "--json" out of `words`; true when there was one.
bool takeJsonOption(std::vector<std::string>& words);

// The health of a repeater as a JSON object text: "summary" (ls --health's word), each
// layer as {"value": "yes"|"no"|"not measured", "reason": text or null}, "delay_ms",
// "level_dbfs" (null when not read) and "devices" {"capture", "playback"} as the sound
// server has them (null when there is no such stream).
std::string healthJson(const RepeaterHealth& h);

// One repeater as a JSON object text: type, name (null when unnamed), status, the
// description line, source and destination with their full and short names, and the
// handle ({"kind": "process"|"window", "id": N}, or null when the kind knows none).
// With `details`, also the command that launches it again, its info lines and its health
// (healthJson's object, as info's health lines read it).
enum class JsonDetail { Listing, Info };
std::string repeaterJson(const Repeater& r, JsonDetail detail = JsonDetail::Listing);

// The "ls" listing as a JSON array, or nullopt when the argument text has no "--json".
// The other words are the usual ls filters; the array keeps findAll's order. Each object
// has "volume" (repeatervolume.h: {"percent", "db", "muted"}, or null). With
// "--health" each object gains "health" (healthJson), read in one survey with the level.
std::optional<std::string> jsonListing(const std::string& args);

// "info --json NAME": the loaded repeater of exactly this name as a JSON object, or
// nullopt when the argument text has no "--json"; with "volume" as in the listing. Throws
// CommandError when no name or more than one is given, or when not exactly one loaded repeater has
// that name.
std::optional<std::string> jsonInfo(const std::string& args);

}  // namespace ondix
