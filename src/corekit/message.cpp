#include "corekit/message.h"

#include <algorithm>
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

}  // namespace

void safePrint(const std::string& text) {
  std::lock_guard<std::mutex> hold(printLock);
  std::ostream& out = terminal().out();
  out << text << '\n';
  out.flush();
}

void msgText(const std::string& text, const Indents& indents) {
  Indents given{givenIndent(indents.indent1), givenIndent(indents.indent2)};
  safePrint(format(text, given, terminal().width()));
}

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
