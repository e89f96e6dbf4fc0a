#pragma once
// A regular expression searched anywhere in a text with letter case ignored (Unicode simple
// case folding, as everywhere else in the shell). Matching never recurses and takes time
// proportional to the text's length times the expression's compiled size, so no text and
// no expression can exhaust the stack or keep the program busy for long.
//
// The syntax is ECMAScript's without back-references and lookaround: literal characters;
// "." (any character but a line end); [...] and [^...] with ranges; \d \D \w \W \s \S;
// ^ and $ (start and end of the text); \b and \B (word boundaries); groups (...) and
// (?:...); alternation |; repetition * + ? {n} {n,} {n,m}, optionally followed by ?
// (lazy, which matches the same texts). \t \n \r \f \v are the control characters; a
// backslash before any other character that is not a letter or digit stands for it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corekit {

class TextPattern {
 public:
  // Bounds that keep compiling and matching small: characters of the expression, depth of
  // nested groups, a repetition count, and instructions of the compiled program.
  static constexpr std::size_t kMaxLength = 1000;
  static constexpr std::size_t kMaxNesting = 50;
  static constexpr int kMaxCount = 1000;
  static constexpr std::size_t kMaxProgram = 5000;

  // Throws ValueError "Invalid regular expression "<expression>": <reason>" (an expression
  // over kMaxLength characters is named by its beginning).
  explicit TextPattern(std::string_view expression);

  // Whether the expression matches anywhere in the UTF-8 text.
  bool search(std::string_view text) const;

  struct Inst;
  struct CharClass;

 private:
  std::vector<Inst> program_;
  std::vector<CharClass> classes_;
};

// One instruction of the compiled program.
struct TextPattern::Inst {
  enum class Op { Char, Any, Class, Begin, End, WordBoundary, NotWordBoundary, Split, Jump, Match };
  Op op;
  char32_t ch = 0;    // Char: the folded character
  std::size_t x = 0;  // Class: index; Split and Jump: target
  std::size_t y = 0;  // Split: second target
};

// A bracket expression or a shorthand such as \d.
struct TextPattern::CharClass {
  enum class Shorthand { Digit, NotDigit, Word, NotWord, Space, NotSpace };
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
  std::vector<char32_t> folded;  // sorted folded images of the characters of small ranges
  std::vector<Shorthand> shorthands;
  bool matches(char32_t c) const;
};

}  // namespace corekit
