// Times the whole-line diff on texts of the shapes that cost it most and least. Not a
// test: it prints one line per shape and size (milliseconds, median of the rounds).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "corekit/linediff.h"

using Lines = std::vector<std::string>;

namespace {

struct Shape {
  const char* name;
  std::function<void(int, Lines&, Lines&)> make;
};

std::string line(int i) {
  return "sox -d \"Line " + std::to_string(i) + " (Virtual Audio Cable)\"";
}

const Shape shapes[] = {
    // The usual save: one line changed among many.
    {"one line changed",
     [](int n, Lines& a, Lines& b) {
       for (int i = 0; i < n; ++i) a.push_back(line(i));
       b = a;
       b[n / 2] = "changed";
     }},
    // A line moved from the top to the end.
    {"one line moved down",
     [](int n, Lines& a, Lines& b) {
       for (int i = 0; i < n; ++i) a.push_back(line(i));
       b.assign(a.begin() + 1, a.end());
       b.push_back(a.front());
     }},
    // Worst case of the method: every other line changed, one matched run per line.
    {"every other line changed",
     [](int n, Lines& a, Lines& b) {
       for (int i = 0; i < n; ++i) {
         a.push_back(line(i));
         b.push_back(i % 2 ? "changed " + std::to_string(i) : a.back());
       }
     }},
    // Few distinct lines repeated in random order: many equal pairs.
    {"8 distinct lines shuffled",
     [](int n, Lines& a, Lines& b) {
       std::mt19937 gen(7);
       for (int i = 0; i < n; ++i) a.push_back(line(static_cast<int>(gen() % 8)));
       b = a;
       std::shuffle(b.begin(), b.end(), gen);
     }},
    {"unchanged",
     [](int n, Lines& a, Lines& b) {
       for (int i = 0; i < n; ++i) a.push_back(line(i));
       b = a;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  std::vector<int> sizes = {100, 1000, 10000, 100000};
  std::printf("%-28s %8s %12s\n", "shape", "lines", "ms");
  for (const Shape& s : shapes) {
    for (int n : sizes) {
      Lines a, b;
      s.make(n, a, b);
      std::vector<double> times;
      size_t sink = 0;
      for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        sink += corekit::diffLines(a, b).size();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
      }
      std::sort(times.begin(), times.end());
      std::printf("%-28s %8d %12.1f%s\n", s.name, n, times[times.size() / 2], sink ? "" : " ");
      std::fflush(stdout);
    }
  }
}
