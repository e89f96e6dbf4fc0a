#include "corekit/message.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <ostream>

#include "corekit/casefold.h"
#include "corekit/terminal.h"

namespace corekit {

namespace {

// Held only while one finished message is written; never re-entered.
std::mutex printLock;

std::optional<std::string> givenIndent(const std::optional<std::string>& indent) {
  if (indent && indent->empty()) return std::nullopt;
  return indent;
}

// A width no line reaches: the text keeps its own line breaks only.
constexpr int kNoWrapWidth = std::numeric_limits<int>::max();

void printLine(std::ostream& out, const std::string& text) {
  std::lock_guard<std::mutex> hold(printLock);
  out << text << '\n';
  out.flush();
}

// The message as printed: wrapped to the terminal's width, or not at all when it has none.
std::string composed(const std::string& text, const Indents& indents) {
  Indents given{givenIndent(indents.indent1), givenIndent(indents.indent2)};
  int width = terminal().width();
  return format(text, given, width > 0 ? width : kNoWrapWidth);
}

}  // namespace

void safePrint(const std::string& text) { printLine(terminal().out(), text); }

void msgText(const std::string& text, const Indents& indents) {
  safePrint(composed(text, indents));
}

void msgError(const std::string& text) { printLine(terminal().err(), composed(text, {})); }

std::string lineList(const std::string& name, const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const auto& e : entries) {
    if (!e.empty()) kept.push_back(e);
  }
  if (kept.empty()) return name + ": 0";
  std::vector<std::pair<std::string, std::string>> keyed;
  for (auto& e : kept) keyed.emplace_back(casefold(e), std::move(e));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text = name + " (" + std::to_string(keyed.size()) + "):";
  for (const auto& k : keyed) text += "\n    " + k.second;
  return text;
}

}  // namespace corekit
