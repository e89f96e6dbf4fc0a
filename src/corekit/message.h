#pragma once
// The one output routine for user-visible text, wrapping, and the error line of a
// failed command with its trace.
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace corekit {

// Wrapping indents; std::nullopt means "not given".
struct Indents {
  std::optional<std::string> indent1;
  std::optional<std::string> indent2;
};

// Wraps each line of `text` by itself to `width` columns (79 when width <= 0). Without
// indent1 the first line has none and, without indent2 too, continuation lines start with
// three blanks; with indent1 only, indent2 is indent1 plus three blanks. Continuation lines
// also repeat as many blanks as the line had leading whitespace characters. Tabs go to
// stops every 8 columns; lines break at whitespace and after hyphens inside hyphenated
// words; words longer than the room are cut. Lengths count code points of the UTF-8 text.
std::string format(const std::string& text, const Indents& indents = {}, int width = 0);

// Prints one composed message under the print lock, wrapped to the terminal's width when
// the terminal has one (output that goes to no terminal is never wrapped). Empty indents
// count as not given.
void msgText(const std::string& text, const Indents& indents = {});
// Prints one composed message as msgText does, to the terminal's error output.
void msgError(const std::string& text);

// Writes the text and a line end to the terminal's output under the print lock (a plain
// mutex held for the write alone).
void safePrint(const std::string& text);

namespace detail {
inline void appendItem(std::vector<std::string>& parts, const std::string& s) {
  parts.push_back(s);
}
inline void appendItem(std::vector<std::string>& parts, const char* s) {
  if (s) parts.emplace_back(s);
}
inline void appendItem(std::vector<std::string>& parts, bool b) {
  parts.emplace_back(b ? "True" : "False");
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
template <typename... Items>
std::string joinItems(const Items&... items) {
  std::vector<std::string> parts;
  (appendItem(parts, items), ...);
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? " " : "") + parts[i];
  return parts.empty() ? std::string() : text;
}
template <typename... Items>
bool anyItem(const Items&... items) {
  std::vector<std::string> parts;
  (appendItem(parts, items), ...);
  return !parts.empty();
}
}  // namespace detail

// Joins the items' text forms with single blanks (skipping std::nullopt, empty optionals
// and null char pointers) and prints them through msgText; nothing is printed when no
// item is left. msg(Indents{...}, items...) wraps with the given indents.
template <typename... Items>
void msg(const Items&... items) {
  if (!detail::anyItem(items...)) return;
  msgText(detail::joinItems(items...));
}
template <typename... Items>
void msg(const Indents& indents, const Items&... items) {
  if (!detail::anyItem(items...)) return;
  msgText(detail::joinItems(items...), indents);
}

// Whether an error line shows the failure's kind name in front of its text.
enum class ErrorForm { WithKind, TextAlone };
// The one-line error text for the failure `e`, recorded as the last failure: the kind name,
// ": " and the text (with ErrorForm::TextAlone, and for a CommandError, the text alone).
// Non-corekit failures get a kind name by their role. `loopFile` and `loopLine` name the
// command loop's place, the outer level of the trace (pass std::source_location::current()
// values). Never throws.
std::string err(std::exception_ptr e, const std::string& loopFile = "", int loopLine = 0,
                ErrorForm form = ErrorForm::WithKind);
// "file line, file line" of the last recorded failure, from the command loop down to where
// it was raised, or "No error has been recorded yet.".
std::string errTrace();

// What err recorded about the last failure.
struct FailureRecord {
  struct Level {
    std::string file;  // without folders
    int line = 0;
  };
  std::string kindName;  // the kind's plain words ("Invalid value"); empty for CommandError
  std::string text;
  std::vector<Level> trace;  // outermost first
  std::exception_ptr failure;
};
// The last failure recorded by err; nullopt before the first one. Main thread only.
std::optional<FailureRecord> lastFailure();
// Forgets the last failure, as at start-up.
void forgetLastFailure();

// "name (N):" followed by the sorted (ignoring letter case) non-empty entries on lines of
// their own, four blanks in; "name: 0" when no entry is left.
std::string lineList(const std::string& name, const std::vector<std::string>& entries);
// lineList over any entries, with `func` giving each entry's text.
template <typename T, typename F>
std::string lineList(const std::string& name, const std::vector<T>& entries, F func) {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (const auto& e : entries) texts.push_back(func(e));
  return lineList(name, texts);
}

}  // namespace corekit
