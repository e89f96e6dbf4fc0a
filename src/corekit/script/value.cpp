/*
 * Converts a value to its printed text, its truth or its kind name. The first two visit the
 * variant with one overload for each alternative, while the kind name goes by the alternative's
 * position, so reordering Value means changing typeName() too.
 */
#include "corekit/script/value.h"

#include <charconv>
#include <cmath>

namespace corekit::script {

namespace {

std::string decimalText(double d) {
  // Must come before the ".0" rule below, which would otherwise give "nan.0" and "inf.0".
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a precision this writes the shortest text that reads back as the same double, which
  // fits easily in 64 bytes. It adds no terminating zero, so the string ends at res.ptr.
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, res.ptr);
  // A decimal always shows that it is one: 2.0, not 2.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string toText(const Value& v) {
  struct {
    std::string operator()(const None&) const { return "None"; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return decimalText(d); }
    std::string operator()(const std::string& s) const { return s; }
  } visitor;
  return std::visit(visitor, v);
}

bool truthy(const Value& v) {
  struct {
    bool operator()(const None&) const { return false; }
    bool operator()(bool b) const { return b; }
    bool operator()(std::int64_t i) const { return i != 0; }
    // Negative zero counts as false, and NaN as true because it compares unequal to zero.
    bool operator()(double d) const { return d != 0.0; }
    bool operator()(const std::string& s) const { return !s.empty(); }
  } visitor;
  return std::visit(visitor, v);
}

std::string typeName(const Value& v) {
  switch (v.index()) {
    case 0: return "None";
    case 1: return "truth value";
    case 2:
    case 3: return "number";
    default: return "text";
  }
}

}  // namespace corekit::script
