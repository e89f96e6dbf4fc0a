/*
 * Compiles a regular expression into a small instruction program and searches texts with it,
 * ignoring letter case. The constructor decodes the expression, Parser turns it into a tree of
 * Nodes and files character classes in classes_, and Emitter flattens the tree into program_,
 * which ends in Match. search then walks the text once, keeping a list of the program positions
 * alive at the current character, so it never backtracks. Literals are folded while parsing and
 * text characters while searching; both sides must use casefold or they would not compare equal.
 */
#include "corekit/textpattern.h"

#include <algorithm>

#include "corekit/casefold.h"
#include "corekit/errors.h"
#include "platform/utf8.h"

namespace corekit {

namespace {

using Inst = TextPattern::Inst;
using Op = TextPattern::Inst::Op;
using CharClass = TextPattern::CharClass;
using Shorthand = TextPattern::CharClass::Shorthand;

// Ranges up to this size also match the folded forms of their characters ([A-Z] matches
// "h"); larger ones compare the character and its folded form only.
constexpr char32_t kFoldedRangeLimit = 0x1000;

std::u32string decode(std::string_view text) { return platform::decodeUtf8Lossless(text); }

// ASCII only, and \w, \W, \b and \B all rest on this test. In "café" the é is no word character,
// so \b holds between f and é.
bool isWordChar(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Wider than ASCII: \s also matches a no-break space (0xA0), the line separators and U+FEFF.
bool isSpace(char32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

// The characters "." refuses. ^ and $ do not look at them; they test the position in the text
// instead.
bool isLineEnd(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool shorthandMatches(Shorthand s, char32_t c) {
  switch (s) {
    case Shorthand::Digit: return c >= '0' && c <= '9';
    case Shorthand::NotDigit: return !(c >= '0' && c <= '9');
    case Shorthand::Word: return isWordChar(c);
    case Shorthand::NotWord: return !isWordChar(c);
    case Shorthand::Space: return isSpace(c);
    case Shorthand::NotSpace: return !isSpace(c);
  }
  return false;
}

// The syntax tree of an expression.
struct Node {
  enum class Kind {
    Empty,
    Char,
    Any,
    Class,
    Begin,
    End,
    WordBoundary,
    NotWordBoundary,
    Concat,
    Alt,
    Repeat
  };
  Kind kind = Kind::Empty;
  // Char: already folded by atom(), so search compares it with the folded text character directly.
  char32_t ch = 0;
  // Class: an index rather than a pointer, because the vector of classes moves its elements as it
  // grows.
  size_t cls = 0;
  int min = 0, max = 0;  // Repeat; max -1 for no upper bound
  // Concat and Alt keep their parts in order; Repeat has exactly one.
  std::vector<Node> kids;
};

Node makeNode(Node::Kind kind, char32_t ch = 0, size_t cls = 0) {
  Node node;
  node.kind = kind;
  node.ch = ch;
  node.cls = cls;
  return node;
}

// Recursive descent over the expression; the depth is bounded by kMaxNesting.
class Parser {
 public:
  // Keeps references, so all three arguments must outlive the Parser. The classes vector is filled
  // as a side effect of parsing.
  Parser(const std::u32string& src, std::vector<CharClass>& classes, const std::string& expr)
      : src_(src), classes_(classes), expr_(expr) {}

  // alternation() stops at a ")" it did not open, so anything left over here begins with a stray
  // one, as in "a)".
  Node parse() {
    Node node = alternation();
    if (pos_ < src_.size()) fail("unmatched )");
    return node;
  }

 private:
  const std::u32string& src_;
  std::vector<CharClass>& classes_;
  const std::string& expr_;
  size_t pos_ = 0;
  size_t depth_ = 0;

  // Being noreturn, it can end a switch case or a branch that would otherwise have to return a
  // value.
  [[noreturn]] void fail(const std::string& reason) const {
    throw ValueError("Invalid regular expression \"" + expr_ + "\": " + reason);
  }
  bool atEnd() const { return pos_ >= src_.size(); }
  // Does no bounds check; callers test atEnd() first.
  char32_t peek() const { return src_[pos_]; }

  Node alternation() {
    // The whole expression counts as the first level, so a limit of 50 leaves room for 49 nested
    // groups. The same limit bounds the recursion of Emitter::emit over the finished tree.
    if (++depth_ > TextPattern::kMaxNesting) fail("groups are nested too deeply");
    Node alt = makeNode(Node::Kind::Alt);
    // An alternative may be empty: "a|" gets an empty Concat as its second one, which emits
    // nothing and so matches at any position.
    alt.kids.push_back(sequence());
    while (!atEnd() && peek() == '|') {
      ++pos_;
      alt.kids.push_back(sequence());
    }
    --depth_;
    if (alt.kids.size() == 1) return std::move(alt.kids.front());
    return alt;
  }

  Node sequence() {
    Node seq = makeNode(Node::Kind::Concat);
    while (!atEnd() && peek() != '|' && peek() != ')') seq.kids.push_back(repetition());
    return seq;
  }

  // A "{" is a quantifier wherever it stands unescaped outside brackets; a literal one has to be
  // written "\{".
  static bool isQuantifier(char32_t c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

  Node repetition() {
    Node atom = this->atom();
    if (atEnd() || !isQuantifier(peek())) return atom;
    // Catches bare assertions such as "^*". A group always comes back as a Concat or an Alt, so
    // "(^)*" passes; the marks in search keep such an empty loop from running on.
    if (atom.kind == Node::Kind::Begin || atom.kind == Node::Kind::End ||
        atom.kind == Node::Kind::WordBoundary || atom.kind == Node::Kind::NotWordBoundary)
      fail("nothing to repeat");
    Node rep = makeNode(Node::Kind::Repeat);
    char32_t q = src_[pos_++];
    if (q == '*') {
      rep.min = 0, rep.max = -1;
    } else if (q == '+') {
      rep.min = 1, rep.max = -1;
    } else if (q == '?') {
      rep.min = 0, rep.max = 1;
    } else {
      counts(rep);
    }
    if (!atEnd() && peek() == '?') ++pos_;  // lazy: the same texts match
    // A second quantifier is refused: "a+?" is lazy, but "a+*" and "a{2}{3}" fail.
    if (!atEnd() && isQuantifier(peek())) fail("nothing to repeat");
    rep.kids.push_back(std::move(atom));
    return rep;
  }

  int number() {
    if (atEnd() || peek() < '0' || peek() > '9') fail("invalid repetition count");
    long value = 0;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
      value = value * 10 + (peek() - '0');
      // Tested after each digit, so value never passes 10009 however many digits follow, and
      // cannot overflow.
      if (value > TextPattern::kMaxCount)
        fail("repetition count over " + std::to_string(TextPattern::kMaxCount));
      ++pos_;
    }
    return static_cast<int>(value);
  }

  // After "{": "n}", "n,}" or "n,m}".
  void counts(Node& rep) {
    // "{3}" leaves both bounds at 3, "{2,}" sets max to -1 and "{2,5}" reads a second number.
    // "{,5}" fails, as the first number is required.
    rep.min = rep.max = number();
    if (!atEnd() && peek() == ',') {
      ++pos_;
      rep.max = !atEnd() && peek() == '}' ? -1 : number();
    }
    if (atEnd() || peek() != '}') fail("invalid repetition count");
    ++pos_;
    if (rep.max != -1 && rep.max < rep.min) fail("repetition counts out of order");
  }

  // Outside brackets a shorthand becomes a class of its own with a single entry, so search needs
  // no separate instruction for it.
  Node shorthandClass(Shorthand s) {
    CharClass cc;
    cc.shorthands.push_back(s);
    classes_.push_back(std::move(cc));
    return makeNode(Node::Kind::Class, 0, classes_.size() - 1);
  }

  static bool shorthandOf(char32_t c, Shorthand& s) {
    switch (c) {
      case 'd': s = Shorthand::Digit; return true;
      case 'D': s = Shorthand::NotDigit; return true;
      case 'w': s = Shorthand::Word; return true;
      case 'W': s = Shorthand::NotWord; return true;
      case 's': s = Shorthand::Space; return true;
      case 'S': s = Shorthand::NotSpace; return true;
      default: return false;
    }
  }

  // The character an escape stands for ("\t", "\.", ...), after the backslash.
  char32_t escapedChar(char32_t c) const {
    switch (c) {
      case 't': return '\t';
      case 'n': return '\n';
      case 'r': return '\r';
      case 'f': return '\f';
      case 'v': return '\v';
      default: break;
    }
    // Letters and digits without a meaning are errors rather than literals, so "\q" and "\0" fail,
    // while "\." gives the dot.
    if (c >= '1' && c <= '9') fail("back-references are not supported");
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      std::string text = "\\";
      platform::appendUtf8(c, text);
      fail("unknown escape " + text);
    }
    return c;
  }

  // Needs at least one character left, which sequence() makes sure of; it also keeps "|" and ")"
  // from arriving here. An unescaped "]" or "}" is an ordinary character.
  Node atom() {
    char32_t c = src_[pos_++];
    switch (c) {
      case '(': {
        if (!atEnd() && peek() == '?') {
          if (pos_ + 1 < src_.size() && src_[pos_ + 1] == ':')
            pos_ += 2;
          else
            fail("only (?: groups are supported");
        }
        // Both kinds of group parse alike, since no captured text is kept. The call returns at the
        // ")" of this group or at the end of the expression, and the latter is an error.
        Node inner = alternation();
        if (atEnd() || peek() != ')') fail("a group is not closed");
        ++pos_;
        return inner;
      }
      case '[': return bracket();
      case '.': return makeNode(Node::Kind::Any);
      case '^': return makeNode(Node::Kind::Begin);
      case '$': return makeNode(Node::Kind::End);
      case '*':
      case '+':
      case '?':
      case '{': fail("nothing to repeat");
      case '\\': {
        if (atEnd()) fail("a backslash ends the expression");
        char32_t e = src_[pos_++];
        Shorthand s;
        if (shorthandOf(e, s)) return shorthandClass(s);
        if (e == 'b') return makeNode(Node::Kind::WordBoundary);
        if (e == 'B') return makeNode(Node::Kind::NotWordBoundary);
        return makeNode(Node::Kind::Char, casefold(escapedChar(e)));
      }
      default: return makeNode(Node::Kind::Char, casefold(c));
    }
  }

  // One character of a bracket expression, or false with `s` set for a shorthand.
  bool classChar(char32_t& out, Shorthand& s) {
    char32_t c = src_[pos_++];
    if (c != '\\') {
      out = c;
      return true;
    }
    if (atEnd()) fail("a bracket expression is not closed");
    char32_t e = src_[pos_++];
    if (shorthandOf(e, s)) return false;
    // Inside brackets \b is a backspace, not a word boundary, and \B is an unknown escape.
    out = e == 'b' ? U'\b' : e == '-' ? U'-' : escapedChar(e);
    return true;
  }

  // After "[": the items up to the closing "]".
  Node bracket() {
    CharClass cc;
    if (!atEnd() && peek() == '^') {
      cc.negated = true;
      ++pos_;
    }
    for (;;) {
      if (atEnd()) fail("a bracket expression is not closed");
      // A "]" right after the opening closes the class: "[]" matches no character and "[^]"
      // matches every one.
      if (peek() == ']') break;
      char32_t lo;
      Shorthand s;
      if (!classChar(lo, s)) {
        cc.shorthands.push_back(s);
        continue;
      }
      char32_t hi = lo;
      // A "-" makes a range only with something other than "]" after it, so "[a-]" holds a and a
      // hyphen. After a shorthand it is read as an item itself: "[\d-]" takes digits and hyphens.
      if (pos_ + 1 < src_.size() && peek() == '-' && src_[pos_ + 1] != ']') {
        ++pos_;
        if (!classChar(hi, s)) fail("a range ends in a class such as \\d");
        if (hi < lo) fail("range out of order");
      }
      cc.ranges.emplace_back(lo, hi);
      // hi is not below lo here, so the unsigned difference cannot wrap. The loop leaves on
      // equality, after hi itself has been folded.
      if (hi - lo < kFoldedRangeLimit)
        for (char32_t x = lo;; ++x) {
          cc.folded.push_back(casefold(x));
          if (x == hi) break;
        }
    }
    ++pos_;
    // matches() uses a binary search, which needs the order. Duplicates are common: "[A-Za-z]"
    // folds 52 characters to 26.
    std::sort(cc.folded.begin(), cc.folded.end());
    cc.folded.erase(std::unique(cc.folded.begin(), cc.folded.end()), cc.folded.end());
    classes_.push_back(std::move(cc));
    return makeNode(Node::Kind::Class, 0, classes_.size() - 1);
  }
};

// Turns the tree into a program of at most kMaxProgram instructions.
class Emitter {
 public:
  Emitter(std::vector<Inst>& program, const std::string& expr) : program_(program), expr_(expr) {}

  void emit(const Node& node) {
    switch (node.kind) {
      case Node::Kind::Empty: return;
      case Node::Kind::Char: push({Op::Char, node.ch}); return;
      case Node::Kind::Any: push({Op::Any}); return;
      case Node::Kind::Class: push({Op::Class, 0, node.cls}); return;
      case Node::Kind::Begin: push({Op::Begin}); return;
      case Node::Kind::End: push({Op::End}); return;
      case Node::Kind::WordBoundary: push({Op::WordBoundary}); return;
      case Node::Kind::NotWordBoundary: push({Op::NotWordBoundary}); return;
      case Node::Kind::Concat:
        for (const Node& kid : node.kids) emit(kid);
        return;
      case Node::Kind::Alt: {
        std::vector<size_t> jumps;
        // Each alternative but the last sits behind a Split and ends in a Jump past the rest.
        // "a|b" becomes 0 Split 1,3; 1 Char a; 2 Jump 4; 3 Char b. Targets ahead are filled in
        // once known, through indices, as push may move the program's storage.
        for (size_t i = 0; i + 1 < node.kids.size(); ++i) {
          size_t split = push({Op::Split});
          program_[split].x = split + 1;
          emit(node.kids[i]);
          jumps.push_back(push({Op::Jump}));
          program_[split].y = program_.size();
        }
        emit(node.kids.back());
        for (size_t j : jumps) program_[j].x = program_.size();
        return;
      }
      case Node::Kind::Repeat: {
        const Node& kid = node.kids.front();
        // The required copies are written out one after another; "{0}" writes none.
        for (int i = 0; i < node.min; ++i) emit(kid);
        if (node.max == -1) {
          // An open end adds a loop: "a+" becomes 0 Char a; 1 Split 2,4; 2 Char a; 3 Jump 1.
          size_t split = push({Op::Split});
          program_[split].x = split + 1;
          emit(kid);
          push({Op::Jump, 0, split});
          program_[split].y = program_.size();
          return;
        }
        std::vector<size_t> splits;
        // Optional copies are each guarded by a Split that leaves to the common end: "a{2,4}"
        // becomes a, a, Split 3,6, a, Split 5,6, a.
        for (int i = node.min; i < node.max; ++i) {
          size_t split = push({Op::Split});
          program_[split].x = split + 1;
          splits.push_back(split);
          emit(kid);
        }
        for (size_t s : splits) program_[s].y = program_.size();
        return;
      }
    }
  }

  // Checks before adding, so the limit includes the closing Match: "(a{1000}){5}" fills all 5000
  // places and then fails on it.
  size_t push(Inst inst) {
    if (program_.size() >= TextPattern::kMaxProgram)
      throw ValueError("Invalid regular expression \"" + expr_ +
                       "\": too large once repetitions "
                       "are counted out");
    program_.push_back(inst);
    return program_.size() - 1;
  }

 private:
  std::vector<Inst>& program_;
  const std::string& expr_;
};

}  // namespace

bool TextPattern::CharClass::matches(char32_t c) const {
  // Small ranges are looked up by folded form, others by the character and its folded form;
  // shorthands see the character as written. Negation is applied last, over all items together.
  char32_t f = casefold(c);
  bool hit = std::binary_search(folded.begin(), folded.end(), f);
  for (size_t i = 0; !hit && i < ranges.size(); ++i)
    hit = (c >= ranges[i].first && c <= ranges[i].second) ||
          (f >= ranges[i].first && f <= ranges[i].second);
  for (size_t i = 0; !hit && i < shorthands.size(); ++i) hit = shorthandMatches(shorthands[i], c);
  return hit != negated;
}

TextPattern::TextPattern(std::string_view expression) {
  std::u32string src = decode(expression);
  std::string expr(expression);
  // Checked before parsing and counted in decoded characters, not bytes.
  if (src.size() > kMaxLength) {
    std::u32string head = src.substr(0, 20);
    std::string named;
    for (char32_t c : head) platform::appendUtf8(c, named);
    throw ValueError("Invalid regular expression \"" + named + "...\": longer than " +
                     std::to_string(kMaxLength) + " characters");
  }
  Node tree = Parser(src, classes_, expr).parse();
  Emitter emitter(program_, expr);
  emitter.emit(tree);
  // Match comes last, so pc + 1 exists for every other instruction and even an empty expression
  // has an instruction 0.
  emitter.push({Inst::Op::Match});
}

bool TextPattern::search(std::string_view textBytes) const {
  const std::u32string text = decode(textBytes);
  const size_t n = text.size();
  // mark[pc] == pos + 1 once pc is in the list of position pos.
  std::vector<size_t> mark(program_.size(), 0);
  std::vector<size_t> current, next, stack;

  // Adds the instruction and everything reachable from it without consuming a character
  // to the list of position pos; true when that reaches the end of the program.
  auto add = [&](std::vector<size_t>& list, size_t start, size_t pos) {
    stack.assign(1, start);
    while (!stack.empty()) {
      size_t pc = stack.back();
      stack.pop_back();
      // Stops loops that consume nothing, as in "(a*)*", and keeps a list free of duplicates.
      if (mark[pc] == pos + 1) continue;
      mark[pc] = pos + 1;
      const Inst& inst = program_[pc];
      // Beyond either end of the text counts as no word character, so \b holds at the start of
      // "ab".
      bool before = pos > 0 && isWordChar(text[pos - 1]);
      bool after = pos < n && isWordChar(text[pos]);
      switch (inst.op) {
        case Op::Match: return true;
        case Op::Jump: stack.push_back(inst.x); break;
        case Op::Split:
          stack.push_back(inst.y);
          stack.push_back(inst.x);
          break;
        case Op::Begin:
          if (pos == 0) stack.push_back(pc + 1);
          break;
        case Op::End:
          if (pos == n) stack.push_back(pc + 1);
          break;
        case Op::WordBoundary:
          if (before != after) stack.push_back(pc + 1);
          break;
        case Op::NotWordBoundary:
          if (before == after) stack.push_back(pc + 1);
          break;
        default: list.push_back(pc);
      }
    }
    return false;
  };

  for (size_t pos = 0;; ++pos) {
    // Adds a fresh start to the threads carried over from the last character; the marks merge the
    // two.
    if (add(current, 0, pos)) return true;  // a match may start anywhere
    // Tested after add, so that "$" and empty matches still get their chance at the end of the
    // text.
    if (pos == n) return false;
    const char32_t c = text[pos];
    const char32_t folded = casefold(c);
    next.clear();
    for (size_t pc : current) {
      const Inst& inst = program_[pc];
      // Only instructions that consume a character are in the list. A class gets c unfolded,
      // because its shorthands need the original.
      bool step = inst.op == Op::Char    ? inst.ch == folded
                  : inst.op == Op::Any   ? !isLineEnd(c)
                  : inst.op == Op::Class ? classes_[inst.x].matches(c)
                                         : false;
      if (step && add(next, pc + 1, pos + 1)) return true;
    }
    std::swap(current, next);
  }
}

}  // namespace corekit
