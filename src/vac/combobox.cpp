/*
 * Reads and sets a combo box through window messages, each call asking the control afresh, so
 * nothing is cached between calls.
 */
#include "vac/combobox.h"

#include "corekit/errors.h"

namespace ondix {

int ComboBox::count() const {
  return static_cast<int>(desktop_.sendMessage(hwnd, CB_GetCount, 0, 0));
}

int ComboBox::index() const {
  return static_cast<int>(desktop_.sendMessage(hwnd, CB_GetCurSel, 0, 0));
}

void ComboBox::setIndex(int index) {
  // An index of -1 becomes all one bits in the cast, which Windows takes as a request to clear the
  // selection.
  desktop_.sendMessage(hwnd, CB_SetCurSel, static_cast<std::uintptr_t>(index), 0);
}

std::string ComboBox::itemText(int index) const { return desktop_.comboItemText(hwnd, index); }

std::vector<std::string> ComboBox::items() const {
  std::vector<std::string> texts;
  for (int i = 0, n = count(); i < n; ++i) texts.push_back(itemText(i));
  return texts;
}

// When no item matches, it throws before any message that sets, so the selection stays as it was.
void ComboBox::select(const std::string& text) {
  for (int i = 0, n = count(); i < n; ++i) {
    if (itemText(i) == text) {
      setIndex(i);
      return;
    }
  }
  throw corekit::ValueError("No device named " + text + " in the repeater's list");
}

}  // namespace ondix
