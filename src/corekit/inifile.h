#pragma once
// Configuration trees and their INI text. The format:
//   [Section]            a top-level section
//   [[Subsection]]       a sub-section of the last top-level section
//   key = value          an entry of the last section or sub-section
//   # or ; at the start  a comment line (comments are not kept by a write)
// Keys, values and names are bare or in double quotes. A bare value is the rest of the
// line without its surrounding blanks, backslashes and all. A quoted text may hold the
// escapes \" \\ \n \r \t and \xHH; a backslash that starts none of them stands for itself,
// so "C:\Program Files" reads as written. The writer quotes a text only when its bare form
// would not read back as itself, so every stored text survives a write and a read.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corekit {

// A section: ordered entries, each a text value or a sub-section. Keys compare letter for letter.
class IniSection {
 public:
  IniSection() = default;
  IniSection(const IniSection& other);  // deep copy
  IniSection& operator=(const IniSection& other);
  IniSection(IniSection&&) = default;
  IniSection& operator=(IniSection&&) = default;

  bool has(const std::string& key) const;
  bool hasValue(const std::string& key) const;
  bool hasSection(const std::string& key) const;
  // The value under key; nullopt when absent or when the key holds a sub-section.
  std::optional<std::string> value(const std::string& key) const;
  // The value under key; throws LookupError when absent or a sub-section.
  const std::string& at(const std::string& key) const;
  // The sub-section under key, or nullptr.
  IniSection* section(const std::string& key);
  const IniSection* section(const std::string& key) const;
  // Sets a value, replacing whatever the key held; keeps the key's position when present.
  void set(const std::string& key, const std::string& value);
  // Sets a sub-section (a copy of `s`), replacing whatever the key held.
  IniSection& setSection(const std::string& key, const IniSection& s);
  // The sub-section under key, added empty when missing (a value under key is replaced).
  IniSection& setdefault(const std::string& key);
  // Removes the key; false when it was absent.
  bool remove(const std::string& key);
  // Sets every value and sub-section of `other` into this section (copies, no merging).
  void update(const IniSection& other);
  // All keys in order, values and sub-sections alike.
  std::vector<std::string> keys() const;
  // The text values in order, with their keys.
  std::vector<std::pair<std::string, std::string>> items() const;
  // The sub-sections in order, with their keys; the pointers live until this section changes.
  std::vector<std::pair<std::string, const IniSection*>> sections() const;
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }

  // Merges `other` into this: sections present on both sides merge by the same rule,
  // everything else from `other` replaces or adds.
  void merge(const IniSection& other);

  // Same keys holding equal values and equal sub-sections; the order of keys aside.
  bool operator==(const IniSection& other) const;

 private:
  using Entry = std::pair<std::string, std::variant<std::string, std::unique_ptr<IniSection>>>;
  std::vector<Entry> entries_;
  Entry* find(const std::string& key);
  const Entry* find(const std::string& key) const;
};

// Parses INI text (a UTF-8 byte-order mark is skipped). The root holds the top-level
// sections; throws SyntaxError "<sourceName>, line N: <reason>" on bad input.
IniSection parseIni(const std::string& text, const std::string& sourceName);
// The INI text of a tree whose root holds only sections, nested two levels at most;
// throws ValueError for any other tree. Values come before sub-sections in each section.
std::string writeIni(const IniSection& root);

// Reads and parses a file; throws IOError "<path>: <reason>" when unreadable, SyntaxError
// when malformed.
IniSection readIniFile(const std::string& path);
// Writes the tree atomically into the file that `path` names (through symbolic links): a
// temporary file in that file's folder, given its permissions and owner, then renamed over
// it (platform::replaceFileContent). A read-only file is refused. On failure the file is
// left as it was and IOError "<file>: <reason>" is thrown.
void writeIniFile(const std::string& path, const IniSection& root);

}  // namespace corekit
