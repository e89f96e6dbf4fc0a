// The escape command's expression language: values, precedence, variables, failures.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corekit/errors.h"
#include "corekit/script/interpreter.h"
#include "corekit/script/lexer.h"
#include "corekit/script/operators.h"

namespace {

using corekit::ErrorKind;
using corekit::script::Interpreter;
using corekit::script::toText;
using corekit::script::Value;

// Results are compared as printed text, which also pins the kind of number: 6 / 3 must print
// "2.0", while 2+4 must print "6".
struct Case {
  const char* line;
  const char* text;  // the printed text form of the result
};

// Each test gets its own interpreter, so variables set in one test are not there in the next.
// Inside one test every run() shares it, which the assignment tests rely on.
class ScriptTest : public ::testing::Test {
 protected:
  // The lookup knows two names and answers nullopt for others. The same two settings serve the
  // success cases (name and setting('flag')) and the failure cases, where assigning to name is
  // refused because it is a setting.
  ScriptTest() {
    interp.setSettings([](const std::string& name) -> std::optional<Value> {
      if (name == "name") return std::string("Ondix");
      if (name == "flag") return true;
      return std::nullopt;
    });
  }
  std::string run(const std::string& line) { return toText(interp.run(line)); }
  Interpreter interp;
};

TEST_F(ScriptTest, ExpressionsGiveTheirTextForm) {
  // The remainder takes the sign of the divisor: -7 % 3 is 2 because -7 = 3 * -3 + 2, and 7 % -3
  // is -2. "/" gives a fractional number even when it divides evenly. "and" and "or" give the
  // operand that decided, not a truth value, and leave the rest unevaluated, so 0 and 1/0 gives 0
  // with no failure. A whole and a fractional number can be equal, but True and 1 are not.
  const Case cases[] = {
      {"2+4", "6"},
      {"2 + 4 * 10", "42"},
      {"(2 + 4) * 10", "60"},
      {"10 - 2 - 3", "5"},
      {"7 / 2", "3.5"},
      {"6 / 3", "2.0"},
      {"7 % 3", "1"},
      {"-7 % 3", "2"},
      {"7 % -3", "-2"},
      {"7.5 % 2", "1.5"},
      {"-(3 - 5)", "2"},
      {"+4", "4"},
      {"--4", "4"},
      {"1.5 + 1", "2.5"},
      {"0.1 + 0.2", "0.30000000000000004"},
      {".5 * 2", "1.0"},
      {"'ab' + \"cd\"", "abcd"},
      {"'it\\'s'", "it's"},
      {"\"a\\\\b\"", "a\\b"},
      {"'tab\\there'", "tab\there"},
      {"''", ""},
      {"1 < 2", "True"},
      {"2 <= 2", "True"},
      {"3 > 4", "False"},
      {"1 == 1.0", "True"},
      {"1 != 1", "False"},
      {"'abc' < 'abd'", "True"},
      {"1 == '1'", "False"},
      {"None == None", "True"},
      {"True == 1", "False"},
      {"not 0", "True"},
      {"not 1 == 1", "False"},
      {"1 and 2", "2"},
      {"0 and 1/0", "0"},
      {"1 or 1/0", "1"},
      {"'' or 'fallback'", "fallback"},
      {"1 < 2 and 3 > 2", "True"},
      {"None", "None"},
      {"str(3) + 'x'", "3x"},
      {"len('abcd')", "4"},
      {"name", "Ondix"},
      {"setting('flag')", "True"},
      {"9223372036854775807", "9223372036854775807"},
      {"", "None"},
      {"   ", "None"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.text) << "line: " << c.line;
}

// The lines run in order on one interpreter. x = x + 1 reads the old 3 before it stores 4, and an
// assignment itself gives None, so the value has to be read back by a line of its own.
TEST_F(ScriptTest, AssignmentKeepsTheVariableAndGivesNone) {
  EXPECT_EQ(run("x = 3"), "None");
  EXPECT_EQ(run("x * 2"), "6");
  EXPECT_EQ(run("x = x + 1"), "None");
  EXPECT_EQ(run("x"), "4");
  EXPECT_EQ(run("s = 'a' + 'b'"), "None");
  EXPECT_EQ(run("s == 'ab'"), "True");
  EXPECT_EQ(run("x == 4"), "True");  // "==" is a comparison, not an assignment
}

// The right side has to be evaluated completely before the variable is touched; otherwise the
// failed division would lose the 1 that x held.
TEST_F(ScriptTest, FailedAssignmentLeavesTheVariableAlone) {
  run("x = 1");
  EXPECT_THROW(run("x = 1 / 0"), corekit::ValueError);
  EXPECT_EQ(run("x"), "1");
}

TEST_F(ScriptTest, FunctionsGivenByTheOwnerAreCallable) {
  // The function receives its arguments already evaluated: twice(1 + 2) sees one 3, gives 6, and
  // the call then takes part in the sum as an ordinary operand. at(0) throws if no argument was
  // given.
  interp.defineFunction("twice", [](const std::vector<Value>& args) -> Value {
    return std::get<std::int64_t>(args.at(0)) * 2;
  });
  EXPECT_EQ(run("twice(21)"), "42");
  EXPECT_EQ(run("twice(1 + 2) + 1"), "7");
}

// The kind is compared exactly but the text only as a substring, so the wording around it may
// change without breaking a case.
struct FailureCase {
  const char* line;
  ErrorKind kind;
  const char* text;  // part of the failure's text
};

TEST_F(ScriptTest, FailuresHaveKindAndClearText) {
  // Columns count from 1 and include blanks: in "1 + 2)" the bracket is the sixth character. A
  // line that cannot be parsed is a Syntax failure, a wrong value or operand kind is InvalidValue,
  // and an unknown name is Lookup.
  const FailureCase cases[] = {
      {"2 +", ErrorKind::Syntax, "unexpected end of the line"},
      {"(1 + 2", ErrorKind::Syntax, "unexpected end of the line"},
      {"1 + 2)", ErrorKind::Syntax, "unexpected \")\" at column 6"},
      {"2 $ 3", ErrorKind::Syntax, "unexpected character \"$\" at column 3"},
      {"'open", ErrorKind::Syntax, "unterminated text starting at column 1"},
      {"1 < 2 < 3", ErrorKind::Syntax, "comparisons cannot be chained"},
      {"True = 1", ErrorKind::Syntax, "cannot assign to True"},
      {"x = ", ErrorKind::Syntax, "unexpected end of the line"},
      {"3 = x", ErrorKind::Syntax, "unexpected \"=\""},
      {"and", ErrorKind::Syntax, "unexpected \"and\""},
      {"f(1,", ErrorKind::Syntax, "unexpected end of the line"},
      {"1 / 0", ErrorKind::InvalidValue, "division by zero"},
      {"1 % 0", ErrorKind::InvalidValue, "division by zero"},
      {"1.0 / 0", ErrorKind::InvalidValue, "division by zero"},
      {"'a' + 1", ErrorKind::InvalidValue, "unsupported operand kinds for +: text and number"},
      {"'a' * 2", ErrorKind::InvalidValue, "unsupported operand kinds for *"},
      {"-'a'", ErrorKind::InvalidValue, "unary -"},
      {"1 < 'a'", ErrorKind::InvalidValue, "cannot order number and text"},
      {"9223372036854775807 + 1", ErrorKind::InvalidValue, "whole number too large"},
      {"99999999999999999999", ErrorKind::InvalidValue, "number too large"},
      {"name = 'x'", ErrorKind::InvalidValue, "is a setting and cannot be assigned"},
      {"len(1)", ErrorKind::InvalidValue, "len() takes texts"},
      {"len('a', 'b')", ErrorKind::InvalidValue, "len() takes 1 arguments, 2 given"},
      {"len", ErrorKind::InvalidValue, "is a function"},
      {"nosuch", ErrorKind::Lookup, "name \"nosuch\" is not defined"},
      {"nosuch(1)", ErrorKind::Lookup, "no function named \"nosuch\""},
      {"setting('nosuch')", ErrorKind::Lookup, "no setting named \"nosuch\""},
  };
  // ADD_FAILURE records the failure and goes on, so one bad case does not hide the ones after it.
  for (const auto& c : cases) {
    try {
      run(c.line);
      ADD_FAILURE() << "no failure for: " << c.line;
    } catch (const corekit::Error& e) {
      EXPECT_EQ(e.kind(), c.kind) << "line: " << c.line << " gave " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos)
          << "line: " << c.line << " gave " << e.what();
    }
  }
}

std::string repeated(const std::string& piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// Nesting within the limit works; past it, one syntax failure, however deep the input.
TEST_F(ScriptTest, NestingIsBounded) {
  // Brackets, signs, "not" and calls all use up the same limit. "-(" takes two levels, hence limit
  // / 2 pairs. An even number of minus signs cancels out and leaves 7, whereas the odd number of
  // "not" words, limit - 1, turns 0 into True.
  const size_t limit = corekit::script::kMaxNesting;
  EXPECT_EQ(run(repeated("(", limit) + "7" + repeated(")", limit)), "7");
  EXPECT_EQ(run(repeated("-", limit) + "7"), "7");
  EXPECT_EQ(run(repeated("not ", limit - 1) + "0"), "True");
  EXPECT_EQ(run(repeated("str(", limit) + "7" + repeated(")", limit)), "7");
  EXPECT_EQ(run(repeated("-(", limit / 2) + "7" + repeated(")", limit / 2)), "7");
  // The first depth is one level past the limit, the exact boundary. The large ones would need
  // very deep recursion if the parser went on down before it refused.
  for (size_t depth : {limit + 1, size_t(2000), size_t(20000)}) {
    const std::string lines[] = {
        repeated("(", depth) + "1" + repeated(")", depth),
        repeated("(", depth),  // unclosed as well: the depth is what is told
        repeated("-", depth) + "1",
        repeated("+", depth) + "1",
        repeated("not ", depth) + "1",
        repeated("-(", depth) + "1" + repeated(")", depth),
        repeated("len(", depth) + "'a'" + repeated(")", depth),
        "x = " + repeated("(", depth) + "1" + repeated(")", depth),
    };
    for (const auto& line : lines) {
      try {
        run(line);
        ADD_FAILURE() << "no failure at depth " << depth << ": " << line.substr(0, 30);
      } catch (const corekit::SyntaxError& e) {
        // The 100 is spelled out here while the depths come from kMaxNesting, so a new limit needs
        // this text looked at too.
        EXPECT_NE(std::string(e.what()).find("nested too deeply (more than 100 levels)"),
                  std::string::npos)
            << e.what();
      }
    }
  }
}

// Long chains of one operator are no nesting: they work, left to right.
TEST_F(ScriptTest, LongOperatorChainsWork) {
  // A chain of n operators has 2n + 1 = 40001 tokens, below the token limit, so only nesting could
  // make these lines fail.
  const size_t n = 20000;
  EXPECT_EQ(run("0" + repeated(" + 1", n)), std::to_string(n));
  EXPECT_EQ(run("0" + repeated(" - 1", n)), "-" + std::to_string(n));
  EXPECT_EQ(run("1" + repeated(" * 1", n)), "1");
  // Left to right this is 99, 109, 108; grouped from the right it would be 100 - (1 + (10 - 1)) =
  // 90.
  EXPECT_EQ(run("100 - 1 + 10 - 1"), "108");
  EXPECT_EQ(run("7 % 4 * 3 / 2"), "4.5");
  EXPECT_EQ(run("1" + repeated(" and 1", n) + " and 'last'"), "last");
  EXPECT_EQ(run("0" + repeated(" or 0", n) + " or 'first'"), "first");
  EXPECT_EQ(run("1 and 0 and 1/0"), "0");  // stops at the first false operand
  EXPECT_EQ(run("0 or 2 or 1/0"), "2");
  EXPECT_EQ(run("len(''" + repeated(" + 'ab'", n) + ")"), std::to_string(2 * n));
  EXPECT_EQ(run("'a' + 'b' == 'ab' and 1 + 1 == 2"), "True");
}

// The work of one line is bounded: its count of tokens and the length of the texts it joins.
TEST_F(ScriptTest, LongLinesAndTextsAreRefused) {
  const size_t tokens = corekit::script::kMaxTokens;
  try {
    // One number and then two tokens for each "+1" make 2 * tokens + 1, well past the limit.
    run("1" + repeated("+1", tokens));
    ADD_FAILURE() << "a line of more than " << tokens << " tokens ran";
  } catch (const corekit::SyntaxError& e) {
    EXPECT_STREQ(e.what(), "expression too long (more than 100000 tokens)");
  }
  // This line breaks both the token limit and the nesting limit. Either one gives a SyntaxError,
  // so only the type is checked.
  EXPECT_THROW(run(repeated("(", 2 * tokens) + "1" + repeated(")", 2 * tokens)),
               corekit::SyntaxError);
  EXPECT_EQ(run("len('" + std::string(1 << 20, 'x') + "')"), "1048576");
  run("t = '" + std::string(1 << 20, 'x') + "'");
  // Four doublings of 1 MiB give 16 * 1048576 = 16777216 bytes, exactly the limit, which must
  // still be allowed.
  for (int i = 0; i < 4; ++i) run("t = t + t");  // 16 MiB: the longest text
  EXPECT_EQ(run("len(t)"), std::to_string(corekit::script::kMaxTextLength));
  for (const char* line : {"t + 'x'", "t = t + t", "'x' + t", "len('' + t + t)"}) {
    try {
      run(line);
      ADD_FAILURE() << "ran: " << line;
    } catch (const corekit::ValueError& e) {
      EXPECT_STREQ(e.what(), "text too long (more than 16777216 bytes)") << line;
    }
  }
  // The refused t = t + t must not have changed t.
  EXPECT_EQ(run("len(t)"), std::to_string(corekit::script::kMaxTextLength));
}

}  // namespace
