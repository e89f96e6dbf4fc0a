/*
 * Turns loaded repeaters and their readings into JSON text. jsonListing and jsonInfo split the
 * argument text and return nullopt when it holds no --json, which lets the caller go on to its
 * text form. Otherwise they pick the repeaters, read their volumes and have objectFor build each
 * object from the small helpers above it; dump then writes the result out. The objects are
 * ordered_json, so keys appear in the order the code adds them.
 */
#include "commands/repeaterjson.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "commands/repeaterlisting.h"
#include "corekit/argsplit.h"
#include "corekit/errors.h"
#include "platform/audiodev.h"
#include "repeaters/audiodevices.h"
#include "repeaters/devicefollow.h"
#include "repeaters/repeatervolume.h"

namespace ondix {

namespace {

using nlohmann::ordered_json;

// The false leaves non-ASCII characters unescaped, and the replace handler writes U+FFFD where the
// default strict handler would throw.
std::string dump(const ordered_json& j) {
  // Device names come from the system; a byte that is not UTF-8 must not end the command.
  return j.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// An endpoint: its full and short names, the identity of its device and the device's
// whole name where the system cuts its name short (each null where there is none, for a
// file, or when the devices cannot be listed).
ordered_json endpoint(const std::string& full, const std::string& shortName,
                      platform::Direction direction) {
  auto device = deviceNow(full, direction);
  // An empty string counts as absent, so a missing device and a device without that text both give
  // null.
  auto orNull = [](const std::string& text) {
    return text.empty() ? ordered_json(nullptr) : ordered_json(text);
  };
  return {{"full", full},
          {"short", shortName},
          {"identity", orNull(device ? device->identity : "")},
          {"long_name", orNull(device ? device->fullName : "")}};
}

const char* handleKindWord(RepeaterHandle::Kind kind) {
  switch (kind) {
    case RepeaterHandle::Kind::Process: return "process";
    case RepeaterHandle::Kind::Window: return "window";
    case RepeaterHandle::Kind::Module: return "module";
  }
  // Reached only for a value outside the enumerators; with no default case, compilers can warn
  // when a new kind is left out.
  return "unknown";
}

ordered_json handleJson(const std::optional<RepeaterHandle>& h) {
  if (!h) return nullptr;
  return {{"kind", handleKindWord(h->kind)}, {"id", h->id}};
}

ordered_json textOrNull(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

// Only a missing value gives null here: a reading of 0 stays the number 0.
ordered_json numberOrNull(const std::optional<double>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json layerObject(const LayerReading& l) {
  return {{"value", verdictWord(l.verdict)},
          {"reason", l.reason.empty() ? ordered_json(nullptr) : ordered_json(l.reason)}};
}

ordered_json healthObject(const RepeaterHealth& h) {
  ordered_json j;
  j["summary"] = healthWord(h);
  j["alive"] = layerObject(h.alive);
  j["connected"] = layerObject(h.connected);
  j["flowing"] = layerObject(h.flowing);
  j["signal"] = layerObject(h.signal);
  j["delay_ms"] = numberOrNull(h.delayMs);
  j["delay_note"] = h.delayNote.empty() ? ordered_json(nullptr) : ordered_json(h.delayNote);
  j["level_dbfs"] = numberOrNull(h.levelDb);
  j["devices"] = {{"capture", textOrNull(h.capturedFrom)}, {"playback", textOrNull(h.playedTo)}};
  j["delay_bound_ms"] = h.delayBoundMs ? ordered_json(*h.delayBoundMs) : ordered_json(nullptr);
  j["late"] = overBound(h);
  return j;
}

ordered_json volumeObject(const std::optional<platform::StreamVolume>& v) {
  if (!v) return nullptr;
  return {{"percent", volumePercent(*v)},
          {"db", numberOrNull(volumeDecibels(*v))},
          {"muted", v->muted}};
}

// The object of a repeater; `volume` (listings and info --json) adds the volume field.
ordered_json objectFor(const Repeater& r, JsonDetail detail,
                       const std::optional<ordered_json>& volume = std::nullopt) {
  const std::string name = r.name();
  ordered_json j;
  j["type"] = r.type();
  j["name"] = name.empty() ? ordered_json(nullptr) : ordered_json(name);
  j["status"] = std::string(statusWord(r.status()));
  j["description"] = repeaterLine(r);
  j["source"] = endpoint(r.rawSource(), r.source(), platform::Direction::Input);
  j["destination"] = endpoint(r.rawDestination(), r.destination(), platform::Direction::Output);
  j["handle"] = handleJson(r.handle());
  // An absent argument leaves the key out, as in repeaterJson, while a JSON null inside it still
  // writes "volume": null.
  if (volume) j["volume"] = *volume;
  if (detail == JsonDetail::Info) {
    j["command"] = r.userCommand();
    // Starts as an array so that empty info text gives [] and not null.
    ordered_json lines = ordered_json::array();
    std::string text = r.info();
    size_t start = 0;
    // Cuts the text at each newline: "a\n\nb\n" gives "a", "" and "b", so blank lines stay and a
    // final newline adds no extra entry.
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    j["info"] = lines;
    // What info's health lines tell, in the form of ls --json --health.
    j["health"] = healthObject(r.health(HealthDepth::StreamsAndLevel));
  }
  return j;
}

}  // namespace

bool takeOptionWord(std::vector<std::string>& words, std::string_view option) {
  // remove moves the kept words forward in their order and returns the new end; had must be taken
  // before erase, which invalidates kept.
  auto kept = std::remove(words.begin(), words.end(), option);
  bool had = kept != words.end();
  words.erase(kept, words.end());
  return had;
}

bool takeJsonOption(std::vector<std::string>& words) { return takeOptionWord(words, kJsonOption); }

std::string healthJson(const RepeaterHealth& h) { return dump(healthObject(h)); }

std::string repeaterJson(const Repeater& r, JsonDetail detail) {
  return dump(objectFor(r, detail));
}

std::optional<std::string> jsonListing(const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  if (!takeJsonOption(words)) return std::nullopt;
  // Both option words must be gone before parseListFilter, which throws on unknown words that
  // begin with a dash.
  bool health = takeOptionWord(words, kHealthOption);
  ListFilter filter = parseListFilter(words);
  std::vector<RepeaterPtr> shown;
  OneDeviceQuery devices;  // one device listing for every endpoint's identity
  for (const auto& r : Repeater::findAll())
    if (listingLineOf(*r, filter)) shown.push_back(r);
  ordered_json list = ordered_json::array();
  // volumes, and healths below, are matched to shown by index; shown holds the RepeaterPtrs behind
  // the plain pointers while they are in use.
  auto volumes = readVolumes(plainPointers(shown));
  for (size_t k = 0; k < shown.size(); ++k)
    list.push_back(objectFor(*shown[k], JsonDetail::Listing, volumeObject(volumes[k])));
  if (health) {
    auto healths = readHealth(plainPointers(shown), HealthDepth::StreamsAndLevel);
    for (size_t k = 0; k < shown.size(); ++k) list[k]["health"] = healthObject(healths[k]);
  }
  return dump(list);
}

std::optional<std::string> jsonInfo(const std::string& args) {
  std::vector<std::string> words = corekit::splitArgs(args);
  // nullopt comes before the word count is checked, so plain info arguments never reach the errors
  // below.
  if (!takeJsonOption(words)) return std::nullopt;
  if (words.size() != 1)
    throw corekit::CommandError("info --json takes the name of one loaded repeater");
  const std::string& name = words[0];
  OneDeviceQuery devices;
  RepeaterPtr found;
  // The search goes on after a match so that a second repeater of the same name is an error and
  // not a silent pick of the first.
  for (const auto& r : Repeater::findAll()) {
    if (r->name() != name) continue;
    if (found) throw corekit::CommandError("More than one loaded repeater is named " + name);
    found = r;
  }
  if (!found) throw corekit::CommandError("No loaded repeater is named " + name);
  return dump(objectFor(*found, JsonDetail::Info, volumeObject(readVolumes({found.get()})[0])));
}

}  // namespace ondix
