#include "loop/loopargs.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>

#include "failures/failures.h"
#include "platform/utf8.h"

namespace ondix {

namespace {

bool isMarkerNameChar(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '_' || c == '-';
}

// A text for a message: control characters and bytes outside valid UTF-8 as \xNN.
std::string shownText(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t length = platform::utf8SequenceAt(text, i, cp);
    if (length == 0 || cp < 0x20 || cp == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i]));
      shown += hex;
      i += length == 0 ? 1 : length;
      continue;
    }
    shown.append(text.substr(i, length));
    i += length;
  }
  return shown;
}

// The characters that stand bare in a module argument: those PulseAudio allows in
// names, and ':' and '@' that PipeWire's node names carry; none of them means anything to
// the argument reader.
bool isBareArgumentChar(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == ':' || c == '@' || c == '+';
}

// A device name as the value of a module argument: bare when it can stand so, else in
// single quotes, or double quotes when it holds a single quote. PipeWire's reader keeps a
// backslash as it is where PulseAudio's takes it as an escape, so a name that needs one
// (a backslash, or both quote marks) cannot be carried to both alike, nor can a control
// character: such names are refused, saying why.
std::string deviceArgument(const char* role, const std::string& name) {
  if (name.empty()) throw failures::ValueError(std::string("A loop repeater needs a ") + role);
  bool bare = true;
  for (unsigned char c : name) bare = bare && isBareArgumentChar(c);
  if (bare) return name;
  auto refuse = [&](const std::string& why) {
    return failures::ValueError("The " + std::string(role) + " \"" + shownText(name) +
                                "\" cannot be given to the sound server's loopback: it holds " +
                                why + ", which its module arguments cannot carry");
  };
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) throw refuse("a control character");
  if (name.find('\\') != std::string::npos) throw refuse("a backslash");
  if (name.find('\'') == std::string::npos) return "'" + name + "'";
  if (name.find('"') == std::string::npos) return "\"" + name + "\"";
  throw refuse("both quote marks");
}

// The repeater's name as mixers show it: the characters that would end the quoted
// property value, and control characters, become '_'.
std::string displayName(const std::string& name) {
  if (name.empty()) return "Ondix loop";
  std::string shown = name;
  for (char& c : shown)
    if (c == '\'' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '_';
  return shown;
}

// The properties of one of the two streams ("sink-input" or "source-output"), as one
// double-quoted argument value. The loopback gives its streams the media role "abstract",
// by which the server's stream memory would key one volume for every loop: the memory's
// own key names the repeater instead, as the memory itself would for the application id.
std::string streamProperties(const LoopSettings& loop, const char* stream) {
  std::string marker = markerNameText(loop.name);
  std::string id = std::string(kLoopApplicationIdPrefix) + (marker.empty() ? "unnamed" : marker);
  std::string bound = loop.delayBoundMs ? " " + std::string(kLoopDelayBoundProperty) + "=" +
                                              std::to_string(*loop.delayBoundMs)
                                        : "";
  return "\"" + std::string(kLoopMarkerProperty) + "=" + (marker.empty() ? "''" : marker) + bound +
         " media.name='" + displayName(loop.name) + "' application.name=Ondix" +
         " application.id=" + id + " module-stream-restore.id=" + stream +
         "-by-application-id:" + id + "\"";
}

}  // namespace

std::string markerNameText(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (isMarkerNameChar(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::optional<std::string> nameOfMarkerText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isMarkerNameChar(c)) {
      out += static_cast<char>(c);
      continue;
    }
    if (c != '%' || i + 2 >= text.size() ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return std::nullopt;
    out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> splitKeyValues(
    std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (true) {
    while (i < text.size() && blank(text[i])) ++i;
    if (i == text.size()) break;
    std::size_t keyStart = i;
    while (i < text.size() && text[i] != '=' && !blank(text[i])) ++i;
    if (i == text.size() || text[i] != '=' || i == keyStart) return std::nullopt;
    std::string key(text.substr(keyStart, i - keyStart));
    ++i;
    std::string value;
    char quote = 0;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) quote = text[i++];
    bool closed = quote == 0;
    while (i < text.size()) {
      char c = text[i];
      if (c == '\\') {
        if (i + 1 == text.size()) return std::nullopt;
        value += text[i + 1];
        i += 2;
        continue;
      }
      if (quote ? c == quote : blank(c)) {
        if (quote) {
          closed = true;
          ++i;
        }
        break;
      }
      value += c;
      ++i;
    }
    if (!closed) return std::nullopt;
    if (quote && i < text.size() && !blank(text[i])) return std::nullopt;
    for (const auto& [k, v] : pairs)
      if (k == key) return std::nullopt;
    pairs.emplace_back(std::move(key), std::move(value));
  }
  return pairs;
}

void checkLoopName(std::string_view name) {
  if (name.size() > kMostLoopNameBytes)
    throw failures::ValueError(
        "A loop's name may be at most " + std::to_string(kMostLoopNameBytes) +
        " bytes long (this one has " + std::to_string(name.size()) +
        "): the sound server keeps it in each stream's properties, written with %XX for "
        "most characters, and a property of the server holds at most 64 KiB");
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    std::size_t length = platform::utf8SequenceAt(name, i, cp);
    if (length == 0)
      throw failures::ValueError("The loop name \"" + shownText(name) +
                                 "\" is not UTF-8 text, which the sound server's stream "
                                 "properties take alone");
    i += length;
  }
}

std::string loopModuleArguments(const LoopSettings& loop) {
  checkLoopName(loop.name);
  std::string source = deviceArgument("source", loop.source);
  std::string sink = deviceArgument("sink", loop.sink);
  if (loop.latencyMs <= 0)
    throw failures::ValueError("A loop repeater's latency must be a positive number of ms");
  return "source=" + source + " sink=" + sink + " latency_msec=" + std::to_string(loop.latencyMs) +
         " source_dont_move=true sink_dont_move=true sink_input_properties=" +
         streamProperties(loop, "sink-input") +
         " source_output_properties=" + streamProperties(loop, "source-output");
}

std::optional<LoopSettings> parseLoopModuleArguments(std::string_view arguments) {
  auto args = splitKeyValues(arguments);
  if (!args) return std::nullopt;
  std::map<std::string, std::string> byKey(args->begin(), args->end());
  auto properties = byKey.find("sink_input_properties");
  if (properties == byKey.end()) return std::nullopt;
  auto props = splitKeyValues(properties->second);
  if (!props) return std::nullopt;
  std::optional<std::string> name;
  std::optional<int> bound;
  for (const auto& [key, value] : *props) {
    if (key == kLoopMarkerProperty) name = nameOfMarkerText(value);
    int ms = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    if (key == kLoopDelayBoundProperty && error == std::errc() &&
        end == value.data() + value.size() && ms >= 0)
      bound = ms;
  }
  if (!name) return std::nullopt;
  LoopSettings loop;
  loop.delayBoundMs = bound;
  loop.name = *name;
  loop.source = byKey.count("source") ? byKey["source"] : "";
  loop.sink = byKey.count("sink") ? byKey["sink"] : "";
  if (byKey.count("latency_msec")) {
    const std::string& text = byKey["latency_msec"];
    int ms = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error == std::errc() && end == text.data() + text.size()) loop.latencyMs = ms;
  }
  return loop;
}

}  // namespace ondix
