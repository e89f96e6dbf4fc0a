#pragma once
// Fakes for the repeater editor's tests.
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "repeaters/launchbatch.h"

namespace editorfakes {

// A recording SoX kind whose launches become loaded repeaters that log their actions
// ("launch in>out name", then what the repeater does).
class ListingSoXKind : public fakes::FakeSoXKind {
 public:
  ondix::RepeaterPtr launch(const std::string& source, const std::string& destination,
                            ondix::SoXOptions& opts, const std::string& name) const override {
    FakeSoXKind::launch(source, destination, opts, name);
    if (log) log->push_back("launch " + source + ">" + destination + " " + name);
    if (ondix::LaunchBatch* batch = ondix::LaunchBatch::open(); batch && defersChecks) {
      // As the real kind does: the check that the launch took is the batch's.
      batch->defer(ondix::LaunchBatch::Clock::now(), [this, name] {
        if (log) log->push_back("check " + name);
        if (name == failingCheck) throw corekit::ValueError("SoX process run failure");
        if (name == interruptedCheck) throw corekit::KeyboardInterrupt();
      });
    }
    if (!listsLaunched) return nullptr;
    return store->add({.type = "SoX", .name = name, .rawIn = source, .rawOut = destination}, log);
  }
  std::vector<ondix::RepeaterPtr> findAll() const override { return store->findAll(); }

  bool listsLaunched = true;
  // With an open LaunchBatch, each launch's check ("check <name>" in the log) is deferred
  // to it; the check of `failingCheck` fails, that of `interruptedCheck` meets Ctrl+C.
  bool defersChecks = false;
  std::string failingCheck;
  std::string interruptedCheck;
  std::shared_ptr<fakes::FakeKind> store = std::make_shared<fakes::FakeKind>(
      "SoXRepeater", std::vector<std::string>{"SoX"}, fakes::Supports::CloseOnly);
  fakes::ActionLog* log = nullptr;
};

}  // namespace editorfakes
