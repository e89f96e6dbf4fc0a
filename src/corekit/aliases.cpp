#include "corekit/aliases.h"

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"

namespace corekit {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct FirstWord {
  std::string word;
  std::string rest;
};

// Leading whitespace is skipped and the word runs to the next whitespace; a line of one
// word keeps everything, leading blanks included, so such a line matches no alias.
FirstWord cutFirstWord(const std::string& line) {
  size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !isBlank(line[end])) ++end;
  if (end == line.size()) return {line, ""};
  size_t rest = end;
  while (rest < line.size() && isBlank(line[rest])) ++rest;
  return {line.substr(start, end - start), line.substr(rest)};
}

}  // namespace

std::optional<std::string> findAlias(const IniSection* aliases, const std::string& word) {
  if (!aliases) return std::nullopt;
  std::string wanted = casefold(word);
  // The name as the alias command stores it comes first, so that a new definition wins
  // over an older entry that differs only in letter case (written by hand, or by a
  // version that folded ASCII letters only).
  if (auto exact = aliases->value(wanted)) return exact;
  for (const auto& [name, expansion] : aliases->items())
    if (casefold(name) == wanted) return expansion;
  return std::nullopt;
}

bool hasParams(const std::string& expansion) {
  for (size_t i = 0; i + 1 < expansion.size(); ++i)
    if (expansion[i] == '%' && isDigit(expansion[i + 1])) return true;
  return false;
}

std::optional<std::string> getArg(size_t n, bool toEnd, const std::vector<std::string>& args) {
  if (toEnd) {
    if (n == 0) return args.empty() ? "" : shellJoin({args.back()});
    if (args.size() < n) return "";
    return shellJoin(std::vector<std::string>(args.begin() + long(n) - 1, args.end()));
  }
  if (n == 0) return args.empty() ? std::nullopt : std::optional(args.back());
  if (n > args.size()) return std::nullopt;
  return args[n - 1];
}

std::optional<std::string> substituteParams(const std::string& expansion,
                                            const std::vector<std::string>& args, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < expansion.size() && out.size() <= limit) {
    if (expansion[i] != '%' || i + 1 >= expansion.size() || !isDigit(expansion[i + 1])) {
      out += expansion[i++];
      continue;
    }
    size_t j = i + 1;
    size_t n = 0;
    bool huge = false;
    for (; j < expansion.size() && isDigit(expansion[j]); ++j) {
      if (n > 100000000) huge = true;  // no line has that many arguments
      n = n * 10 + size_t(expansion[j] - '0');
    }
    if (huge) n = args.size() + 1;
    bool toEnd = j < expansion.size() && expansion[j] == '-';
    if (toEnd) ++j;
    auto value = getArg(n, toEnd, args);
    if (!value) return std::nullopt;
    out += *value;
    i = j;
  }
  return out;
}

std::string expandAliases(const std::string& line, const IniSection* aliases) {
  if (!aliases) return line;
  const size_t limit = line.size() + kMaxAliasGrowth;
  auto tooMany = [] { return SyntaxError("Too many levels of alias expansion"); };
  std::string current = line;
  for (int pass = 1; pass <= kMaxAliasExpansions + 1; ++pass) {
    FirstWord fw = cutFirstWord(current);
    auto expansion = findAlias(aliases, fw.word);
    if (!expansion) return current;
    if (hasParams(*expansion)) {
      auto substituted = substituteParams(*expansion, splitArgs(fw.rest), limit);
      if (!substituted) return current;
      current = std::move(*substituted);
    } else {
      if (expansion->size() + fw.rest.size() > limit) throw tooMany();
      current = strip(*expansion + " " + fw.rest);
    }
    if (current.size() > limit) throw tooMany();
  }
  throw tooMany();
}

std::string aliasHelp(const std::string& line, const IniSection* aliases) {
  auto expansion = findAlias(aliases, cutFirstWord(line).word);
  return expansion ? "Aliased to " + *expansion : line;
}

}  // namespace corekit
