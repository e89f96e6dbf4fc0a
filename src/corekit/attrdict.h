#pragma once
// A map from text keys to texts whose keys are held case-folded (Unicode simple case
// folding; ASCII letters in lower case): getting and setting fold the key, membership and removal
// take it unchanged, reading a field gives nullopt when absent. Entries keep the order in which
// they were first set.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corekit {

class AttrDict {
 public:
  using Entry = std::pair<std::string, std::string>;

  // The value under the folded key; throws LookupError when absent.
  const std::string& get(const std::string& key) const;
  // Sets the value under the folded key.
  void set(const std::string& key, const std::string& value);
  // The value under the folded field name, or nullopt when absent.
  std::optional<std::string> field(const std::string& name) const;
  // Whether `key`, as given, is stored.
  bool contains(const std::string& key) const;
  // Removes `key`, as given; false when it was not stored.
  bool remove(const std::string& key);

  std::vector<std::string> keys() const;
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  bool operator==(const AttrDict&) const = default;

 private:
  std::vector<Entry> entries_;
  const std::string* find(const std::string& storedKey) const;
};

}  // namespace corekit
