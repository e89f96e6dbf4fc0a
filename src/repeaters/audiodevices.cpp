#include "repeaters/audiodevices.h"

#include <exception>
#include <optional>

namespace ondix {

namespace {

std::vector<std::string> listAfresh(platform::Direction direction) {
  return platform::audioDeviceNames(direction);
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
