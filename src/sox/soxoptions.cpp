#include "sox/soxoptions.h"

#include <algorithm>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "repeaters/devicenames.h"
#include "sox/soxfx.h"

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

bool startsEndpointsOrEffects(const std::string& word) {
  return !word.starts_with("-") || word == "-d" || word == "-t";
}

// Where the options at `from` end and the endpoints and effects begin: an option takes the
// next word as its value unless it holds "=" or the next word is another option or the
// input marker (a flag).
std::size_t optionPartEnd(const std::vector<std::string>& words, std::size_t from = 0) {
  std::size_t i = from;
  while (i < words.size() && !startsEndpointsOrEffects(words[i])) {
    if (words[i].find('=') == std::string::npos && i + 1 < words.size() &&
        !words[i + 1].starts_with("-") && !corekit::equalsIgnoringCase(words[i + 1], "waveIn"))
      i += 2;
    else
      i += 1;
  }
  return i;
}

}  // namespace

// Options with their values replace earlier values of the same option; new options go
// before the endpoints and effects already held, where SoX reads options. The first word
// that is not an option ("-d" and "-t" count as such words), or an option followed by
// another option or the input marker (a flag), starts the part that is taken as it is: its
// leading options join the options, and its endpoints and effects are appended.
void SoXOptions::merge(const std::vector<std::string>& words) {
  size_t i = 0;
  auto insertOptions = [&](auto first, auto last) {
    elements_.insert(elements_.begin() + optionPartEnd(elements_), first, last);
  };
  auto takeRest = [&] {
    auto effects = words.begin() + optionPartEnd(words, i);
    insertOptions(words.begin() + i, effects);
    elements_.insert(elements_.end(), effects, words.end());
  };
  while (i < words.size()) {
    const std::string& word = words[i];
    if (startsEndpointsOrEffects(word)) return takeRest();
    std::string option, value;
    bool withEquals = false;
    if (size_t eq = word.find('='); eq != std::string::npos) {
      option = word.substr(0, eq);
      value = word.substr(eq + 1);
      withEquals = true;
      i += 1;
    } else if (i + 1 >= words.size()) {
      option = word;
      i += 1;
    } else {
      const std::string& next = words[i + 1];
      if (next.starts_with("-") || corekit::equalsIgnoringCase(next, "waveIn")) return takeRest();
      option = word;
      value = next;
      i += 2;
    }
    auto match = std::find_if(elements_.begin(), elements_.end(), [&](const std::string& e) {
      return e == option || e.starts_with(option + "=");
    });
    if (match != elements_.end()) {
      if (*match != option) {
        *match = option + "=" + value;
      } else if (!value.empty()) {
        // A flag given last and now given a value gets the value after it.
        auto after = match + 1;
        if (after == elements_.end())
          elements_.push_back(value);
        else
          *after = value;
      }
    } else {
      std::vector<std::string> added;
      if (withEquals)
        added = {option + "=" + value};
      else if (value.empty())
        added = {option};
      else
        added = {option, value};
      insertOptions(added.begin(), added.end());
    }
  }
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
