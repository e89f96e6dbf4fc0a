#include "repeaters/audiodevices.h"

#include <exception>
#include <optional>

#include "repeaters/deviceidentity.h"

namespace ondix {

namespace {

thread_local const StandInDevices* standIn = nullptr;

}  // namespace

StandInDevices::StandInDevices(Lists lists) : lists_(std::move(lists)), outer_(standIn) {
  standIn = this;
}

StandInDevices::~StandInDevices() { standIn = outer_; }

std::vector<platform::AudioDevice> StandInDevices::list(platform::Direction direction) {
  return standIn ? standIn->lists_(direction) : platform::audioDevices(direction);
}

namespace {

std::vector<platform::AudioDevice> listAfresh(platform::Direction direction) {
  return StandInDevices::list(direction);
}

}  // namespace

// An unset list means not asked yet, which differs from a system without devices. The one failure
// serves both directions.
struct OneDeviceQuery::Answers {
  std::optional<std::vector<platform::AudioDevice>> inputs, outputs;
  std::exception_ptr failure;
};

namespace {

thread_local OneDeviceQuery::Answers* activeAnswers = nullptr;

}  // namespace

// An inner query leaves `answers_` null, which tells its destructor not to end the outer one.
OneDeviceQuery::OneDeviceQuery() {
  if (activeAnswers) return;  // an outer one answers
  answers_ = std::make_unique<Answers>();
  activeAnswers = answers_.get();
}

OneDeviceQuery::~OneDeviceQuery() {
  if (answers_) activeAnswers = nullptr;
}

namespace {

std::vector<platform::AudioDevice> deviceList(platform::Direction direction) {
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

}  // namespace

std::vector<std::string> deviceNameList(platform::Direction direction) {
  std::vector<std::string> names;
  // The list is this call's own copy, so moving names out of it leaves the query's kept list
  // whole.
  for (auto& device : deviceList(direction)) names.push_back(std::move(device.name));
  return names;
}

std::vector<IdentifiedDevice> identifiedDeviceList(platform::Direction direction) {
  std::vector<IdentifiedDevice> devices;
  for (auto& device : deviceList(direction))
    devices.push_back({std::move(device.name), deviceIdentity(device.properties, device.monitor),
                       std::move(device.fullName)});
  return devices;
}

}  // namespace ondix
