#include "editor/repeaterlines.h"

#include <optional>

#include "corekit/cmdline.h"
#include "corekit/errors.h"
#include "corekit/padtext.h"
#include "corekit/select.h"
#include "ondixcmd.h"
#include "repeaters/launchcommand.h"

namespace ondix {

namespace {

bool isSpace(char c) { return corekit::isBlank(c); }

// The text without any blank or tab: how lines and launch texts are compared.
std::string withoutBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// Switches the interpreter's per-kind defaults off for its lifetime, then puts the
// setting back as it was, also when the launch fails.
class DefaultsOff {
 public:
  explicit DefaultsOff(OndixCmd& cmd) : cmd_(cmd), saved_(cmd.includeDefaultsOnLaunch) {
    cmd_.includeDefaultsOnLaunch = false;
  }
  ~DefaultsOff() { cmd_.includeDefaultsOnLaunch = saved_; }
  DefaultsOff(const DefaultsOff&) = delete;
  DefaultsOff& operator=(const DefaultsOff&) = delete;

 private:
  OndixCmd& cmd_;
  bool saved_;
};

}  // namespace

std::string collapseBlanks(const std::string& line) {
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

std::string nameToFront(const std::string& text) {
  size_t space = text.size();
  while (space > 0 && !isSpace(text[space - 1])) --space;
  if (space == 0) return text;  // one word: nothing in front of a name
  std::string last = text.substr(space);
  if (last.size() < 2 || last.front() != ':') return text;
  return last.substr(1) + ": " + text.substr(0, space - 1);
}

std::string launchOrder(const std::string& line) {
  std::string rest = collapseBlanks(corekit::strip(line));
  std::string bang;
  if (!rest.empty() && rest.front() == '!') {
    bang = "!";
    rest = corekit::strip(rest.substr(1));
  }
  // "name: rest": a first word ending in a colon, white space and something after it.
  size_t wordEnd = 0;
  while (wordEnd < rest.size() && !isSpace(rest[wordEnd])) ++wordEnd;
  if (wordEnd >= 2 && wordEnd < rest.size() && rest[wordEnd - 1] == ':') {
    std::string after = corekit::strip(rest.substr(wordEnd));
    if (!after.empty()) rest = after + " :" + rest.substr(0, wordEnd - 1);
  }
  return bang + rest;
}

std::string editorLine(const Repeater& r) {
  std::string line = nameToFront(collapseBlanks(r.userCommand()));
  return r.status() == kStopped ? "!" + line : line;
}

std::vector<std::string> editorLines(const std::string& text) {
  std::vector<std::string> lines = corekit::significantPadLines(text);
  for (auto& line : lines) line = launchOrder(line);
  return lines;
}

RepeaterPtr findRepeaterOfLine(const std::string& line, const std::vector<RepeaterPtr>& loaded) {
  if (corekit::strip(line).empty())
    throw corekit::ValueError("Seeking repeater with null command line");
  std::string wanted = withoutBlanks(line);
  for (const auto& r : loaded)
    if (withoutBlanks(r->userCommand()) == wanted) return r;
  return nullptr;
}

void launchLine(OndixCmd& cmd, const std::string& line) { launchLine(cmd, line, Questions::Never); }

void launchLine(OndixCmd& cmd, const std::string& line, Questions questions) {
  std::string text = corekit::strip(line);
  bool stopAfter = !text.empty() && text.front() == '!';
  if (stopAfter) text = corekit::strip(text.substr(1));
  if (text.empty()) throw corekit::ValueError("Nothing to launch in the line '" + line + "'");
  if (stopAfter) checkLineStoppable(text);
  {
    DefaultsOff off(cmd);
    std::optional<corekit::NoQuestions> noQuestions;
    if (questions == Questions::Never) noQuestions.emplace();
    do_launch(cmd, text);
  }
  if (!stopAfter) return;
  RepeaterPtr launched = findRepeaterOfLine(text, Repeater::findAll());
  if (!launched) throw corekit::ValueError("No repeaters matched '" + text + "'");
  launched->setRunning(false);
}

}  // namespace ondix
