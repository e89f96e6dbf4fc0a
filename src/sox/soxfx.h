#pragma once
// Effect shortcuts: short words typed among SoX effects (h100, comp20, eqs50-1000, fmr,
// sil2, nv30, ov30, dtmf123, nr3,1) expanded into full SoX effect chains.
#include <string>
#include <string_view>
#include <vector>

namespace ondix {

class SoXFX {
 public:
  // Expands the whole text at once: it is split at runs of white space (quotes are not
  // honoured) and each word is rewritten. Throws corekit::ValueError for a number that
  // does not convert, a DTMF key outside the sixteen keys, or an endless notch comb.
  explicit SoXFX(std::string_view text);

  // The text as given.
  const std::string& given() const { return given_; }
  // The rewritten words joined by single spaces, ready for SoX.
  const std::string& expanded() const { return expanded_; }
  // The effects a separate SoX run would need to make the noise profile of an nr word;
  // empty when there is none.
  const std::string& profEffects() const { return profEffects_; }
  // The expansion as separate SoX arguments: `expanded` split at white space, except that
  // each quoted group of the FM chain is one argument, without its quotes.
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  std::string given_;
  std::string expanded_;
  std::string profEffects_;
  std::vector<std::string> arguments_;
};

}  // namespace ondix
