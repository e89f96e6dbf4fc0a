/*
 * Checks the conversions between doubles and text, which must give exact, repeatable strings.
 * shortestDouble writes as few digits as still identify the value, sixDecimals rounds to a fixed
 * form, and parseDouble accepts a text only as a whole.
 */
#include "sox/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ondix::parseDouble;
using ondix::shortestDouble;
using ondix::sixDecimals;

TEST(NumberText, ShortestDoubleReadsBackTheSame) {
  // Exponents start below 0.0001 and from 1e16 on; plain whole numbers get ".0", and the sign of
  // negative zero is kept.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {60.0, "60.0"},
      {0.1, "0.1"},
      {0.1 * 3, "0.30000000000000004"},
      {0.2 + 2 * 0.02, "0.24000000000000002"},
      {123456.0, "123456.0"},
      {2.5, "2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-1.5, "-1.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.25e22, "1.25e+22"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortestDouble(c.value), c.text) << c.text;
}

TEST(NumberText, SixDecimals) {
  EXPECT_EQ(sixDecimals(0.3), "0.300000");
  EXPECT_EQ(sixDecimals(1.2345678), "1.234568");
  EXPECT_EQ(sixDecimals(12.0), "12.000000");
}

// Blanks around the number and one sign are accepted; anything left over, as in "1 2" or "0x10",
// makes the whole text fail.
TEST(NumberText, ParseDouble) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1", 1.0},
      {"1.", 1.0},
      {".5", 0.5},
      {" 2.5 ", 2.5},
      {"+3", 3.0},
      {"-0.25", -0.25},
      {"1e3", 1000.0},
      {".", std::nullopt},
      {"", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"x", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDouble(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(*parseDouble("inf")));
}
