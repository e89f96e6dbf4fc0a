#pragma once
// The command-line options of one Audio Repeater instance (MME or KS): which option
// names are accepted, their canonical letter case and order, and the forms they come in
// (a command-line text, a list of words, a configuration section) and go out in (a
// command-line text, a list of words).
//
// The text form is the one syntax for these options: the option part of the Audio
// Repeater command line, the Options value of a saved repeater and what "defaults"
// shows. Every entry is "/Name" or "/Name:value"; a value is written bare unless it
// holds a blank, a tab, a line end, a quote or a backslash, in which case it is written
// in double quotes so that reading the text back gives the same value.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corekit/attrdict.h"

namespace corekit {
class IniSection;
}

namespace ondix {

class VACOptions {
 public:
  // Whether clean() also removes the endpoints (for sets that serve as per-kind defaults).
  enum class IncludeDefaults { No, Yes };

  // The option names in the order they are written. ContQueueIn and ContQueueOut stand
  // twice, so a set that holds them writes them twice.
  static const std::array<std::string_view, 21>& optionList();
  // The canonical name of an accepted option, letter case ignored; nullopt otherwise.
  static std::optional<std::string_view> canonicalName(std::string_view name);

  VACOptions() = default;
  explicit VACOptions(std::string_view text) { add(text); }
  explicit VACOptions(const char* text) : VACOptions(std::string_view(text)) {}
  explicit VACOptions(const std::vector<std::string>& words) { add(words); }
  explicit VACOptions(const corekit::IniSection& section) { add(section); }

  // A command-line text such as "/BufferMs:50 /Buffers:6", split by shell rules (an
  // unclosed quote throws ValueError before anything is added).
  void add(std::string_view text);
  void add(const char* text) { add(std::string_view(text)); }
  // Words such as "/BufferMs:50", each "/Name" or "/Name:value". A later word for the
  // same option replaces the earlier value. Throws ValueError "Unsupported option: %s"
  // at the first word not accepted; the words before it stay added.
  void add(const std::vector<std::string>& words);
  // A configuration section: option names without slash as keys, in the section's order.
  // An unknown key, or a key that holds a sub-section, is an unsupported option.
  void add(const corekit::IniSection& section);

  // The value of an option (empty for a flag), nullopt when absent; letter case ignored.
  std::optional<std::string> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }
  // Sets an accepted option; throws ValueError "Unsupported option: %s" otherwise.
  void set(std::string_view name, const std::string& value = "");
  // Removes an option, letter case ignored; nothing happens when it is absent.
  void remove(std::string_view name);
  // Removes WindowName and AutoStart, which a launch sets itself; with
  // IncludeDefaults::Yes also Input and Output.
  void clean(IncludeDefaults includeDefaults = IncludeDefaults::No);

  // The text form: the present options in table order, joined by single blanks.
  std::string text() const;
  // The list form: the same entries, one word each, values never quoted.
  std::vector<std::string> args() const;

  // The set as a mapping: lower-case names with their values, in the order first set.
  const corekit::AttrDict& mapping() const { return options_; }
  bool empty() const { return options_.empty(); }
  std::size_t size() const { return options_.size(); }
  // The same options with the same values, whatever the order they were added in.
  bool operator==(const VACOptions& other) const;

 private:
  enum class ValueQuoting { AsNeeded, Never };
  [[noreturn]] static void badOption(const std::string& opt);
  std::vector<std::string> entries(ValueQuoting quoting) const;

  corekit::AttrDict options_;
};

}  // namespace ondix
