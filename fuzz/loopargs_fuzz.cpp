// The loopback module's arguments: for any name, devices and latency, the text Ondix
// writes is refused with a ValueError or reads back, by PulseAudio's reading and by
// PipeWire's, as exactly the keys Ondix wrote with the same devices and the same
// repeater; the reader of module argument texts takes any text.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "failures/failures.h"
#include "fuzzcheck.h"
#include "loop/loopargs.h"

using fuzzcheck::show;

namespace {

// PipeWire's reading of module arguments: a value runs to the next blank, or from a quote
// to the same quote; a backslash takes the next character along and stays in the value.
std::map<std::string, std::string> pipeWireRead(std::string_view text) {
  std::map<std::string, std::string> args;
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ') ++p;
    std::size_t eq = text.find('=', p);
    if (eq == std::string_view::npos) break;
    std::string key(text.substr(p, eq - p));
    p = eq + 1;
    char end = ' ';
    if (p < text.size() && (text[p] == '"' || text[p] == '\'')) end = text[p++];
    std::size_t start = p;
    while (p < text.size() && text[p] != end) p += text[p] == '\\' ? 2 : 1;
    p = std::min(p, text.size());
    args[key] = std::string(text.substr(start, p - start));
    if (p < text.size()) ++p;
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  ondix::LoopSettings loop;
  loop.name = fdp.ConsumeRandomLengthString(30);
  loop.source = fdp.ConsumeRandomLengthString(30);
  loop.sink = fdp.ConsumeRandomLengthString(30);
  loop.latencyMs = fdp.ConsumeIntegralInRange(-1, 10001);
  const std::string other = fdp.ConsumeRemainingBytesAsString();

  std::string args;
  try {
    args = ondix::loopModuleArguments(loop);
  } catch (const failures::ValueError&) {
  }
  if (!args.empty()) {
    const std::string what = "name " + show(loop.name) + " source " + show(loop.source) + " sink " +
                             show(loop.sink) + " args " + show(args);
    auto back = ondix::parseLoopModuleArguments(args);
    FUZZ_CHECK(back && *back == loop, what);
    auto pairs = ondix::splitKeyValues(args);
    FUZZ_CHECK(pairs.has_value(), what);
    std::set<std::string> keys;
    for (const auto& [key, value] : *pairs) keys.insert(key);
    const std::set<std::string> written = {"source",
                                           "sink",
                                           "latency_msec",
                                           "source_dont_move",
                                           "sink_dont_move",
                                           "sink_input_properties",
                                           "source_output_properties"};
    FUZZ_CHECK(keys == written, what);
    auto pw = pipeWireRead(args);
    FUZZ_CHECK(pw.size() == written.size(), what + " (PipeWire's reading)");
    FUZZ_CHECK(pw["source"] == loop.source && pw["sink"] == loop.sink,
               what + " (PipeWire's reading)");
  }
  ondix::parseLoopModuleArguments(other);
  return 0;
}
