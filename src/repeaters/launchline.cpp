#include "repeaters/launchline.h"

#include <algorithm>

#include "corekit/argsplit.h"
#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "repeaters/repeater.h"
#include "repeaters/typewords.h"

namespace ondix {

namespace {

bool isNameWord(const std::string& word) { return word.size() > 1 && word.front() == ':'; }

void append(std::string& out, const std::string& word) {
  if (!out.empty() && out != "!") out += ' ';
  out += word;
}

}  // namespace

LaunchLine parseLaunchLine(std::string_view text) {
  LaunchLine line;
  std::string rest = corekit::strip(std::string(text));
  if (!rest.empty() && rest.front() == '!') {
    line.state = LineState::Stopped;
    rest.erase(0, 1);
  }
  std::vector<std::string> words = corekit::splitArgs(rest);
  std::size_t i = 0;
  if (words.size() > 1 && words[0].size() > 1 && words[0].back() == ':') {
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
  if (endpoints >= 2) options();
  for (const auto& word : line.others) append(out, corekit::quoteWord(word));
  if (named && place == NamePlace::End) append(out, corekit::quoteWord(":" + line.name));
  return out;
}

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
