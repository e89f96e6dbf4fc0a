#pragma once
// The machine-readable forms of the listing: "ls --json" and "info --json NAME" print
// JSON for scripts, beside the text that people read.
#include <optional>
#include <string>
#include <vector>

#include "repeaters/repeater.h"

namespace ondix {

// The option word that asks for JSON.
inline constexpr const char* kJsonOption = "--json";

// Takes every "--json" out of `words`; true when there was one.
bool takeJsonOption(std::vector<std::string>& words);

// One repeater as a JSON object text: type, name (null when unnamed), status, the
// description line, source and destination with their full and short names, and the
// handle ({"kind": "process"|"window", "id": N}, or null when the kind knows none).
// With `details`, also the command that launches it again and its info lines.
enum class JsonDetail { Listing, Info };
std::string repeaterJson(const Repeater& r, JsonDetail detail = JsonDetail::Listing);

// The "ls" listing as a JSON array, or nullopt when the argument text has no "--json".
// The other words are the usual ls filters; the array keeps findAll's order.
std::optional<std::string> jsonListing(const std::string& args);

// "info --json NAME": the loaded repeater of exactly this name as a JSON object, or
// nullopt when the argument text has no "--json". Throws CommandError when no name or
// more than one is given, or when not exactly one loaded repeater has that name.
std::optional<std::string> jsonInfo(const std::string& args);

}  // namespace ondix
