#include "vac/vacoptions.h"

#include <algorithm>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "corekit/inifile.h"

namespace ondix {

namespace {

constexpr std::array<std::string_view, 21> kOptionList = {
    "Input",      "Output",        "SamplingRate", "BitsPerSample", "Channels", "ChanCfg",
    "ChanCfgIn",  "ChanCfgOut",    "ContQueueIn",  "ContQueueOut",  "BufferMs", "Buffers",
    "PreFill",    "OutputPreFill", "ContQueueIn",  "ContQueueOut",  "ResyncAt", "Priority",
    "WindowName", "AutoStart",     "Config",
};

std::string lower(std::string_view text) { return corekit::casefold(text); }

// Characters that would change a bare value when the text is split again: word
// separators, the two quotes and the backslash.
bool needsQuotes(std::string_view value) {
  return value.find_first_of(" \t\r\n\"'\\") != std::string_view::npos;
}

// The value in double quotes, escaped so that the shell-rule splitter gives it back:
// a quote becomes \", and a backslash is doubled where it comes before a quote, another
// backslash or the closing quote. A lone backslash before any other character stays
// single, so a path such as C:\vac\a.cfg is written "C:\vac\a.cfg", which a Windows
// command-line parser reads the same way.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      bool escape = i + 1 == value.size() || value[i + 1] == '\\' || value[i + 1] == '"';
      out += escape ? "\\\\" : "\\";
    } else {
      out.push_back(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

const std::array<std::string_view, 21>& VACOptions::optionList() { return kOptionList; }

std::optional<std::string_view> VACOptions::canonicalName(std::string_view name) {
  std::string folded = lower(name);
  for (std::string_view canonical : kOptionList)
    if (lower(canonical) == folded) return canonical;
  return std::nullopt;
}

void VACOptions::badOption(const std::string& opt) {
  throw corekit::ValueError("Unsupported option: " + opt);
}

void VACOptions::add(std::string_view text) {
  if (text.empty()) return;
  add(corekit::splitArgs(text));
}

void VACOptions::add(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word.empty() || word.front() != '/') badOption(word);
    std::string body = word.substr(1);
    std::string name = body.substr(0, body.find(' '));
    name = name.substr(0, name.find(':'));
    auto canonical = canonicalName(name);
    if (!canonical) badOption(body);
    std::string value = body.size() > name.size() ? body.substr(name.size() + 1) : "";
    options_.set(std::string(*canonical), value);
  }
}

void VACOptions::add(const corekit::IniSection& section) {
  for (const std::string& key : section.keys()) {
    auto canonical = canonicalName(key);
    auto value = section.value(key);
    if (!canonical || !value) badOption(key);
    options_.set(std::string(*canonical), *value);
  }
}

std::optional<std::string> VACOptions::get(std::string_view name) const {
  return options_.field(std::string(name));
}

void VACOptions::set(std::string_view name, const std::string& value) {
  auto canonical = canonicalName(name);
  if (!canonical) badOption(std::string(name));
  options_.set(std::string(*canonical), value);
}

void VACOptions::remove(std::string_view name) { options_.remove(lower(name)); }

void VACOptions::clean(IncludeDefaults includeDefaults) {
  remove("WindowName");
  remove("AutoStart");
  if (includeDefaults == IncludeDefaults::Yes) {
    remove("Input");
    remove("Output");
  }
}

std::vector<std::string> VACOptions::entries(ValueQuoting quoting) const {
  std::vector<std::string> out;
  for (std::string_view name : kOptionList) {
    auto value = get(name);
    if (!value) continue;
    std::string entry = "/" + std::string(name);
    if (!value->empty()) {
      bool quote = quoting == ValueQuoting::AsNeeded && needsQuotes(*value);
      entry += ":" + (quote ? quoted(*value) : *value);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::string VACOptions::text() const {
  std::string out;
  for (const std::string& entry : entries(ValueQuoting::AsNeeded)) {
    if (!out.empty()) out += ' ';
    out += entry;
  }
  return out;
}

std::vector<std::string> VACOptions::args() const { return entries(ValueQuoting::Never); }

bool VACOptions::operator==(const VACOptions& other) const {
  if (size() != other.size()) return false;
  return std::all_of(options_.begin(), options_.end(), [&](const corekit::AttrDict::Entry& e) {
    return other.options_.field(e.first) == e.second;
  });
}

}  // namespace ondix
