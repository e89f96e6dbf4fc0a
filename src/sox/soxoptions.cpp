#include "sox/soxoptions.h"

#include <algorithm>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "repeaters/devicenames.h"
#include "sox/soxfx.h"
#include "sox/soxoptionwords.h"

namespace ondix {

SoXOptions::SoXOptions(std::string_view opts, OptionsMode mode) : mode_(mode) {
  if (!opts.empty()) add(opts);
  if (mode == OptionsMode::CommandLine && !elements_.empty()) {
    path_ = elements_.front();
    elements_.erase(elements_.begin());
  }
}

SoXOptions::SoXOptions(const std::vector<std::string>& opts, OptionsMode mode) : mode_(mode) {
  if (!opts.empty()) add(opts);
  if (mode == OptionsMode::CommandLine && !elements_.empty()) {
    path_ = elements_.front();
    elements_.erase(elements_.begin());
  }
}

void SoXOptions::add(std::string_view text) { merge(corekit::splitArgs(text)); }

void SoXOptions::add(const std::vector<std::string>& words) { merge(words); }

namespace {

corekit::ValueError missingValue(const SoXOptionWord& option) {
  return corekit::ValueError("The SoX option " + option.name + " needs a value");
}

}  // namespace

void SoXOptions::checkOptionValues() const {
  std::size_t i = 0;
  while (auto option = soxOptionAt(elements_, i)) {
    if (option->form == OptionValueForm::Missing) throw missingValue(*option);
    i += option->width;
  }
}

// Typed options replace the held option of the same setting, in the held one's form (a
// held "--buffer=1024" stays an "=" option); new options go after the options held, before
// the endpoints and effects, where SoX reads options. The first typed word that is no
// option starts the rest, which is appended as it is. A typed option without its value
// leaves the held one as it is; with none held it is refused before held effects.
void SoXOptions::merge(const std::vector<std::string>& words) {
  std::size_t i = 0;
  while (auto typed = soxOptionAt(words, i)) {
    auto first = words.begin() + static_cast<std::ptrdiff_t>(i);
    std::vector<std::string> added(first, first + static_cast<std::ptrdiff_t>(typed->width));
    i += typed->width;
    std::optional<SoXOptionWord> held;
    std::size_t at = 0;
    std::size_t j = 0;
    while (auto option = soxOptionAt(elements_, j)) {
      if (option->setting == typed->setting) {
        held = option;
        at = j;
        break;
      }
      j += option->width;
    }
    if (typed->form == OptionValueForm::Missing) {
      if (held) continue;
      // Before held effects it would take their first word for its value.
      if (soxOptionPartEnd(elements_) < elements_.size()) throw missingValue(*typed);
    }
    if (!held) {
      elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(soxOptionPartEnd(elements_)),
                       added.begin(), added.end());
      continue;
    }
    bool valued = typed->form != OptionValueForm::None;
    if (valued && held->form == OptionValueForm::Equals && typed->name.starts_with("--"))
      added = {typed->name + "=" + typed->value};
    else if (valued && held->form == OptionValueForm::NextWord)
      added = {typed->name, typed->value};
    auto place = elements_.begin() + static_cast<std::ptrdiff_t>(at);
    place = elements_.erase(place, place + static_cast<std::ptrdiff_t>(held->width));
    elements_.insert(place, added.begin(), added.end());
  }
  elements_.insert(elements_.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
}

std::string SoXOptions::stringForm() const {
  std::string out;
  for (const std::string& e : elements_) out += " " + corekit::quoteWord(e);
  return out;
}

std::string SoXOptions::expandCustomEffects(const SoXOptions& opts) {
  return SoXFX(opts.stringForm()).expanded();
}

namespace {

// A pipe, SoX's default device or null file, a URL or an "ftp:" name.
bool isSpecialEndpoint(std::string_view s) {
  if (s.starts_with("|") || s == "-d" || s == "-n") return true;
  if (s.find("://") != std::string_view::npos) return true;
  return corekit::casefold(s).starts_with("ftp:");
}

// A file extension: a dot in the last path component with something other than dots
// before it (".wav" alone is a hidden name, "take." has an empty extension).
bool hasFileExtension(std::string_view s) {
  size_t slash = s.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? s : s.substr(slash + 1);
  size_t firstOther = last.find_first_not_of('.');
  return firstOther != std::string_view::npos &&
         last.find('.', firstOther) != std::string_view::npos;
}

}  // namespace

bool SoXOptions::isNonDeviceEndpoint(std::string_view s) {
  return isSpecialEndpoint(s) || hasFileExtension(s);
}

bool SoXOptions::isFileShapedEndpoint(std::string_view s) {
  // A path is a file: no device name holds a folder separator.
  return !isSpecialEndpoint(s) && hasFileExtension(s) &&
         s.find_first_of("/\\") == std::string_view::npos;
}

Endpoint SoXOptions::endpoint(const std::string& spec) {
  return {spec, isNonDeviceEndpoint(spec) ? EndpointKind::NonDevice : EndpointKind::Device};
}

}  // namespace ondix
