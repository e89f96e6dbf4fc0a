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

// Whose option it is: SoX's, Ondix's own (taken off before SoX gets the words), or
// neither's.
enum class OptionOrigin { SoX, Ondix, Unknown };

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
// a word without a leading dash, one of SoX's special file names ("-", "-d", "-n", "-p"
// and their long forms), a number ("-6", "-3dB", "-.5"). This is the one reading of SoX's
// options: the launch line (SoXKind::optionLength), the defaults and the process's
// options all split by it. Options take a value or not as SoX reads them ("-t wav" is a
// format option with its value; a long option may be shortened to a start that only it
// has, "--buf 1024"); an option SoX does not have is one word, as SoX's option parser
// reads it before refusing it. Ondix's own option "--delay-bound MS" is read the same way,
// by its whole name.
std::optional<SoXOptionWord> soxOptionAt(const std::vector<std::string>& words, std::size_t at);

// Where the options that begin at `from` end: the index of the first word that starts the
// endpoints and effects, or words.size().
std::size_t soxOptionPartEnd(const std::vector<std::string>& words, std::size_t from = 0);

}  // namespace ondix
