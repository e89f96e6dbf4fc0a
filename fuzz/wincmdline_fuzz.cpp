// Windows command lines: quoting words and splitting the line back gives the program and
// the words unchanged; splitting any text never fails.
#include <fuzzer/FuzzedDataProvider.h>

#include "failures/failures.h"
#include "fuzzcheck.h"
#include "platform/wincmdline.h"

using fuzzcheck::show;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Any command line splits; a program name never holds the quote that ended it.
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> split = platform::splitWindowsCommandLine(line);
  FUZZ_CHECK(line.empty() == split.empty(), "line " + show(line) + " split " + show(split));

  FuzzedDataProvider fdp(data, size);
  std::string program = fdp.ConsumeRandomLengthString(32);
  // The program is always written in double quotes, so only a '"' in it is refused.
  bool quoteInProgram = program.find('"') != std::string::npos;
  std::vector<std::string> args;
  while (fdp.remaining_bytes() > 0) args.push_back(fdp.ConsumeRandomLengthString(48));
  std::string joined;
  try {
    joined = platform::joinWindowsCommandLine(program, args);
  } catch (const failures::ValueError&) {
    FUZZ_CHECK(quoteInProgram, "program " + show(program) + " refused");
    return 0;
  }
  FUZZ_CHECK(!quoteInProgram, "program " + show(program) + " accepted");
  std::vector<std::string> expected{program};
  expected.insert(expected.end(), args.begin(), args.end());
  const std::vector<std::string> back = platform::splitWindowsCommandLine(joined);
  FUZZ_CHECK(back == expected,
             "words " + show(expected) + " joined " + show(joined) + " split " + show(back));
  return 0;
}
