// Audio Repeater options: any set, written as text and read back, is the same set, and so
// is its list form; any text either reads as a set that survives the same round trip or
// fails with ValueError.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>

#include "corekit/errors.h"
#include "fuzzcheck.h"
#include "vac/vacoptions.h"

using fuzzcheck::show;
using ondix::VACOptions;

namespace {

void checkRoundTrip(const VACOptions& opts, const std::string& from) {
  const std::string text = opts.text();
  std::optional<VACOptions> fromText;
  try {
    fromText.emplace(text);
  } catch (const corekit::Error& e) {
    fuzzcheck::fail(from + " text " + show(text) + " does not read back: " + e.what());
  }
  FUZZ_CHECK(*fromText == opts,
             from + " text " + show(text) + " reads back as " + show(fromText->text()));
  FUZZ_CHECK(fromText->text() == text,
             from + " text " + show(text) + " written again as " + show(fromText->text()));
  const VACOptions fromArgs(opts.args());
  FUZZ_CHECK(fromArgs == opts,
             from + " list " + show(opts.args()) + " reads back as " + show(fromArgs.text()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as an options text, as typed or as stored in the user file.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  try {
    VACOptions opts(raw);
    checkRoundTrip(opts, "text " + show(raw));
  } catch (const corekit::ValueError&) {
  }

  // A set built option by option: a name from the table in any letter case, any value.
  FuzzedDataProvider fdp(data, size);
  VACOptions built;
  const auto& table = VACOptions::optionList();
  while (fdp.remaining_bytes() > 0) {
    std::string name(table[fdp.ConsumeIntegralInRange<size_t>(0, table.size() - 1)]);
    const uint32_t caseBits = fdp.ConsumeIntegral<uint32_t>();
    for (size_t i = 0; i < name.size() && i < 32; ++i)
      if (caseBits & (1u << i)) name[i] = static_cast<char>(name[i] ^ 0x20);
    built.set(name, fdp.ConsumeRandomLengthString(48));
  }
  checkRoundTrip(built, "set");
  return 0;
}
