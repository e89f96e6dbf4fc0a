#include "repeaters/audiodevices.h"

#include <exception>
#include <optional>
#include <sstream>

#include "corekit/errors.h"
#include "platform/process.h"
#include "platform/soxinstall.h"

namespace ondix {

namespace {

// SoX reports every device its Core Audio driver looks at while it searches for a name.
constexpr std::string_view kFoundDevice = "Found Audio Device \"";

// The words after the program: the query endpoint on the side of the wanted direction.
std::vector<std::string> queryWords(platform::Direction direction) {
  const std::vector<std::string> query = {"-t", "coreaudio", "__junk_invalid_name"};
  const std::vector<std::string> null = {"-n"};
  std::vector<std::string> words = {"-V6"};
  const auto& first = direction == platform::Direction::Input ? query : null;
  const auto& second = direction == platform::Direction::Input ? null : query;
  words.insert(words.end(), first.begin(), first.end());
  words.insert(words.end(), second.begin(), second.end());
  return words;
}

}  // namespace

std::vector<std::string> parseSoxDeviceNames(const std::string& output) {
  std::vector<std::string> names;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto start = line.find(kFoundDevice);
    if (start == std::string::npos) continue;
    start += kFoundDevice.size();
    auto end = line.rfind('"');
    if (end == std::string::npos || end < start) continue;
    names.push_back(line.substr(start, end - start));
  }
  return names;
}

std::vector<std::string> soxDeviceNames(platform::Direction direction) {
  platform::SpawnRequest request;
  request.program = platform::findOnPath(platform::soxProgramName());
  if (request.program.empty())
    throw corekit::IOError(std::string("Cannot list audio devices: ") + platform::soxProgramName() +
                           " was not found on PATH");
  auto words = queryWords(direction);
  request.args = {request.program};
  request.args.insert(request.args.end(), words.begin(), words.end());
  request.commandLine = "\"" + request.program + "\"";
  for (const auto& w : words) request.commandLine += " " + w;
  return parseSoxDeviceNames(platform::runAndCapture(request));
}

namespace {

std::vector<std::string> listAfresh(platform::Direction direction) {
  if (auto names = platform::audioDeviceNames(direction)) return *names;
  return soxDeviceNames(direction);
}

}  // namespace

struct OneDeviceQuery::Answers {
  std::optional<std::vector<std::string>> inputs, outputs;
  std::exception_ptr failure;
};

namespace {

thread_local OneDeviceQuery::Answers* activeAnswers = nullptr;

}  // namespace

OneDeviceQuery::OneDeviceQuery() {
  if (activeAnswers) return;  // an outer one answers
  answers_ = std::make_unique<Answers>();
  activeAnswers = answers_.get();
}

OneDeviceQuery::~OneDeviceQuery() {
  if (answers_) activeAnswers = nullptr;
}

std::vector<std::string> deviceNameList(platform::Direction direction) {
  OneDeviceQuery::Answers* answers = activeAnswers;
  if (!answers) return listAfresh(direction);
  if (answers->failure) std::rethrow_exception(answers->failure);
  auto& names = direction == platform::Direction::Input ? answers->inputs : answers->outputs;
  if (!names) {
    try {
      names = listAfresh(direction);
    } catch (...) {
      answers->failure = std::current_exception();
      throw;
    }
  }
  return *names;
}

}  // namespace ondix
