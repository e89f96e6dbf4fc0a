#pragma once
// Which words of a SoX argument list SoX reads as its own options (global and format
// options), which setting each one makes and how many words it spans.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ondix {

// How an option takes its value.
enum class OptionValueForm {
  None,      // a flag ("-S", "--norm", "-V3": a level written onto the flag)
  Equals,    // written onto a long option after "=" ("--buffer=1024")
  Attached,  // written onto a short option ("-r48000")
  NextWord,  // the word after the option ("--buffer 1024")
  Missing,   // the option takes a value, and the list ends after it
};

// Whether SoX has the option.
enum class OptionOrigin { SoX, Unknown };

// One option in a list of words.
struct SoXOptionWord {
  // The setting it makes: options of one setting replace each other ("-q" and "-S",
  // "-m" and "--combine", "-c" and "--channels"); an unknown option is its own setting.
  std::string setting;
  std::string name;   // the option as written, without its value ("--buffer", "-r")
  std::string value;  // its value, "" for a flag
  OptionValueForm form = OptionValueForm::None;
  std::size_t width = 1;  // words it spans: 2 for NextWord, else 1
  OptionOrigin origin = OptionOrigin::SoX;
};

// The option at words[at], or nullopt when that word starts the endpoints and effects:
// a word without a leading dash, a special file name ("-", "-d", "-n", "-p" and their long
// forms), "-t" (a device endpoint's type), a number ("-6", "-3dB", "-.5"). SoX's own
// options take a value or not as SoX reads them; an unknown option takes the next word as
// its value unless that word begins with a dash or is the input marker "waveIn".
std::optional<SoXOptionWord> soxOptionAt(const std::vector<std::string>& words, std::size_t at);

// Where the options that begin at `from` end: the index of the first word that starts the
// endpoints and effects, or words.size().
std::size_t soxOptionPartEnd(const std::vector<std::string>& words, std::size_t from = 0);

}  // namespace ondix
