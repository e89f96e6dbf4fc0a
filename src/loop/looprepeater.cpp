/*
 * Presents the sound server's loopback modules as repeaters and starts new ones. The kind lists or
 * loads modules through the loopserver functions and wraps each LoopModule in a LoopRepeater. That
 * object answers from the snapshot it was built with; only close and setRunning go back to the
 * server, by module index, and they update the snapshot after the call succeeds. The devices asked
 * for at loading and the devices in use now are kept apart, and moved compares them.
 */
#include "loop/looprepeater.h"

#include <cmath>

#include "corekit/message.h"
#include "failures/failures.h"
#include "loop/loopoptions.h"
#include "repeaters/delaybound.h"
#include "repeaters/launchline.h"

namespace ondix {

std::vector<RepeaterPtr> LoopRepeaterKind::findAll() const {
  std::vector<LoopModule> modules;
  try {
    modules = listLoopModules();
  } catch (const failures::IOError& e) {
    // The other kinds' repeaters are still listed and acted on; the loops' absence is said.
    corekit::msgError(std::string("Loop repeaters could not be listed: ") + e.what());
    return {};
  }
  std::vector<RepeaterPtr> found;
  for (LoopModule& m : modules)
    found.push_back(std::make_shared<LoopRepeater>(*this, std::move(m)));
  return found;
}

std::size_t LoopRepeaterKind::optionLength(const std::vector<std::string>& words, std::size_t at,
                                           std::size_t, std::size_t) const {
  return loopOptionLength(words, at);
}

// Reduces equal settings to equal words, the latency first and a bound after it. {"--latency=50",
// "--latency", "20"} becomes {"--latency", "20"}, since the last latency counts.
std::vector<std::string> LoopRepeaterKind::canonicalOptions(std::vector<std::string> words) const {
  try {
    std::vector<std::string> canonical =
        loopLatencyWords(loopLatencyOf(words).value_or(kDefaultLoopLatencyMs));
    if (auto bound = delayBoundOption(words)) {
      auto more = delayBoundWords(*bound);
      canonical.insert(canonical.end(), more.begin(), more.end());
    }
    return canonical;
  } catch (const failures::Error&) {
    return words;  // a launch of them fails and says why
  }
}

RepeaterPtr LoopRepeaterKind::launch(const LoopSettings& loop) const {
  std::uint32_t index = loadLoopModule(loop);
  try {
    // The fresh listing is preferred because it also tells the current devices and the measured
    // latency. If the new index is not in it, the fallback below is used too.
    for (LoopModule& m : listLoopModules())
      if (m.index == index) return std::make_shared<LoopRepeater>(*this, std::move(m));
  } catch (const failures::IOError&) {
    // The loop is loaded and its streams are there: a listing that fails now makes the
    // launch no failure, and the loop is known by what it was loaded with.
  }
  // The current devices stay empty here, so rawSource and rawDestination answer with the loaded
  // ones, and the sound keeps its default, Playing.
  LoopModule loaded;
  loaded.index = index;
  loaded.loop = loop;
  return std::make_shared<LoopRepeater>(*this, std::move(loaded));
}

LoopRepeater::LoopRepeater(const LoopRepeaterKind& kind, LoopModule module)
    : kind_(kind), module_(std::move(module)) {}

RepeaterStatus LoopRepeater::status() const {
  if (closed_) return RepeaterStatus::Closed;
  return module_.sound == LoopSound::Muted ? RepeaterStatus::Stopped : RepeaterStatus::Running;
}

// Falling back to the loaded device also keeps moved() false while the stream is absent.
std::string LoopRepeater::rawSource() const {
  return module_.currentSource.empty() ? module_.loop.source : module_.currentSource;
}

std::string LoopRepeater::rawDestination() const {
  return module_.currentSink.empty() ? module_.loop.sink : module_.currentSink;
}

bool LoopRepeater::moved() const {
  return rawSource() != module_.loop.source || rawDestination() != module_.loop.sink;
}

void LoopRepeater::close() {
  // If unloading throws, closed_ stays false and the repeater keeps its name and status.
  unloadLoopModule(module_.index);
  closed_ = true;
}

void LoopRepeater::setRunning(bool wantRunning) {
  LoopSound sound = wantRunning ? LoopSound::Playing : LoopSound::Muted;
  // Compares with the state last read or set by this object, so a repeated request opens no
  // connection.
  if (sound == module_.sound) return;
  setLoopSound(module_.index, sound);
  module_.sound = sound;
}

std::string LoopRepeater::userCommand() const {
  LaunchLine line;
  line.type = type();
  line.source = source();
  line.destination = destination();
  // The latency asked for, not the measured one, and written even when it equals the default, so
  // the line gives the same latency under other defaults.
  line.options = loopLatencyWords(module_.loop.latencyMs);
  if (module_.loop.delayBoundMs) {
    auto bound = delayBoundWords(*module_.loop.delayBoundMs);
    line.options.insert(line.options.end(), bound.begin(), bound.end());
  }
  line.name = name();
  return writeLaunchLine(line, NamePlace::End);
}

std::string LoopRepeater::info() const {
  std::string shownName = name().empty() ? "<no name>" : name();
  std::string text = description() + "\nName " + shownName + ", from " + source() + " to " +
                     destination() + ".\nModule " + std::to_string(module_.index) +
                     " of the sound server.\nLatency set " +
                     std::to_string(module_.loop.latencyMs) + " ms, measured ";
  if (module_.measuredLatencyMs)
    text += std::to_string(static_cast<long>(std::lround(*module_.measuredLatencyMs))) + " ms.\n";
  else
    text += "(not known).\n";
  if (module_.corked) text += "The sound server holds its playback paused (corked).\n";
  if (moved())
    text += "Moved by the sound server from its own devices, " + module_.loop.source + " to " +
            module_.loop.sink + ".\n";
  return text;
}

std::optional<int> LoopRepeater::delayBoundMs() const {
  return delayBoundInForce(module_.loop.delayBoundMs);
}

// The kind is registered on Windows too, marked NotHere, so its words are still known there and
// can say that loops are unavailable.
void registerLoopRepeaterKind() {
#ifdef _WIN32
  constexpr Availability here = Availability::NotHere;
#else
  constexpr Availability here = Availability::Here;
#endif
  Repeater::registerClass(std::make_shared<LoopRepeaterKind>(here));
}

std::optional<StreamPlan> LoopRepeater::streamPlan() const {
  // Takes the loaded devices rather than rawSource() and rawDestination(), which would name the
  // devices the server moved the streams to.
  return StreamPlan{
      {platform::StreamOwner::Kind::Module, module_.index}, module_.loop.source, module_.loop.sink};
}

}  // namespace ondix
