#pragma once
// The one output routine for user-visible text, wrapping, and the error line of a
// failed command with its trace.
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace corekit {

// Wrapping indents; an absent or empty indent counts as not given.
struct Indents {
  std::optional<std::string> indent1;
  std::optional<std::string> indent2;
};

// Wraps text to `width` columns (79 when width <= 0) with hanging indents.
std::string format(const std::string& text, const Indents& indents = {}, int width = 0);

// Prints one already-composed message: wrapped to the terminal's width, written under the print lock.
void msgText(const std::string& text, const Indents& indents = {});

// Joins the items' text forms with single blanks (skipping std::nullopt items) and
// prints them through msgText; nothing is printed when no item is left.
template <typename... Items>
void msg(const Items&... items);

// Prints the texts separated by blanks, followed by a line end, under the print lock.
void safePrint(const std::string& text);

// The one-line error text for the failure `e`; records it as the last failure.
// `loopWhere` is the command loop's place, the outer level of the trace.
std::string err(std::exception_ptr e, const std::string& loopFile = "", int loopLine = 0);
// "file line, file line" of the last recorded failure, or "No error has been recorded yet.".
std::string errTrace();

// "name (N):" followed by the sorted non-empty entries, four blanks in; "name: 0" when none.
std::string lineList(const std::string& name, const std::vector<std::string>& entries);

namespace detail {
inline void appendItem(std::vector<std::string>& parts, const std::string& s) { parts.push_back(s); }
inline void appendItem(std::vector<std::string>& parts, const char* s) {
  if (s) parts.emplace_back(s);
}
inline void appendItem(std::vector<std::string>&, std::nullopt_t) {}
template <typename T>
void appendItem(std::vector<std::string>& parts, const std::optional<T>& v) {
  if (v) appendItem(parts, *v);
}
template <typename T>
void appendItem(std::vector<std::string>& parts, const T& v) {
  std::ostringstream os;
  os << v;
  parts.push_back(os.str());
}
}  // namespace detail

template <typename... Items>
void msg(const Items&... items) {
  std::vector<std::string> parts;
  (detail::appendItem(parts, items), ...);
  if (parts.empty()) return;
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? " " : "") + parts[i];
  msgText(text);
}

}  // namespace corekit
