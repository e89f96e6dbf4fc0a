/*
 * Parses a typed volume word into a change, applies it to a stream's level and mute state, and
 * words the result. parseVolumeChange needs no sound server; changeVolume hands applyVolumeChange
 * to the platform layer, which supplies the volume to start from. A level is a factor with 1.0 as
 * 100 %, and decibels go through a cubic scale in both directions. Calls for one repeater throw
 * when it has no playback stream, while readVolumes leaves its slot empty.
 */
#include "repeaters/repeatervolume.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "failures/failures.h"
#include "repeaters/repeater.h"

namespace ondix {

namespace {

// Only `text` is folded, so `end` must be given in lower case.
bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t k = 0; k < end.size(); ++k) {
    char c = text[text.size() - end.size() + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[k]) return false;
  }
  return true;
}

[[noreturn]] void refuse(std::string_view word) {
  throw failures::ValueError("\"" + std::string(word) + "\" is no volume: give " + kVolumeForms);
}

// A plain decimal number (digits, at most one point), or nullopt.
std::optional<double> numberIn(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  // Keeps out forms from_chars would accept, such as 1e5, inf or the second sign of "+-5%".
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '.') return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A second point ends the parse early: 1.2.3 leaves ".3" unread and is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The level (1.0 = 100 %) of a loudness in decibels, on the server's cubic scale.
double levelOfDecibels(double db) { return std::cbrt(std::pow(10.0, db / 20.0)); }

// The returned reference points into `plan`, so the caller must keep the plan in a variable while
// it uses the owner.
const platform::StreamOwner& requireOwner(const std::optional<StreamPlan>& plan,
                                          const Repeater& r) {
  if (!plan)
    throw failures::UnsupportedError(r.type() +
                                     " repeaters have no volume of their own: they have no"
                                     " stream in the sound server");
  if (!plan->playback)
    throw failures::UnsupportedError(r.description() +
                                     " has no volume: it plays to no sound device");
  return plan->owner;
}

}  // namespace

VolumeChange parseVolumeChange(std::string_view word) {
  std::string lower;
  for (char c : word) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "mute") return {VolumeChange::Kind::Mute};
  if (lower == "unmute") return {VolumeChange::Kind::Unmute};
  VolumeChange change;
  std::string_view rest = word;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    change.way = VolumeChange::Way::By;
    rest.remove_prefix(1);
  }
  if (endsWithIgnoringCase(rest, "%")) {
    change.kind = VolumeChange::Kind::Percent;
    rest.remove_suffix(1);
  } else if (endsWithIgnoringCase(rest, "db")) {
    change.kind = VolumeChange::Kind::Decibels;
    rest.remove_suffix(2);
  } else {
    refuse(word);
  }
  std::optional<double> amount = numberIn(rest);
  if (!amount) refuse(word);
  // `word` cannot be empty here, as a word without a unit was refused above. `rest` has lost the
  // sign, so it is read from `word`: -6dB becomes a change By -6.
  change.amount = word[0] == '-' ? -*amount : *amount;
  // Only an absolute percentage is refused as too loud: 250% throws, while 30dB is cut to
  // kLoudestLevel by applyVolumeChange.
  if (change.way == VolumeChange::Way::Set && change.kind == VolumeChange::Kind::Percent &&
      change.amount > kLoudestLevel * 100)
    throw failures::ValueError("\"" + std::string(word) + "\" is louder than the most, " +
                               std::to_string(static_cast<int>(kLoudestLevel * 100)) + "%");
  return change;
}

platform::StreamVolume applyVolumeChange(const platform::StreamVolume& now,
                                         const VolumeChange& change) {
  platform::StreamVolume v = now;
  const bool by = change.way == VolumeChange::Way::By;
  switch (change.kind) {
    case VolumeChange::Kind::Mute: v.muted = true; return v;
    case VolumeChange::Kind::Unmute: v.muted = false; return v;
    case VolumeChange::Kind::Percent:
      // Percentage points are added: +10% on 0.5 gives 0.6, not 0.55.
      v.level = (by ? now.level : 0.0) + change.amount / 100.0;
      break;
    case VolumeChange::Kind::Decibels:
      // Decibels multiply: +6dB on 0.5 gives about 1.259 * 0.5 = 0.63, and a level of 0 stays 0.
      v.level = levelOfDecibels(change.amount) * (by ? now.level : 1.0);
      break;
  }
  v.level = std::clamp(v.level, 0.0, kLoudestLevel);
  return v;
}

int volumePercent(const platform::StreamVolume& v) {
  // Rounding matters because 0.29 * 100.0 falls just below 29 and a plain cast would show 28.
  return static_cast<int>(std::lround(v.level * 100.0));
}

std::optional<double> volumeDecibels(const platform::StreamVolume& v) {
  if (v.level <= 0.0) return std::nullopt;
  return 60.0 * std::log10(v.level);
}

std::string volumeText(const platform::StreamVolume& v) {
  std::string text = std::to_string(volumePercent(v)) + "% (";
  if (auto db = volumeDecibels(v)) {
    char number[32];
    // Values that would round to zero are printed as 0.0, so a level just under 1.0 does not show
    // as "-0.0 dB".
    std::snprintf(number, sizeof number, "%.1f dB", std::abs(*db) < 0.05 ? 0.0 : *db);
    text += number;
  } else {
    text += "silent";
  }
  text += ")";
  if (v.muted) text += ", muted";
  return text;
}

std::vector<std::optional<platform::StreamVolume>> readVolumes(
    const std::vector<const Repeater*>& repeaters) {
  std::vector<std::optional<platform::StreamVolume>> volumes(repeaters.size());
  std::vector<platform::StreamOwner> owners;
  // Position in `repeaters` of each entry in `owners`. With the middle one of three closed, `at`
  // is {0, 2} and read[1] lands in volumes[2].
  std::vector<size_t> at;
  for (size_t k = 0; k < repeaters.size(); ++k) {
    if (repeaters[k]->status() == RepeaterStatus::Closed) continue;
    auto plan = repeaters[k]->streamPlan();
    if (!plan || !plan->playback) continue;
    owners.push_back(plan->owner);
    at.push_back(k);
  }
  auto read = platform::readStreamVolumes(owners);
  for (size_t j = 0; j < at.size(); ++j) volumes[at[j]] = read[j];
  return volumes;
}

platform::StreamVolume currentVolume(const Repeater& r) {
  auto plan = r.streamPlan();
  // Reads by way of a change that returns the volume as it was, so failures match those of
  // changeVolume.
  return platform::changeStreamVolume(requireOwner(plan, r),
                                      [](const platform::StreamVolume& now) { return now; });
}

platform::StreamVolume changeVolume(const Repeater& r, const VolumeChange& change) {
  auto plan = r.streamPlan();
  const platform::StreamOwner& owner = requireOwner(plan, r);
  return platform::changeStreamVolume(
      owner, [&](const platform::StreamVolume& now) { return applyVolumeChange(now, change); });
}

}  // namespace ondix
