#pragma once
// Loop repeaters in the sound server: loading, listing, muting and unloading the loopback
// modules that carry Ondix's marker. Modules without the marker are never listed or
// touched. Every call opens its own connection; each failure says what failed and why.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loop/loopargs.h"

namespace ondix {

// Whether a stream of a loop plays.
enum class LoopSound { Playing, Muted };

// One loaded loop repeater as the server reports it.
struct LoopModule {
  std::uint32_t index = 0;  // the module's index in the server
  LoopSettings loop;        // as loaded: name, devices and latency asked
  // The devices its streams are on now; "" when the stream is not (yet) there.
  std::string currentSource;
  std::string currentSink;
  // The delay through the loop as its two streams report it, in milliseconds.
  std::optional<double> measuredLatencyMs;
  // Muted when either of its streams is muted.
  LoopSound sound = LoopSound::Playing;
  bool corked = false;  // the sink stream is paused by the server
};

// The loop repeaters loaded in the server, in module order; none when no server is there
// (none can be loaded then). A server that does not answer, or fails to, fails: the loops
// could not be listed. A loop whose streams cannot be read is listed as loaded.
std::vector<LoopModule> listLoopModules();

// Loads a loop and waits for its two streams; returns its module index. Fails when the
// source or sink does not exist, the server refuses the module (with the server's text),
// or its streams do not appear in time: nothing is left loaded then.
std::uint32_t loadLoopModule(const LoopSettings& loop);

// Unloads the loop of module `index`; nothing happens when no loop of Ondix has that
// index any more (another module there is left alone), also when another client unloads
// it meanwhile.
void unloadLoopModule(std::uint32_t index);

// Mutes or unmutes both streams of the loop of module `index`; fails when the loop or its
// streams are not there.
void setLoopSound(std::uint32_t index, LoopSound sound);

}  // namespace ondix
