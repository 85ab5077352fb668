#pragma once
// A list of choices of an open dialog's model (korvel::comm::ChoiceList) shown in a combo box, as every
// open dialog shows its lists.
#include "comm/framework/core/OpenCommunication.h"
#include "platform/ui/controls.h"

namespace korvel::comm {

// Shows `list` in `combo`: its entries with their item values, and its selection.
inline void ShowChoices(CComboBox& combo, const ChoiceList& list) {
  combo.ResetContent();
  for (std::size_t i = 0; i < list.texts.size(); ++i) {
    const int index = combo.AddString(list.texts[i].c_str());
    combo.SetItemData(index, list.values[i]);
  }
  combo.SetCurSel(list.selected);
}

}  // namespace korvel::comm
