/*
 * Turns the text of a stat file into a policy, a real-time priority and a nice value, and works
 * out which priority and nice value to ask for under a resource limit. The parser cuts the text
 * into fields and gives nullopt if one it needs is missing, not a number or out of range.
 */
#include "platform/processscheduling.h"

#include <charconv>
#include <vector>

namespace platform {

namespace {

// Fields of /proc/PID/stat counted from 1; those after the command name (field 2) are
// blank-separated numbers and one state letter.
constexpr std::size_t kNiceField = 19, kRealtimePriorityField = 40, kPolicyField = 41;

std::optional<long> number(std::string_view text) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be a number: "12x" is refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ProcessScheduling::Policy policyOf(long policy) {
  using P = ProcessScheduling::Policy;
  switch (policy) {  // the values of SCHED_OTHER, SCHED_FIFO, ... on Linux
    case 0: return P::Normal;
    case 1: return P::Fifo;
    case 2: return P::RoundRobin;
    case 3: return P::Batch;
    case 5: return P::Idle;
    case 6: return P::Deadline;
    default: return P::Unknown;
  }
}

}  // namespace

std::optional<ProcessScheduling> parseProcessStat(std::string_view stat) {
  // The last ")" ends the command name, since the fields after it hold none.
  std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos || stat.find('(') > close) return std::nullopt;
  std::vector<std::string_view> fields;  // from field 3 on
  std::string_view rest = stat.substr(close + 1);
  // Stops after 39 fields, 3 to 41; later ones are not looked at.
  while (fields.size() < kPolicyField - 2) {
    std::size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(" \n");
    fields.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  // fields[0] is field 3, so nice, field 19, is fields[16].
  auto nice = number(fields[kNiceField - 3]);
  auto priority = number(fields[kRealtimePriorityField - 3]);
  auto policy = number(fields[kPolicyField - 3]);
  if (!nice || !priority || !policy || *nice < -20 || *nice > 19 || *priority < 0 || *priority > 99)
    return std::nullopt;
  return ProcessScheduling{policyOf(*policy), static_cast<int>(*priority), static_cast<int>(*nice)};
}

namespace {
constexpr int kRealtimePriority = 4;
constexpr int kRaisedNice = -10;
}  // namespace

int realtimePriorityAsked(std::optional<unsigned long> limit) {
  // A limit of 2 gives 2; 0 grants nothing, so the full 4 is asked for.
  if (limit && *limit >= 1 && *limit < kRealtimePriority) return static_cast<int>(*limit);
  return kRealtimePriority;
}

int raisedNiceAsked(std::optional<unsigned long> limit) {
  // A limit of 25 reaches down to -5, which is asked for instead of -10; 30 and above allow -10
  // itself.
  if (limit && *limit > 20 && *limit <= 40 && 20 - static_cast<int>(*limit) > kRaisedNice)
    return 20 - static_cast<int>(*limit);
  return kRaisedNice;
}

}  // namespace platform
