/*
 * Checks how repeaters are found through their registered kinds, how they describe themselves and
 * how several are closed together, using fakes for the real programs. A FakeRegistry is the
 * current registry while it lives; a test adds repeaters to its vac or sox kind, and findAll()
 * reads them back. Actions go to a log, so tests can compare their order as well as their number.
 * closeTogether() takes such a list through two passes, first the requests to end and then the
 * waiting, and returns one failure slot per repeater.
 */
#include "repeaters/repeater.h"

#include <gtest/gtest.h>

#include "corekit/errors.h"
#include "fakes.h"

using fakes::FakeKind;
using fakes::FakeRegistry;
using fakes::FakeSpec;

namespace {

std::vector<std::string> labels(const std::vector<ondix::RepeaterPtr>& rs) {
  std::vector<std::string> out;
  // The static_cast holds only while the list comes from a registry filled with fakes; a repeater
  // of another class here would be undefined behaviour.
  for (const auto& r : rs) out.push_back(static_cast<fakes::FakeRepeater&>(*r).label());
  return out;
}

}  // namespace

TEST(RepeaterRegistry, FindAllGoesKindByKindInRegistrationOrderAndReadsAfresh) {
  FakeRegistry f;
  EXPECT_TRUE(ondix::Repeater::findAll().empty());
  // SoX repeaters added first still come after the kind registered before them.
  f.addSox({.name = "s1"});
  // "s0" is added after "s1", and "v0" after "v1", so the expected order can come only from the
  // order of adding and not from sorting by name.
  f.addSox({.name = "s0"});
  f.addVac({.name = "v1"});
  f.addVac({.name = "v0"});
  EXPECT_EQ(labels(ondix::Repeater::findAll()), (std::vector<std::string>{"v1", "v0", "s1", "s0"}));
  int before = f.vac->findAllCalls;
  // The result is dropped on purpose: a single call must raise the counter by exactly one, which a
  // remembered list would not do.
  ondix::Repeater::findAll();
  EXPECT_EQ(f.vac->findAllCalls, before + 1);
}

TEST(RepeaterRegistry, OnlyOneKindRegistered) {
  auto sox = std::make_shared<FakeKind>("SoXRepeater", std::vector<std::string>{"SoX"});
  sox->add({.type = "SoX", .name = "night"});
  ondix::RepeaterRegistry registry;
  // Must come before Repeater::registerClass(), which takes no registry and so adds to whichever
  // is current; without the scope the kind would land in the program's own registry.
  ondix::ScopedRegistry scope(registry);
  ondix::Repeater::registerClass(sox);
  EXPECT_EQ(labels(ondix::Repeater::findAll()), (std::vector<std::string>{"night"}));
  // Type words are matched without regard to letter case, so "sox" finds the kind registered for
  // "SoX". A word of no registered kind gives nullptr.
  EXPECT_EQ(registry.kindOfType("sox"), sox.get());
  EXPECT_EQ(registry.kindOfType("MME"), nullptr);
  EXPECT_EQ(registry.find<FakeKind>(), sox.get());
}

TEST(RepeaterRegistry, ScopedRegistryRestoresThePreviousOne) {
  ondix::RepeaterRegistry* program = &ondix::repeaterRegistry();
  {
    FakeRegistry f;
    EXPECT_EQ(&ondix::repeaterRegistry(), &f.registry);
  }
  EXPECT_EQ(&ondix::repeaterRegistry(), program);
}

// The status is followed by three spaces, and the type is padded to three characters plus two
// spaces, so "KS" gets three. A name stands in place of the devices; without one the line shows
// source "to" destination in short form. The mapper's name in small letters stays as it is, since
// only the exact name is shortened.
TEST(Repeater, DescriptionLine) {
  FakeRegistry f;
  struct Case {
    FakeSpec spec;
    const char* line;
  } cases[] = {
      {{.type = "MME",
        .name = "",
        .status = "Running",
        .rawIn = "Line 1 (Virtual Audio Cable)",
        .rawOut = "Microsoft Sound Mapper"},
       "Running   MME  l1 to mapper"},
      {{.type = "KS", .name = "hall", .status = "Stopped"}, "Stopped   KS   hall"},
      {{.type = "SoX", .name = "", .status = "Running", .rawIn = "-d", .rawOut = "rec 1.wav"},
       "Running   SoX  -d to rec 1.wav"},
      {{.type = "KS",
        .name = "",
        .status = "Frozen",
        .rawIn = "Virtual Cable 2",
        .rawOut = "microsoft sound mapper"},
       "Frozen   KS   v2 to microsoft sound mapper"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.addVac(c.spec)->description(), c.line);
}

TEST(Repeater, ShortenedDeviceNamesAndRunningState) {
  FakeRegistry f;
  auto r = f.addVac({.status = "Running",
                     .rawIn = "S/PDIF 3 (Virtual Audio Cable)",
                     .rawOut = "Mic 12 (Virtual Audio Cable) x"});
  // The whole name has to fit the pattern: "S/PDIF 3 (Virtual Audio Cable)" becomes "s3", but the
  // trailing " x" keeps the other name from being shortened.
  EXPECT_EQ(r->source(), "s3");
  EXPECT_EQ(r->destination(), "Mic 12 (Virtual Audio Cable) x");
  EXPECT_TRUE(r->isRunning());
  // Running is the one status that counts; a frozen repeater is not treated as running.
  for (const char* status : {"Stopped", "Frozen", "Closed"}) {
    auto other = f.addVac({.status = status});
    EXPECT_FALSE(other->isRunning()) << status;
  }
}

TEST(Repeater, BaseActionsFailAsUnsupportedSayingWhatAndWhyInPlainWords) {
  FakeRegistry f;
  auto r = f.addSox({.name = "night"});
  // Without a name, the failure text falls back on the devices, here "a to b".
  auto unnamed = f.addSox({.rawIn = "a", .rawOut = "b"});
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { r->setRunning(false); },
       "Cannot start or stop night: SoX repeaters run until they are closed"},
      {[&] { r->setRunning(true); },
       "Cannot start or stop night: SoX repeaters run until they are closed"},
      {[&] { r->show(); }, "Cannot show night: SoX repeaters have no window"},
      {[&] { r->hide(); }, "Cannot hide night: SoX repeaters have no window"},
      {[&] { unnamed->hide(); }, "Cannot hide a to b: SoX repeaters have no window"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call returned without a failure. The exception ADD_FAILURE leaves
      // unraised would otherwise let a silent success pass.
      ADD_FAILURE() << "no failure for " << c.text;
    } catch (const corekit::UnsupportedError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  EXPECT_TRUE(f.log.empty());
}

TEST(Repeater, DeviceSourceAsksTheKindUnlessReplacedPerObject) {
  FakeRegistry f;
  f.sox->ins = {"in A", "in B"};
  f.sox->outs = {"out A"};
  auto sox = f.addSox({});
  EXPECT_EQ(sox->sourceDevices(), f.sox->ins);
  EXPECT_EQ(sox->destinationDevices(), f.sox->outs);
  // The kind's rule has no type: v2 has no full form.
  EXPECT_EQ(f.sox->translateSpecialDeviceNames("v2"), "v2");
  // The repeater knows its type, which the kind's rule lacks, so the same short name "l2" has one
  // full form for a SoX repeater and another for a KS one below.
  EXPECT_EQ(sox->translateSpecialDeviceNames("l2"), "Line 2 (Virtual Audio Cable)");
  auto ks = f.addVac({.type = "KS"});
  EXPECT_EQ(ks->translateSpecialDeviceNames("l2"), "Virtual Cable 2");
}

// ---- closing several together ---------------------------------------------------------

TEST(CloseTogether, AsksEveryRepeaterBeforeWaitingForAny) {
  FakeRegistry f;
  f.addVac({.name = "v", .closing = fakes::Closing::TwoSteps});
  f.addSox({.name = "s1", .closing = fakes::Closing::TwoSteps});
  f.addSox({.name = "s2"});  // closes whole, in the second step
  std::vector<size_t> announced;
  // The callback gets the index into the list passed in. s2 is announced too, as index 2, although
  // the first pass has no request to make of it.
  ondix::closeTogether(ondix::Repeater::findAll(), [&](size_t i) { announced.push_back(i); });
  EXPECT_EQ(f.log, (fakes::ActionLog{"requestClose v", "requestClose s1", "finishClose v",
                                     "finishClose s1", "close s2"}));
  EXPECT_EQ(announced, (std::vector<size_t>{0, 1, 2}));
  EXPECT_TRUE(ondix::Repeater::findAll().empty());
  ondix::closeTogether({});  // nothing to close, nothing to announce
}

// A failure is kept in the slot of its repeater and the passes go on. The repeater that failed is
// the one still loaded afterwards, so the caller can tell from the index which close to report.
TEST(CloseTogether, OneFailureNeverKeepsTheOthersFromClosing) {
  using fakes::Closing;
  struct Case {
    Closing second;
    fakes::ActionLog log;
    std::vector<std::string> failures;  // by index, "" for a close that succeeded
    std::vector<std::string> left;      // still loaded afterwards
  };
  const Case cases[] = {
      // The second request fails: the third is asked all the same, and both others are
      // finished; the second, never asked to end, is not awaited.
      {Closing::RequestFails,
       {"requestClose a", "requestClose b", "requestClose c", "finishClose a", "finishClose c"},
       {"", "requestClose failed", ""},
       {"b"}},
      // The second finish fails: the third is finished all the same.
      {Closing::FinishFails,
       {"requestClose a", "requestClose b", "requestClose c", "finishClose a", "finishClose b",
        "finishClose c"},
       {"", "finishClose failed", ""},
       {"b"}},
  };
  for (const auto& c : cases) {
    FakeRegistry f;
    f.addSox({.name = "a", .closing = Closing::TwoSteps});
    f.addSox({.name = "b", .closing = c.second});
    f.addSox({.name = "c", .closing = Closing::TwoSteps});
    std::vector<std::string> failures;
    for (const std::exception_ptr& failure : ondix::closeTogether(ondix::Repeater::findAll())) {
      try {
        // A null slot means success. An exception_ptr cannot be read directly, so a set one is
        // thrown again to get at its text.
        if (failure) std::rethrow_exception(failure);
        failures.push_back("");
      } catch (const corekit::IOError& e) {
        failures.push_back(e.what());
      }
    }
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(f.log, c.log);
    EXPECT_EQ(labels(ondix::Repeater::findAll()), c.left);
  }
}

// An interrupt is not gathered into a slot like other failures but leaves closeTogether() at once:
// c is never asked, and a, though already asked, is not awaited.
TEST(CloseTogether, CtrlCEndsTheClosingAtOnce) {
  using fakes::Closing;
  FakeRegistry f;
  f.addSox({.name = "a", .closing = Closing::TwoSteps});
  f.addSox({.name = "b", .closing = Closing::RequestInterrupted});
  f.addSox({.name = "c", .closing = Closing::TwoSteps});
  EXPECT_THROW(ondix::closeTogether(ondix::Repeater::findAll()), corekit::KeyboardInterrupt);
  EXPECT_EQ(f.log, (fakes::ActionLog{"requestClose a", "requestClose b"}));
}
