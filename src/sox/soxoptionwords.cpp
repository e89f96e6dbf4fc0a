#include "sox/soxoptionwords.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ondix {

namespace {

enum class Takes { Nothing, Value, Level };

struct KnownOption {
  std::string_view name;
  std::string_view setting;
  Takes takes;
};

// SoX's global and format options (SoX 14.4's usage text and option parser). Options of
// one setting override each other, so a new one replaces the one held.
constexpr std::array kKnownOptions = {
    // Global options.
    KnownOption{"--buffer", "buffer", Takes::Value},
    KnownOption{"--clobber", "clobber", Takes::Nothing},
    KnownOption{"--no-clobber", "clobber", Takes::Nothing},
    KnownOption{"--combine", "combine", Takes::Value},
    KnownOption{"-m", "combine", Takes::Nothing},
    KnownOption{"-M", "combine", Takes::Nothing},
    KnownOption{"-T", "combine", Takes::Nothing},
    KnownOption{"-D", "dither", Takes::Nothing},
    KnownOption{"--no-dither", "dither", Takes::Nothing},
    KnownOption{"--dft-min", "dft-min", Takes::Value},
    KnownOption{"--effects-file", "effects-file", Takes::Value},
    KnownOption{"-G", "guard", Takes::Nothing},
    KnownOption{"--guard", "guard", Takes::Nothing},
    KnownOption{"-h", "help", Takes::Nothing},
    KnownOption{"--help", "help", Takes::Nothing},
    KnownOption{"--help-effect", "help-effect", Takes::Value},
    KnownOption{"--help-format", "help-format", Takes::Value},
    KnownOption{"--i", "info", Takes::Nothing},
    KnownOption{"--info", "info", Takes::Nothing},
    KnownOption{"--input-buffer", "input-buffer", Takes::Value},
    KnownOption{"--magic", "magic", Takes::Nothing},
    KnownOption{"--multi-threaded", "threads", Takes::Nothing},
    KnownOption{"--single-threaded", "threads", Takes::Nothing},
    KnownOption{"--norm", "norm", Takes::Nothing},
    KnownOption{"--play-rate-arg", "play-rate-arg", Takes::Value},
    KnownOption{"--plot", "plot", Takes::Value},
    KnownOption{"-q", "progress", Takes::Nothing},
    KnownOption{"--no-show-progress", "progress", Takes::Nothing},
    KnownOption{"-S", "progress", Takes::Nothing},
    KnownOption{"--show-progress", "progress", Takes::Nothing},
    KnownOption{"--replay-gain", "replay-gain", Takes::Value},
    KnownOption{"-R", "random", Takes::Nothing},
    KnownOption{"--temp", "temp", Takes::Value},
    KnownOption{"--version", "version", Takes::Nothing},
    KnownOption{"-V", "verbosity", Takes::Level},
    // Format options.
    KnownOption{"-v", "volume", Takes::Value},
    KnownOption{"--volume", "volume", Takes::Value},
    KnownOption{"--ignore-length", "ignore-length", Takes::Nothing},
    KnownOption{"-e", "encoding", Takes::Value},
    KnownOption{"--encoding", "encoding", Takes::Value},
    KnownOption{"-s", "encoding", Takes::Nothing},
    KnownOption{"-u", "encoding", Takes::Nothing},
    KnownOption{"-f", "encoding", Takes::Nothing},
    KnownOption{"-U", "encoding", Takes::Nothing},
    KnownOption{"-A", "encoding", Takes::Nothing},
    KnownOption{"-i", "encoding", Takes::Nothing},
    KnownOption{"-a", "encoding", Takes::Nothing},
    KnownOption{"-g", "encoding", Takes::Nothing},
    KnownOption{"-o", "encoding", Takes::Nothing},
    KnownOption{"-b", "bits", Takes::Value},
    KnownOption{"--bits", "bits", Takes::Value},
    KnownOption{"-1", "bits", Takes::Nothing},
    KnownOption{"-2", "bits", Takes::Nothing},
    KnownOption{"-3", "bits", Takes::Nothing},
    KnownOption{"-4", "bits", Takes::Nothing},
    KnownOption{"-8", "bits", Takes::Nothing},
    KnownOption{"-N", "reverse-nibbles", Takes::Nothing},
    KnownOption{"--reverse-nibbles", "reverse-nibbles", Takes::Nothing},
    KnownOption{"-X", "reverse-bits", Takes::Nothing},
    KnownOption{"--reverse-bits", "reverse-bits", Takes::Nothing},
    KnownOption{"--endian", "endian", Takes::Value},
    KnownOption{"-L", "endian", Takes::Nothing},
    KnownOption{"-B", "endian", Takes::Nothing},
    KnownOption{"-x", "endian", Takes::Nothing},
    KnownOption{"-t", "type", Takes::Value},
    KnownOption{"--type", "type", Takes::Value},
    KnownOption{"-c", "channels", Takes::Value},
    KnownOption{"--channels", "channels", Takes::Value},
    KnownOption{"-r", "rate", Takes::Value},
    KnownOption{"--rate", "rate", Takes::Value},
    KnownOption{"-C", "compression", Takes::Value},
    KnownOption{"--compression", "compression", Takes::Value},
    KnownOption{"--add-comment", "add-comment", Takes::Value},
    KnownOption{"--comment", "comment", Takes::Value},
    KnownOption{"--comment-file", "comment-file", Takes::Value},
    KnownOption{"--no-glob", "no-glob", Takes::Nothing},
};

// Ondix's own options on a SoX line, taken off before SoX gets the words (see
// repeaters/delaybound.h); read by their whole names only.
constexpr std::array kOndixOptions = {
    KnownOption{"--delay-bound", "delay-bound", Takes::Value},
};

// SoX's special file names: each is an endpoint, though it is written as an option.
constexpr std::array<std::string_view, 7> kEndpointWords = {
    "-", "-d", "--default-device", "-n", "--null", "-p", "--sox-pipe"};

const KnownOption* known(std::string_view name) {
  for (const KnownOption& o : kKnownOptions)
    if (o.name == name) return &o;
  return nullptr;
}

// A long option as SoX reads it: its full name, or the start of exactly one long option's
// name ("--buf" is "--buffer"); SoX refuses a start that several share ("--comm").
const KnownOption* knownLong(std::string_view name) {
  if (const KnownOption* exact = known(name)) return exact;
  if (name.size() <= 2) return nullptr;
  const KnownOption* found = nullptr;
  for (const KnownOption& o : kKnownOptions) {
    if (!o.name.starts_with("--") || !o.name.starts_with(name)) continue;
    if (found) return nullptr;
    found = &o;
  }
  return found;
}

bool startsEndpointsOrEffects(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return true;
  for (std::string_view w : kEndpointWords)
    if (word == w) return true;
  // A number: an effect's argument ("-6", "-3dB", "-.5"), not an option, unless it is one
  // of SoX's sample-size flags.
  bool numeric = (word[1] >= '0' && word[1] <= '9') || word[1] == '.';
  return numeric && !known(word);
}

}  // namespace

std::optional<SoXOptionWord> soxOptionAt(const std::vector<std::string>& words, std::size_t at) {
  if (at >= words.size() || startsEndpointsOrEffects(words[at])) return std::nullopt;
  const std::string& word = words[at];
  SoXOptionWord option;
  bool isLong = word.starts_with("--");
  std::size_t eq = isLong ? word.find('=') : std::string::npos;
  if (eq != std::string::npos) {
    option.name = word.substr(0, eq);
    option.value = word.substr(eq + 1);
    option.form = OptionValueForm::Equals;
  } else {
    option.name = word;
  }
  const KnownOption* k = isLong ? knownLong(option.name) : known(option.name);
  for (const KnownOption& o : kOndixOptions) {
    if (o.name != option.name) continue;
    k = &o;
    option.origin = OptionOrigin::Ondix;
  }
  if (!k && !isLong && word.size() > 2) {
    // A short option with its value written onto it ("-r48000", "-V3").
    const KnownOption* letter = known(std::string_view(word).substr(0, 2));
    if (letter && letter->takes != Takes::Nothing) {
      k = letter;
      option.name = word.substr(0, 2);
      option.value = word.substr(2);
      option.form = OptionValueForm::Attached;
    }
  }
  if (k) {
    option.setting = std::string(k->setting);
    if (k->takes == Takes::Value && option.form == OptionValueForm::None) {
      if (at + 1 < words.size()) {
        option.value = words[at + 1];
        option.form = OptionValueForm::NextWord;
        option.width = 2;
      } else {
        option.form = OptionValueForm::Missing;
      }
    }
    return option;
  }
  // Not one of SoX's: one word, as SoX's option parser reads it before refusing it (it
  // never takes the next word for an option it does not know).
  option.setting = option.name;
  option.origin = OptionOrigin::Unknown;
  return option;
}

std::size_t soxOptionPartEnd(const std::vector<std::string>& words, std::size_t from) {
  std::size_t i = from;
  while (auto option = soxOptionAt(words, i)) i += option->width;
  return std::min(i, words.size());
}

}  // namespace ondix
