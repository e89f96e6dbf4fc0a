/*
 * Finds the kind behind a type word and supplies the behaviour that kinds and repeaters share
 * until they override it. Lookups go through the registry in use, which is the program's own
 * unless a ScopedRegistry has put another in its place, so a kind must be registered there before
 * its words are known. A repeater passes device questions on to its kind and builds its texts from
 * its own virtual getters at each call. Several repeaters are closed in two passes, first asking,
 * then awaiting, with the failures kept by index.
 */
#include "repeaters/repeater.h"

#include <cstdio>
#include <exception>

#include "corekit/argsplit.h"
#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "repeaters/audiodevices.h"
#include "repeaters/devicenames.h"
#include "repeaters/typewords.h"

namespace ondix {

std::string RepeaterKind::translateSpecialDeviceNames(const std::string& spec) const {
  // The ondix:: is needed: without it the name would find this member and the call would recurse
  // without end.
  return ondix::translateSpecialDeviceNames(spec);
}

std::vector<std::string> RepeaterKind::sourceDevices() const {
  return deviceNameList(platform::Direction::Input);
}

std::vector<std::string> RepeaterKind::destinationDevices() const {
  return deviceNameList(platform::Direction::Output);
}

void RepeaterKind::checkStoppable(const std::string&) const {}

void RepeaterRegistry::registerClass(std::shared_ptr<RepeaterKind> kind) {
  kinds_.push_back(std::move(kind));
}

// The first registered kind with the word wins, as registering does not check for duplicates. The
// pointer stays owned by the registry, and later registrations do not move the kind it points to.
RepeaterKind* RepeaterRegistry::kindOfType(std::string_view type) const {
  for (const auto& k : kinds_)
    for (const std::string& word : k->typeWords())
      if (corekit::equalsIgnoringCase(word, type)) return k.get();
  return nullptr;
}

namespace {
// Both directions of the translation read this one table, so a status turned into its word and
// back is the same status.
constexpr std::pair<RepeaterStatus, std::string_view> kStatusWords[] = {
    {RepeaterStatus::Running, "Running"},
    {RepeaterStatus::Stopped, "Stopped"},
    {RepeaterStatus::Frozen, "Frozen"},
    {RepeaterStatus::Closed, "Closed"},
};
}  // namespace

std::string_view statusWord(RepeaterStatus status) {
  for (const auto& [s, word] : kStatusWords)
    if (s == status) return word;
  return "Closed";
}

std::optional<RepeaterStatus> statusOfWord(std::string_view word) {
  for (const auto& [s, w] : kStatusWords)
    if (w == word) return s;
  return std::nullopt;
}

const RepeaterKind& RepeaterRegistry::usableKindOfType(std::string_view type) const {
  const RepeaterKind* kind = kindOfType(type);
  if (!kind) throw corekit::ValueError("Not a repeater type: " + std::string(type));
  if (kind->availability() == Availability::NotHere) {
    // The message shows the kind's own spelling, so "sox" typed by the user is answered with "SoX
    // repeaters are not available on this system".
    std::string word(type);
    for (const std::string& w : kind->typeWords())
      if (corekit::equalsIgnoringCase(w, type)) word = w;
    throw corekit::UnsupportedError(word + " repeaters are not available on this system");
  }
  return *kind;
}

EndpointWait RepeaterKind::endpointWait(const std::string&, const std::string&) const {
  return EndpointWait::Device;
}

std::string RepeaterKind::deviceNameOf(const std::string&, const std::string& spec) const {
  return spec;
}

std::size_t RepeaterKind::optionLength(const std::vector<std::string>&, std::size_t, std::size_t,
                                       std::size_t) const {
  // With 0 for every word, parseLaunchLine reads the words after the type as endpoints, effects or
  // a name.
  return 0;
}

std::vector<std::string> RepeaterKind::canonicalOptions(std::vector<std::string> words) const {
  return words;
}

std::string RepeaterKind::canonicalEndpoint(const std::string&, const std::string& spec) const {
  return spec;
}

LaunchLine RepeaterKind::canonicalLine(LaunchLine line) const {
  line.options = canonicalOptions(std::move(line.options));
  // An empty endpoint means "not given" and stays empty; canonicalEndpoint is not asked about it
  // here.
  if (!line.source.empty()) line.source = canonicalEndpoint(line.type, line.source);
  if (!line.destination.empty()) line.destination = canonicalEndpoint(line.type, line.destination);
  return line;
}

void checkLineStoppable(const std::string& launchText) {
  // Only the first word is looked up, so the text has to begin with its type word. Text that does
  // not split into words throws here.
  std::vector<std::string> words = corekit::splitArgs(launchText);
  if (words.empty()) return;
  if (const RepeaterKind* kind = repeaterRegistry().kindOfType(words.front()))
    kind->checkStoppable(launchText);
}

std::vector<RepeaterPtr> RepeaterRegistry::findAll() const {
  std::vector<RepeaterPtr> all;
  for (const auto& k : kinds_) {
    if (k->availability() == Availability::NotHere) continue;
    auto some = k->findAll();
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

namespace {
RepeaterRegistry& programRegistry() {
  // Built at the first call, so registering a kind works however early in start-up it happens.
  static RepeaterRegistry r;
  return r;
}
RepeaterRegistry* current = nullptr;
}  // namespace

RepeaterRegistry& repeaterRegistry() { return current ? *current : programRegistry(); }

// Scopes may nest: each one remembers what was in use before it, null standing for the program's
// registry. They must end in reverse order, and the registry given must outlive its scope.
ScopedRegistry::ScopedRegistry(RepeaterRegistry& r) : previous_(current) { current = &r; }
ScopedRegistry::~ScopedRegistry() { current = previous_; }

void Repeater::registerClass(std::shared_ptr<RepeaterKind> kind) {
  repeaterRegistry().registerClass(std::move(kind));
}

std::vector<RepeaterPtr> Repeater::findAll() { return repeaterRegistry().findAll(); }

bool Repeater::isRunning() const { return status() == RepeaterStatus::Running; }

RepeaterHealth Repeater::health(HealthDepth depth) const {
  return readHealth({this}, depth).front();
}

std::string Repeater::source() const {
  return ondix::translateSpecialDeviceNames(rawSource(), Direction::Reverse);
}

std::string Repeater::destination() const {
  return ondix::translateSpecialDeviceNames(rawDestination(), Direction::Reverse);
}

std::string Repeater::description() const {
  std::string shown = name();
  if (shown.empty()) shown = source() + " to " + destination();
  std::string t = type();
  // Pads short types so that names line up: "KS" becomes "KS " beside "MME", while "Loop" keeps
  // its four letters.
  if (t.size() < 3) t.resize(3, ' ');
  return std::string(statusWord(status())) + "   " + t + "  " + shown;
}

void Repeater::requestClose() {}
void Repeater::finishClose() { close(); }

std::vector<std::exception_ptr> closeTogether(const std::vector<RepeaterPtr>& repeaters,
                                              const std::function<void(std::size_t)>& announce) {
  // One null slot per repeater, so results match by index: if the second of three fails its
  // request, the first and third are still finished and only slot 1 is set.
  std::vector<std::exception_ptr> failures(repeaters.size());
  // A failure that is no repeater's (Ctrl+C, an exit request) ends the closing at once.
  auto keep = [&](std::size_t i) {
    try {
      // Rethrows the exception being handled to sort it by type, so keep may only be called from
      // inside a catch block.
      throw;
    } catch (const std::exception& e) {
      // Leaves closeTogether altogether: repeaters already asked to close are then not awaited.
      if (corekit::passesThrough(e)) throw;
      failures[i] = std::current_exception();
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  for (std::size_t i = 0; i < repeaters.size(); ++i) {
    try {
      if (announce) announce(i);
      repeaters[i]->requestClose();
    } catch (...) {
      keep(i);
    }
  }
  for (std::size_t i = 0; i < repeaters.size(); ++i) {
    if (failures[i]) continue;  // never asked: nothing to await
    try {
      repeaters[i]->finishClose();
    } catch (...) {
      keep(i);
    }
  }
  return failures;
}

// The base throws whichever state is wanted, even when the repeater is already in it.
void Repeater::setRunning(bool) {
  noSupportFor("start or stop", type() + " repeaters run until they are closed");
}
void Repeater::show() { noSupportFor("show", type() + " repeaters have no window"); }
void Repeater::hide() { noSupportFor("hide", type() + " repeaters have no window"); }

std::string Repeater::translateSpecialDeviceNames(const std::string& spec) const {
  return kind().translateSpecialDeviceNames(spec);
}

std::vector<std::string> Repeater::sourceDevices() const { return kind().sourceDevices(); }
std::vector<std::string> Repeater::destinationDevices() const {
  return kind().destinationDevices();
}

void Repeater::noSupportFor(std::string_view action, std::string_view why) const {
  std::string shown = name();
  if (shown.empty()) shown = source() + " to " + destination();
  throw corekit::UnsupportedError("Cannot " + std::string(action) + " " + shown + ": " +
                                  std::string(why));
}

}  // namespace ondix
