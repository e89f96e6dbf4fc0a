// The in-memory configuration tree: ordered entries, deep copies, merging.
#include <algorithm>

#include "corekit/errors.h"
#include "corekit/inifile.h"

namespace corekit {

// Keeps a configuration tree as a vector of entries, each key holding either a text or a
// sub-section owned through a unique_ptr. Lookups scan the vector in order, and set and setSection
// search for the key before they append, which keeps keys unique; merging and comparing rely on
// that. Sub-sections sit on the heap, so a reference to one survives growth of the vector, but not
// the replacement or removal of its key. Copies are deep, so two trees share no section.
IniSection::IniSection(const IniSection& other) { *this = other; }

IniSection& IniSection::operator=(const IniSection& other) {
  if (this == &other) return *this;
  // The copy is built aside and moved in last. A failed allocation leaves this section unchanged,
  // and `other` may be a sub-section of this one, which the final move destroys only after it was
  // copied.
  std::vector<Entry> copy;
  copy.reserve(other.entries_.size());
  for (const auto& [key, v] : other.entries_) {
    if (auto* s = std::get_if<std::unique_ptr<IniSection>>(&v))
      copy.emplace_back(key, std::make_unique<IniSection>(**s));
    else
      copy.emplace_back(key, std::get<std::string>(v));
  }
  entries_ = std::move(copy);
  return *this;
}

IniSection::Entry* IniSection::find(const std::string& key) {
  for (auto& e : entries_)
    if (e.first == key) return &e;
  return nullptr;
}

const IniSection::Entry* IniSection::find(const std::string& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e;
  return nullptr;
}

bool IniSection::has(const std::string& key) const { return find(key) != nullptr; }

bool IniSection::hasValue(const std::string& key) const {
  const Entry* e = find(key);
  return e && std::holds_alternative<std::string>(e->second);
}

bool IniSection::hasSection(const std::string& key) const { return section(key) != nullptr; }

std::optional<std::string> IniSection::value(const std::string& key) const {
  const Entry* e = find(key);
  if (!e) return std::nullopt;
  if (auto* v = std::get_if<std::string>(&e->second)) return *v;
  return std::nullopt;
}

const std::string& IniSection::at(const std::string& key) const {
  const Entry* e = find(key);
  if (e)
    if (auto* v = std::get_if<std::string>(&e->second)) return *v;
  throw LookupError("No value: " + key);
}

IniSection* IniSection::section(const std::string& key) {
  Entry* e = find(key);
  if (!e) return nullptr;
  auto* s = std::get_if<std::unique_ptr<IniSection>>(&e->second);
  return s ? s->get() : nullptr;
}

const IniSection* IniSection::section(const std::string& key) const {
  const Entry* e = find(key);
  if (!e) return nullptr;
  auto* s = std::get_if<std::unique_ptr<IniSection>>(&e->second);
  return s ? s->get() : nullptr;
}

void IniSection::set(const std::string& key, const std::string& value) {
  // Assigning over a sub-section destroys it, and pointers to it or anything inside it become
  // invalid.
  if (Entry* e = find(key))
    e->second = value;
  else
    entries_.emplace_back(key, value);
}

IniSection& IniSection::setSection(const std::string& key, const IniSection& s) {
  // Copied before the tree is touched, so `s` may be the very section that is being replaced.
  auto copy = std::make_unique<IniSection>(s);
  // Taken before the move empties the pointer; the section itself stays where it is on the heap.
  IniSection& result = *copy;
  if (Entry* e = find(key))
    e->second = std::move(copy);
  else
    entries_.emplace_back(key, std::move(copy));
  return result;
}

IniSection& IniSection::setdefault(const std::string& key) {
  if (IniSection* s = section(key)) return *s;
  return setSection(key, IniSection());
}

bool IniSection::remove(const std::string& key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void IniSection::update(const IniSection& other) {
  for (const auto& [key, v] : other.entries_) {
    if (auto* s = std::get_if<std::unique_ptr<IniSection>>(&v))
      setSection(key, **s);
    else
      set(key, std::get<std::string>(v));
  }
}

std::vector<std::string> IniSection::keys() const {
  std::vector<std::string> result;
  for (const auto& e : entries_) result.push_back(e.first);
  return result;
}

std::vector<std::pair<std::string, std::string>> IniSection::items() const {
  std::vector<std::pair<std::string, std::string>> result;
  for (const auto& [key, v] : entries_)
    if (auto* s = std::get_if<std::string>(&v)) result.emplace_back(key, *s);
  return result;
}

std::vector<std::pair<std::string, const IniSection*>> IniSection::sections() const {
  std::vector<std::pair<std::string, const IniSection*>> result;
  for (const auto& [key, v] : entries_)
    if (auto* s = std::get_if<std::unique_ptr<IniSection>>(&v)) result.emplace_back(key, s->get());
  return result;
}

// Merging {S: x=1, y=2} with {S: y=3} gives {S: x=1, y=3}, where update would leave only y=3. When
// one side holds a text and the other a section, the one from `other` wins. Existing keys keep
// their position.
void IniSection::merge(const IniSection& other) {
  for (const auto& [key, v] : other.entries_) {
    auto* theirs = std::get_if<std::unique_ptr<IniSection>>(&v);
    if (!theirs) {
      set(key, std::get<std::string>(v));
    } else if (IniSection* mine = section(key)) {
      mine->merge(**theirs);
    } else {
      setSection(key, **theirs);
    }
  }
}

bool IniSection::operator==(const IniSection& other) const {
  // With unique keys, equal counts and every key of this section found in `other` prove that
  // `other` has no further keys.
  if (entries_.size() != other.entries_.size()) return false;
  for (const auto& [key, v] : entries_) {
    const Entry* o = other.find(key);
    if (!o) return false;
    auto* mine = std::get_if<std::unique_ptr<IniSection>>(&v);
    auto* theirs = std::get_if<std::unique_ptr<IniSection>>(&o->second);
    // Both must be of the same kind before the contents are compared: the next test dereferences
    // theirs, or reads both as text, on the strength of this one.
    if (bool(mine) != bool(theirs)) return false;
    if (mine ? !(**mine == **theirs) : std::get<std::string>(v) != std::get<std::string>(o->second))
      return false;
  }
  return true;
}

}  // namespace corekit
