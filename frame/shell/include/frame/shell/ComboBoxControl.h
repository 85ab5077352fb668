#pragma once
// A drop-down list with a small icon in front of each item's text. The standard toolbar chooses the
// active controller with one: one icon for real, one for virtual controllers. The list is unsorted, so
// entry n belongs to item n.
#include <QIcon>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

// Where one item's parts go: the icon at the left (when there is one), the text after it, and the
// highlight behind the text, which never reaches beyond the item.
struct ComboItemLayout {
  bool hasIcon = false;
  CRect icon;
  CRect text;
  CRect highlight;
};
ComboItemLayout LayoutComboItem(const CRect& item, CSize textSize, CSize iconSize);

class CComboBoxControl : public CComboBox {
 public:
  CComboBoxControl();
  ~CComboBoxControl() override;

  // Creates the box and lets it draw its list items itself.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // A new, empty icon list (16 by 16).
  void ResetIcons();
  // Appends an icon; a null icon still takes its index.
  void AddIcon(const QIcon& icon);
  int GetIconCount() const { return static_cast<int>(m_Icons.size()); }
  // Adds the text and records its icon index; the item index, or CB_ERR when the box refused it.
  int AddItem(const std::u16string& text, int iconIndex);
  // Empties the box and the entries.
  void ResetContent();
  // The entry's text; empty for an index outside the list.
  std::u16string GetItemText(int index) const;
  // The entry's icon index; -1 for an index outside the list.
  int GetItemIcon(int index) const;
  // The first entry at or after `start` whose text equals `text` exactly (case-sensitive); -1 for none.
  int FindItem(int start, const std::u16string& text) const;
  // What the box shows while no entry is selected.
  void SetNoSelectionText(const std::u16string& text);
  std::u16string GetNoSelectionText() const;

  // Draws one item as the owner-draw request describes it.
  void DrawItem(LPDRAWITEMSTRUCT item);

 private:
  class Delegate;
  std::vector<QIcon> m_Icons;
  std::vector<std::pair<std::u16string, int>> m_Entries;
  Delegate* m_pDelegate = nullptr;
};
