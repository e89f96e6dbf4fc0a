#include "repeaters/launchline.h"

#include <algorithm>
#include <optional>

#include "corekit/argsplit.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "repeaters/repeater.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

bool isNameWord(const std::string& word) { return word.size() > 1 && word.front() == ':'; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The first word of a text as it stands, up to a blank.
std::string_view firstWord(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !isBlank(text[end])) ++end;
  return text.substr(start, end - start);
}

// The places of each ": " (a colon a blank or tab follows) outside quotes; where a quote
// is never closed (an apostrophe in a name), every one.
std::vector<std::size_t> colonsBeforeBlanks(std::string_view text) {
  std::vector<std::size_t> found, all;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':' && i + 1 < text.size() && isBlank(text[i + 1])) all.push_back(i);
    if (quote) {
      if (c == quote)
        quote = 0;
      else if (quote == '"' && c == '\\')
        ++i;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ':' && i + 1 < text.size() && isBlank(text[i + 1])) {
      found.push_back(i);
    }
  }
  return quote ? all : found;
}

// A name in front written with blanks and without quotes ("my desk: SoX -d spk"): the
// text before the first ": " that a type word follows, as typed. A name shaped so that
// its words are unclear (quotes or a backslash in it), or written with blanks before a
// ": " that no type word follows, is refused with the quoted form, so that no part of it
// is ever taken for the line's name or a saved repeater's. nullopt where the line has no
// such name (the first word then tells).
struct FrontName {
  std::string name;
  std::string rest;
};
std::optional<FrontName> blankedFrontName(std::string_view text) {
  if (!typeWord(firstWord(text)).empty()) return std::nullopt;
  // A line that begins with a quote writes its name in the quoted form ("my desk:" or
  // "my desk":), whatever ": " comes later among its effects.
  if (!text.empty() && (text.front() == '"' || text.front() == '\'')) return std::nullopt;
  std::vector<std::size_t> colons = colonsBeforeBlanks(text);
  // The words before a colon; nullopt when they do not split (an unclosed quote).
  auto wordsOf = [](std::string_view head) -> std::optional<std::vector<std::string>> {
    try {
      return corekit::splitArgs(head);
    } catch (const corekit::Error&) {
      return std::nullopt;
    }
  };
  auto quoted = [](std::string_view head, std::string_view rest) {
    return corekit::quoteWord(corekit::strip(std::string(head))) + ":" + std::string(rest);
  };
  for (std::size_t colon : colons) {
    std::string_view head = text.substr(0, colon), rest = text.substr(colon + 1);
    if (typeWord(firstWord(rest)).empty()) continue;
    std::optional<std::vector<std::string>> words = wordsOf(head);
    if (words && words->empty()) return std::nullopt;
    if (words && words->size() == 1) return FrontName{words->front(), std::string(rest)};
    if (!words || head.find_first_of("\"'\\") != std::string_view::npos)
      throw corekit::ValueError(
          "The name in front of the line holds blanks and quotes or a backslash: write the "
          "whole name in double quotes, as in " +
          quoted(head, rest));
    return FrontName{corekit::strip(std::string(head)), std::string(rest)};
  }
  if (colons.empty()) return std::nullopt;
  std::string_view head = text.substr(0, colons.front());
  std::optional<std::vector<std::string>> words = wordsOf(head);
  if (words && words->size() <= 1) return std::nullopt;
  throw corekit::ValueError("No repeater type follows \"" + corekit::strip(std::string(head)) +
                            ":\"; a name with blanks stands in double quotes, as in " +
                            quoted(head, text.substr(colons.front() + 1)));
}

void append(std::string& out, const std::string& word) {
  if (!out.empty() && out != "!") out += ' ';
  out += word;
}

// A word as written where a colon at its end would be followed by a blank: in double
// quotes when it ends in a colon, else as corekit::quoteWord writes it.
std::string writtenWord(const std::string& word) {
  if (word.empty() || word.back() != ':') return corekit::quoteWord(word);
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

namespace {
std::string writeLineAs(const LaunchLine& line, NamePlace place);
}  // namespace

LaunchLine parseLaunchLine(std::string_view text) {
  LaunchLine line;
  std::string rest = corekit::strip(std::string(text));
  if (!rest.empty() && rest.front() == '!') {
    line.state = LineState::Stopped;
    rest.erase(0, 1);
  }
  std::vector<std::string> words;
  std::size_t i = 0;
  if (std::optional<FrontName> front = blankedFrontName(rest)) {
    line.name = std::move(front->name);
    words = corekit::splitArgs(front->rest);
  } else if (words = corekit::splitArgs(rest);
             words.size() > 1 && words[0].size() > 1 && words[0].back() == ':') {
    line.name = words[0].substr(0, words[0].size() - 1);
    i = 1;
  }
  if (i >= words.size()) return line;
  line.type = typeWord(words[i]);
  if (line.type.empty()) {
    line.others.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
    return line;
  }
  const RepeaterKind* kind = repeaterRegistry().kindOfType(line.type);
  std::size_t endpoints = 0;
  std::size_t effects = 0;  // other words read that are no ":name"
  for (++i; i < words.size();) {
    std::size_t length = kind ? kind->optionLength(words, i, endpoints, effects) : 0;
    if (length > 0) {
      length = std::min(length, words.size() - i);
      line.options.insert(line.options.end(), words.begin() + static_cast<std::ptrdiff_t>(i),
                          words.begin() + static_cast<std::ptrdiff_t>(i + length));
      i += length;
      continue;
    }
    const std::string& word = words[i++];
    if (endpoints == 0)
      line.source = word;
    else if (endpoints == 1)
      line.destination = word;
    else
      line.others.push_back(word);
    if (endpoints < 2)
      ++endpoints;
    else if (!isNameWord(word))
      ++effects;
  }
  if (line.name.empty()) {
    // The first ":name" after the endpoints names the repeater; later ones are effects.
    auto named = std::find_if(line.others.begin(), line.others.end(), isNameWord);
    if (named != line.others.end()) {
      line.name = named->substr(1);
      line.others.erase(named);
    }
  }
  return line;
}

std::string writeLaunchLine(const LaunchLine& line, NamePlace place) {
  // A name at the end that an option would take for its value goes in front instead.
  if (place == NamePlace::End && !line.name.empty()) {
    std::string atEnd = writeLineAs(line, NamePlace::End);
    try {
      if (parseLaunchLine(atEnd) == line) return atEnd;
    } catch (const corekit::ValueError&) {
    }
    place = NamePlace::Front;
  }
  return writeLineAs(line, place);
}

namespace {
// The line written with its name where `place` says, where the grammar allows it.
std::string writeLineAs(const LaunchLine& line, NamePlace place) {
  std::string out = line.state == LineState::Stopped ? "!" : "";
  // Both endpoints are written ("" for an empty one) where a word follows in their place.
  int endpoints = line.type.empty()                                   ? 0
                  : !line.destination.empty() || !line.others.empty() ? 2
                  : !line.source.empty()                              ? 1
                                                                      : 0;
  // ":name" reads as the name after both endpoints and before any other such word.
  if (line.type.empty() || endpoints < 2 ||
      std::any_of(line.others.begin(), line.others.end(), isNameWord))
    place = NamePlace::Front;
  bool named = !line.name.empty();
  if (named && place == NamePlace::Front) append(out, corekit::quoteWord(line.name + ":"));
  if (!line.type.empty()) append(out, line.type);
  // Options stand after both endpoints, else before them, where every kind reads them.
  auto options = [&] {
    for (const auto& word : line.options) append(out, corekit::quoteWord(word));
  };
  if (endpoints < 2) options();
  if (endpoints >= 1) append(out, corekit::quoteWord(line.source));
  if (endpoints >= 2) append(out, corekit::quoteWord(line.destination));
  // ":name" words that lead the other words go before the options, as they may have
  // stood: no option reads them, and an option left without its value at the end of the
  // line would take the first word after it.
  std::size_t first = 0;
  if (endpoints >= 2) {
    for (; first < line.others.size() && isNameWord(line.others[first]); ++first)
      append(out, corekit::quoteWord(line.others[first]));
    options();
  }
  // In a line without a type, a word that ends in a colon and has a word after it stands
  // in double quotes (unless it leads the line), so that it never reads as a name with
  // blanks in front.
  for (std::size_t k = first; k < line.others.size(); ++k) {
    const std::string& word = line.others[k];
    bool inside = !out.empty() && out != "!" && k + 1 < line.others.size();
    append(out, line.type.empty() && inside ? writtenWord(word) : corekit::quoteWord(word));
  }
  if (named && place == NamePlace::End) append(out, corekit::quoteWord(":" + line.name));
  return out;
}
}  // namespace

LaunchLine canonicalLine(LaunchLine line) {
  if (const RepeaterKind* kind = repeaterRegistry().kindOfType(line.type))
    return kind->canonicalLine(std::move(line));
  return line;
}

std::string collapseBlanks(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  char quote = 0;  // the quote character while inside quotes
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      out += c;
      if (c == quote) {
        quote = 0;
      } else if (quote == '"' && c == '\\' && i + 1 < line.size() &&
                 (line[i + 1] == '"' || line[i + 1] == '\\')) {
        out += line[++i];
      }
    } else if (c == '\\') {
      out += c;
      if (i + 1 < line.size()) out += line[++i];
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == ' ' || c == '\t') {
      out += ' ';
      while (i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t')) ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string canonicalLineText(std::string_view text) {
  try {
    return writeLaunchLine(canonicalLine(parseLaunchLine(text)), NamePlace::End);
  } catch (const corekit::Error&) {
    return collapseBlanks(corekit::strip(std::string(text)));
  }
}

}  // namespace ondix
