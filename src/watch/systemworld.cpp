/*
 * Carries out the watch loop's steps on the real system. A pass takes the repeater turn in
 * fileLines, refresh takes a snapshot of the loaded repeaters into loaded_, questions about lines
 * are answered from that snapshot, and wait gives the turn back. Health and found lines are filled
 * as they are asked for and dropped by refresh; device lists live on until a device change or,
 * without notifications, the next absentDevices. Pointers into loaded_ hold only until the next
 * refresh, which launch also does.
 */
#include "watch/systemworld.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include "commands/repeatershell.h"
#include "corekit/casefold.h"
#include "corekit/controlpad.h"
#include "corekit/errors.h"
#include "corekit/message.h"
#include "editor/repeaterlines.h"
#include "platform/system.h"
#include "repeaters/devicefollow.h"
#include "repeaters/devicenames.h"
#include "watch/eventline.h"
#include "watch/hiddendrift.h"
#include "watch/lineendpoints.h"

namespace ondix::watch {

namespace {

std::string readWholeFile(const std::filesystem::path& path) {
  // Binary mode hands decodePadFile the bytes as stored, with no newline translation before it
  // decodes them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw corekit::IOError("Cannot open the file " + platform::fromPath(path));
  std::ostringstream text;
  text << in.rdbuf();
  return corekit::decodePadFile(text.str());
}

}  // namespace

std::string timedLine(const std::string& event) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The two functions take their arguments in opposite order: the result first here, the time
  // first in the other branch. Both fill the caller's own struct instead of a shared one.
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(stamp) + " " + eventLine(event);
}

SystemWorld::SystemWorld(RepeaterShell& cmd, std::string file)
    : cmd_(cmd), file_(std::move(file)), devices_(platform::DeviceWatch::create()) {}

std::vector<std::string> SystemWorld::fileLines() {
  if (!turn_) turn_.emplace();  // a pass begins here and ends at the wait
  std::filesystem::path path = platform::toPath(file_);
  std::error_code ec;
  auto time = std::filesystem::last_write_time(path, ec);
  if (ec) throw corekit::IOError("Cannot read " + file_ + ": " + ec.message());
  auto size = std::filesystem::file_size(path, ec);
  if (ec) throw corekit::IOError("Cannot read " + file_ + ": " + ec.message());
  // The file is parsed again only when its time or size differs, so refused lines are reported
  // once for each reading, not at every pass.
  if (haveLines_ && time == fileTime_ && size == fileSize_) return lines_;
  std::vector<std::string> refused;
  lines_ = editorLines(readWholeFile(path), refused);
  for (const auto& why : refused) report(why);
  // Stored only after the reading has succeeded, so a failed one is tried again at the next pass.
  // The time was taken before the reading, so a later write that moves it is noticed next time.
  fileTime_ = time;
  fileSize_ = size;
  haveLines_ = true;
  return lines_;
}

void SystemWorld::refresh() {
  // These go together: found_ points into loaded_, and healths_ is matched to it by position, so
  // either one left over would speak of the wrong repeater.
  loaded_.clear();
  healths_.reset();
  found_.clear();
  listsStale_ = devices_->notice() == platform::DeviceNotice::Polling;
  for (const auto& r : Repeater::findAll()) {
    Loaded l{r, "", r->handle()};
    try {
      l.key = compactLine(r->userCommand());
    } catch (const std::exception& e) {
      if (corekit::passesThrough(e)) throw;
      // Found again by its handle only.
    }
    loaded_.push_back(std::move(l));
  }
  // Forget when repeaters no longer there were first seen; take the devices' clocks.
  for (auto it = runningSince_.begin(); it != runningSince_.end();) {
    // A key left behind would give a later repeater with the same kind and id the older start, and
    // so too much piled-up sound.
    bool there = std::any_of(loaded_.begin(), loaded_.end(), [&](const Loaded& l) {
      return l.handle && sinceKey(*l.handle) == it->first;
    });
    it = there ? std::next(it) : runningSince_.erase(it);
  }
  if (clocks_) clocks_->read();
}

const SystemWorld::Loaded* SystemWorld::loadedOf(const std::string& line,
                                                 std::optional<RepeaterHandle> handle) const {
  // The text is tried over all repeaters before the handle, so a repeater with the line's own text
  // wins over one that merely has the remembered handle. An empty key is skipped, as it stands for
  // a text that could not be had.
  std::string key = compactLine(withoutStop(line));
  for (const auto& l : loaded_)
    if (!l.key.empty() && l.key == key) return &l;
  // The whole handle: a loop's module index may equal a SoX process id.
  if (handle)
    for (const auto& l : loaded_)
      if (l.handle == handle) return &l;
  return nullptr;
}

std::optional<Seen> SystemWorld::find(const std::string& line,
                                      std::optional<RepeaterHandle> handle) {
  const Loaded* l = loadedOf(line, handle);
  if (!l) return std::nullopt;
  // Kept before the status is asked: healthOf and delayOf get no handle, and through this entry
  // they reach a repeater that was found by its handle alone.
  found_[line] = l;
  RepeaterStatus status;
  try {
    status = l->repeater->status();
  } catch (const std::exception& e) {
    if (corekit::passesThrough(e)) throw;
    return std::nullopt;
  }
  // A closed repeater counts as not there, the same answer as for one whose status cannot be read.
  if (status == RepeaterStatus::Closed) return std::nullopt;
  return Seen{status, l->handle};
}

const std::vector<std::string>* SystemWorld::deviceList(const std::string& type,
                                                        platform::Direction d) {
  // The sign keeps the two directions of a type apart: "MME" gives "mme<" for input and "mme>" for
  // output.
  std::string key = corekit::casefold(type) + (d == platform::Direction::Input ? "<" : ">");
  auto it = deviceLists_.find(key);
  if (it == deviceLists_.end()) {
    // Stays nullopt for a type the registry does not know. That answer is kept in the map, unlike
    // a failed listing, which returns before the emplace.
    std::optional<std::vector<std::string>> names;
    try {
      if (const RepeaterKind* kind = repeaterRegistry().kindOfType(type))
        names =
            d == platform::Direction::Input ? kind->sourceDevices() : kind->destinationDevices();
    } catch (const std::exception& e) {
      if (corekit::passesThrough(e)) throw;
      // No sound server: no device exists. Not kept, so that the next look sees the
      // devices of a server that has come back.
      return nullptr;
    }
    it = deviceLists_.emplace(key, std::move(names)).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<bool> SystemWorld::deviceExists(const std::string& type, const std::string& spec,
                                              platform::Direction d) {
  const RepeaterKind* kind = repeaterRegistry().kindOfType(type);
  std::string wanted = kind ? kind->deviceNameOf(type, spec) : spec;
  const std::vector<std::string>* names = deviceList(type, d);
  // Without a list the answer is unknown rather than no; missingDevices decides what that means
  // for its caller.
  if (!names) return std::nullopt;
  // A remembered device is waited for by its identity: a launch follows it to its new name.
  if (auto now = rememberedDeviceNow(wanted, d)) {
    // Replaced is a firm no, even if the wanted name is in the list. Gone falls through to the
    // search by name, and any other whereabouts counts as present.
    if (now->whereabouts == Whereabouts::Replaced) return false;
    if (now->whereabouts != Whereabouts::Gone) return true;
  }
  // Part of a name is enough, whatever its case: "usb" finds "USB Audio". An exact match merely
  // ends the search early.
  std::string folded = corekit::casefold(wanted);
  bool found = false;
  for (const auto& n : *names) {
    if (n == wanted) return true;
    found = found || corekit::casefold(n).find(folded) != std::string::npos;
  }
  return found;
}

std::vector<std::string> SystemWorld::missingDevices(const std::string& line, Unlisted unlisted) {
  std::vector<std::string> missing;
  auto e = lineEndpoints(line);
  if (!e) return missing;
  auto check = [&](const std::string& spec, platform::Direction d) {
    const RepeaterKind* kind = repeaterRegistry().kindOfType(e->type);
    // A type without a known kind is treated as needing a device, so its endpoints are still
    // checked.
    EndpointWait wait = kind ? kind->endpointWait(e->type, spec) : EndpointWait::Device;
    if (wait == EndpointWait::NoDevice) return;
    std::optional<bool> exists = deviceExists(e->type, spec, d);
    // A device the lists need not show is waited for only once they have shown it.
    if (wait == EndpointWait::DeviceOnceListed && !knownDevices_.count(spec) && exists != true)
      return;
    if (exists == true) {
      knownDevices_.insert(spec);
      return;
    }
    // With an unknown answer, absentDevices counts the device as missing and holds the line back,
    // while lostDevices leaves it out, so that a list that cannot be had does not make a running
    // repeater look lost.
    if (exists == false || unlisted == Unlisted::Missing) missing.push_back(spec);
  };
  check(e->source, platform::Direction::Input);
  check(e->destination, platform::Direction::Output);
  return missing;
}

std::vector<std::string> SystemWorld::absentDevices(const std::string& line) {
  // Without notifications (the sound server is away, or not yet subscribed to again
  // after its return) a change may come unannounced: lines that wait list anew each pass.
  if (listsStale_) {
    deviceLists_.clear();
    listsStale_ = false;
  }
  return missingDevices(line, Unlisted::Missing);
}

std::vector<std::string> SystemWorld::lostDevices(const std::string& line) {
  std::vector<std::string> lost = missingDevices(line, Unlisted::Unknown);
  if (const RepeaterHealth* h = healthOf(line))
    for (const auto& d : h->movedOff)
      if (std::find(lost.begin(), lost.end(), d) == lost.end()) lost.push_back(d);
  return lost;
}

std::optional<std::string> SystemWorld::lostStreams(const std::string& line) {
  const RepeaterHealth* h = healthOf(line);
  // Moved streams are lost devices, not lost streams.
  if (!h || h->connected.verdict != Verdict::No || !h->movedOff.empty()) return std::nullopt;
  return h->connected.reason;
}

DelayReading SystemWorld::delayOf(const std::string& line) {
  const RepeaterHealth* h = healthOf(line);
  if (!h) return {};
  // This is the plain reading, returned unchanged whenever the drift cannot be reckoned.
  DelayReading reading{h->delayMs, h->delayBoundMs, std::nullopt};
  const Loaded* l = loadedFor(line);
  // A repeater that follows neither clock holds what a faster source gives beyond what the
  // server reads: the devices' clocks are followed to add it.
  if (h->clocks != ClockFollow::DoesNot || !h->delayMs || !h->capturedFrom || !h->playedTo || !l ||
      !l->handle)
    return reading;
  // Made at the first repeater that needs it; from then on each refresh takes a reading of the
  // clocks.
  if (!clocks_) clocks_ = std::make_unique<platform::DeviceClocks>();
  Clock::time_point at = now();
  // try_emplace keeps the first time seen: a repeater first asked about at 100 s and again at 160
  // s has 60 s behind it, and the very first ask gives zero. The span starts when watch sees the
  // repeater, not when it was launched.
  Clock::time_point since = runningSince_.try_emplace(sinceKey(*l->handle), at).first->second;
  std::optional<double> drift =
      hiddenDriftMs(clocks_->ppm(platform::Direction::Input, *h->capturedFrom),
                    clocks_->ppm(platform::Direction::Output, *h->playedTo), at - since);
  // Less than half a millisecond is left out. A delay of 40 ms with a drift of 12 ms reads 52 ms
  // with driftMs 12; with 0.3 ms it stays 40 and driftMs stays empty.
  if (drift && *drift >= 0.5) {
    reading.delayMs = *reading.delayMs + *drift;
    reading.driftMs = drift;
  }
  return reading;
}

const SystemWorld::Loaded* SystemWorld::loadedFor(const std::string& line) const {
  auto f = found_.find(line);
  return f != found_.end() ? f->second : loadedOf(line, std::nullopt);
}

std::string SystemWorld::sinceKey(const RepeaterHandle& handle) {
  // The kind is part of the key because ids of different kinds may be equal.
  return handle.kind + ":" + std::to_string(handle.id);
}

const RepeaterHealth* SystemWorld::healthOf(const std::string& line) {
  const Loaded* l = loadedFor(line);
  if (!l) return nullptr;
  if (!healths_) {
    std::vector<const Repeater*> all;
    for (const auto& each : loaded_) all.push_back(each.repeater.get());
    // One call reads all loaded repeaters, so the questions about every line in a pass share one
    // reading.
    healths_ = readHealth(all, HealthDepth::Streams);
  }
  // The pointer's offset in loaded_ is the index of its health, which needs `all` to be built in
  // the order of loaded_ and readHealth to answer in that order.
  return &(*healths_)[static_cast<size_t>(l - loaded_.data())];
}

std::optional<RepeaterHandle> SystemWorld::launch(const std::string& line) {
  // Handles from before the launch, so that a repeater whose text does not match the line can
  // still be told by its new handle.
  std::vector<RepeaterHandle> before;
  for (const auto& r : Repeater::findAll())
    if (auto h = r->handle()) before.push_back(*h);
  launchLine(cmd_, line);
  refresh();
  if (const Loaded* l = loadedOf(line, std::nullopt)) return l->handle;
  // Falls back to the first handle that was not there before. Without one the launch gives
  // nullopt, though launchLine raised no error.
  for (const auto& l : loaded_)
    if (l.handle && std::find(before.begin(), before.end(), *l.handle) == before.end())
      return l.handle;
  return std::nullopt;
}

void SystemWorld::close(const std::string& line, std::optional<RepeaterHandle> handle) {
  const Loaded* l = loadedOf(line, handle);
  if (!l) throw corekit::ValueError("No repeaters matched '" + line + "'");
  l->repeater->close();
}

void SystemWorld::requestClose(const std::string& line, std::optional<RepeaterHandle> handle) {
  const Loaded* l = loadedOf(line, handle);
  if (!l) throw corekit::ValueError("No repeaters matched '" + line + "'");
  l->repeater->requestClose();
  // Queued only once the request has gone through. The queue has its own RepeaterPtr, so a refresh
  // before finishCloses does not lose it.
  closing_.push_back(l->repeater);
}

void SystemWorld::finishCloses() {
  // The queue is emptied first, so a close that fails is not tried again by the next call.
  std::vector<RepeaterPtr> closing = std::move(closing_);
  closing_.clear();
  std::string failed;
  for (const auto& r : closing) {
    try {
      r->finishClose();
    } catch (const std::exception& e) {
      if (corekit::passesThrough(e)) throw;
      // One failure does not keep the others from being finished; the texts are joined, as in "a;
      // b", and thrown as one error at the end.
      failed += (failed.empty() ? "" : "; ") + std::string(e.what());
    }
  }
  if (!failed.empty()) throw corekit::IOError(failed);
}

void SystemWorld::setRunning(const std::string& line, std::optional<RepeaterHandle> handle,
                             bool running) {
  const Loaded* l = loadedOf(line, handle);
  if (!l) throw corekit::ValueError("No repeaters matched '" + line + "'");
  l->repeater->setRunning(running);
}

void SystemWorld::report(const std::string& event) { corekit::safePrint(timedLine(event)); }

Clock::time_point SystemWorld::now() { return Clock::now(); }

Wake SystemWorld::wait(Clock::duration most) {
  // Given back before the wait, so that the turn is not held while watch sleeps.
  turn_.reset();
  switch (devices_->wait(std::chrono::duration_cast<std::chrono::milliseconds>(most))) {
    case platform::DeviceWake::Stop: return Wake::Stop;
    // The next look lists the devices anew. A timeout keeps the lists, which spares a listing at
    // each pass.
    case platform::DeviceWake::Changed: deviceLists_.clear(); return Wake::DevicesChanged;
    case platform::DeviceWake::Timeout: break;
  }
  return Wake::Timeout;
}

}  // namespace ondix::watch
