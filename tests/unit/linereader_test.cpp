/*
 * Feeds a line reader from an in-memory string through a callback that hands out limited chunks,
 * and checks that the lines do not depend on where the chunks end.
 */
#include "platform/linereader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every line of `stream` when it arrives in chunks of at most `chunk` bytes.
std::vector<std::string> linesInChunks(const std::string& stream, size_t chunk) {
  platform::LineReader reader;
  size_t offset = 0;
  auto read = [&](char* buffer, size_t size) -> size_t {
    // Once the offset reaches the stream's size this gives 0, so reads past the end stay harmless
    // and report no more bytes.
    size_t n = std::min({size, chunk, stream.size() - offset});
    std::memcpy(buffer, stream.data() + offset, n);
    offset += n;
    return n;
  };
  std::vector<std::string> lines;
  while (auto line = reader.next(read)) lines.push_back(*line);
  EXPECT_FALSE(reader.next(read)) << "the end stays the end";
  return lines;
}

}  // namespace

TEST(LineReader, LinesAreTheSameWhereverTheChunksEnd) {
  struct Case {
    std::string stream;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one\ntwo\n", {"one", "two"}},
      {"dos\r\nline\r\nlast", {"dos", "line", "last"}},
      {"\n\r\n", {"", ""}},
      {"keeps\rinner\n", {"keeps\rinner"}},
      {std::string(5000, 'x') + "\nshort", {std::string(5000, 'x'), "short"}},
  };
  // Size 2 cuts "dos\r\n" into "do", "s\r", "\n…", parting the line ending; even 4096 cannot bring
  // the 5000-byte line in one read.
  for (const Case& c : cases)
    for (size_t chunk : {1u, 2u, 3u, 4096u})
      EXPECT_EQ(linesInChunks(c.stream, chunk), c.lines) << "chunks of " << chunk;
}
