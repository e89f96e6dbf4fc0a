#pragma once
// One combo box control of a dialog, read and set with synchronous messages.
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace ondix {

class ComboBox {
 public:
  // The combo box messages (Windows values).
  static constexpr unsigned CB_GetCount = 0x146;
  static constexpr unsigned CB_GetCurSel = 0x147;
  static constexpr unsigned CB_SetCurSel = 0x14E;

  ComboBox(platform::Desktop& desktop, platform::WindowHandle hwnd)
      : desktop_(desktop), hwnd(hwnd) {}

  int count() const;
  // The selected item's index, -1 when none.
  int index() const;
  void setIndex(int index);
  // The item's text; "" for an index that has no item.
  std::string itemText(int index) const;
  std::vector<std::string> items() const;
  // Selects the first item whose text equals `text` exactly (letter case counts), without
  // telling the dialog. Throws ValueError when no item has that text.
  void select(const std::string& text);

 private:
  platform::Desktop& desktop_;

 public:
  const platform::WindowHandle hwnd;
};

}  // namespace ondix
