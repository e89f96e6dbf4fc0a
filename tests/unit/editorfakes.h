#pragma once
// Fakes for the repeater editor's tests.
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"

namespace editorfakes {

// A recording SoX kind whose launches become loaded repeaters that log their actions
// ("launch in>out name", then what the repeater does).
class ListingSoXKind : public fakes::FakeSoXKind {
 public:
  ondix::RepeaterPtr launch(const std::string& waveIn, const std::string& waveOut,
                            ondix::SoXOptions& opts, const std::string& name) const override {
    FakeSoXKind::launch(waveIn, waveOut, opts, name);
    if (log) log->push_back("launch " + waveIn + ">" + waveOut + " " + name);
    if (!listsLaunched) return nullptr;
    return store->add({.type = "SoX", .name = name, .rawIn = waveIn, .rawOut = waveOut}, log);
  }
  std::vector<ondix::RepeaterPtr> findAll() const override { return store->findAll(); }

  bool listsLaunched = true;
  std::shared_ptr<fakes::FakeKind> store = std::make_shared<fakes::FakeKind>(
      "SoXRepeater", std::vector<std::string>{"SoX"}, fakes::Supports::CloseOnly);
  fakes::ActionLog* log = nullptr;
};

}  // namespace editorfakes
