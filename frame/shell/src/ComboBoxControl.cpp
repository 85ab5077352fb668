#include "frame/shell/ComboBoxControl.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kMargin = 3;
constexpr int kIconSize = 16;

COLORREF ToColorRef(const QColor& color) {
  return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
}

}  // namespace

ComboItemLayout LayoutComboItem(const CRect& item, CSize textSize, CSize iconSize) {
  ComboItemLayout layout;
  layout.text = CRect(item.left + kMargin, item.top, item.right - kMargin, item.bottom);
  if (iconSize.cx > 0 && iconSize.cy > 0) {
    layout.hasIcon = true;
    const int top = item.top + (item.Height() - iconSize.cy) / 2;
    layout.icon = CRect(layout.text.left, top, layout.text.left + iconSize.cx, top + iconSize.cy);
    layout.text.left = layout.icon.right + kMargin;
  }
  layout.highlight = CRect(layout.text.left, item.top,
                           std::min<int>(layout.text.left + textSize.cx + 2 * kMargin, item.right), item.bottom);
  layout.text.DeflateRect(kMargin, 1);
  return layout;
}

// Hands the painting of the list's items to the control.
class CComboBoxControl::Delegate : public QStyledItemDelegate {
 public:
  Delegate(CComboBoxControl& owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    DRAWITEMSTRUCT item{};
    item.itemID = static_cast<UINT>(index.row());
    item.itemState = ((option.state & QStyle::State_Selected) ? ODS_SELECTED : 0) |
                     ((option.state & QStyle::State_HasFocus) ? ODS_FOCUS : 0);
    item.rcItem = CRect(option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1);
    CDC dc;
    dc.AttachPainter(painter);
    item.hDC = dc.GetSafeHdc();
    owner_.DrawItem(&item);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kIconSize + 2));
    return size;
  }

 private:
  CComboBoxControl& owner_;
};

CComboBoxControl::CComboBoxControl() = default;
CComboBoxControl::~CComboBoxControl() = default;

BOOL CComboBoxControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CComboBox::Create(style, rect, parent, id)) return FALSE;
  if (auto* box = qobject_cast<QComboBox*>(GetWidget())) {
    m_pDelegate = new Delegate(*this, box);
    box->setItemDelegate(m_pDelegate);
    box->setIconSize(QSize(kIconSize, kIconSize));
  }
  return TRUE;
}

void CComboBoxControl::SetNoSelectionText(const std::u16string& text) {
  if (auto* box = qobject_cast<QComboBox*>(GetWidget())) box->setPlaceholderText(QString::fromStdU16String(text));
}

std::u16string CComboBoxControl::GetNoSelectionText() const {
  const auto* box = qobject_cast<const QComboBox*>(GetWidget());
  return box != nullptr ? box->placeholderText().toStdU16String() : std::u16string();
}

void CComboBoxControl::ResetIcons() { m_Icons.clear(); }

void CComboBoxControl::AddIcon(const QIcon& icon) { m_Icons.push_back(icon); }

int CComboBoxControl::AddItem(const std::u16string& text, int iconIndex) {
  const int index = AddString(reinterpret_cast<LPCWSTR>(text.c_str()));
  if (index < 0) return CB_ERR;
  if (static_cast<std::size_t>(index) > m_Entries.size()) m_Entries.resize(static_cast<std::size_t>(index));
  m_Entries.insert(m_Entries.begin() + index, {text, iconIndex});
  // The closed box shows the selected entry's icon too.
  if (auto* box = qobject_cast<QComboBox*>(GetWidget()); box != nullptr && iconIndex >= 0 && iconIndex < GetIconCount())
    box->setItemIcon(index, m_Icons[static_cast<std::size_t>(iconIndex)]);
  return index;
}

void CComboBoxControl::ResetContent() {
  CComboBox::ResetContent();
  m_Entries.clear();
}

std::u16string CComboBoxControl::GetItemText(int index) const {
  if (index < 0 || index >= static_cast<int>(m_Entries.size())) return {};
  return m_Entries[static_cast<std::size_t>(index)].first;
}

int CComboBoxControl::GetItemIcon(int index) const {
  if (index < 0 || index >= static_cast<int>(m_Entries.size())) return -1;
  return m_Entries[static_cast<std::size_t>(index)].second;
}

int CComboBoxControl::FindItem(int start, const std::u16string& text) const {
  for (int i = std::max(start, 0); i < static_cast<int>(m_Entries.size()); ++i) {
    if (m_Entries[static_cast<std::size_t>(i)].first == text) return i;
  }
  return -1;
}

void CComboBoxControl::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || static_cast<int>(item->itemID) < 0 || static_cast<int>(item->itemID) >= GetCount()) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (dc == nullptr) return;
  const int index = static_cast<int>(item->itemID);
  const std::u16string text = GetItemText(index);
  const int iconIndex = GetItemIcon(index);
  const QIcon* icon =
      iconIndex >= 0 && iconIndex < GetIconCount() ? &m_Icons[static_cast<std::size_t>(iconIndex)] : nullptr;
  if (icon != nullptr && icon->isNull()) icon = nullptr;

  const CRect itemRect(item->rcItem);
  const ComboItemLayout layout =
      LayoutComboItem(itemRect, dc->GetTextExtent(text), icon != nullptr ? CSize(kIconSize, kIconSize) : CSize(0, 0));
  const QPalette palette = QApplication::palette();
  const COLORREF window = ToColorRef(palette.color(QPalette::Base));
  const bool marked = (item->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
  dc->FillSolidRect(&itemRect, window);
  dc->FillSolidRect(&layout.highlight, marked ? ToColorRef(palette.color(QPalette::Highlight)) : window);
  dc->SetTextColor(ToColorRef(palette.color(marked ? QPalette::HighlightedText : QPalette::ButtonText)));
  dc->SetBkMode(TRANSPARENT);
  CRect textRect = layout.text;
  dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (QPainter* painter = dc->GetPainter()) {
    if (icon != nullptr) {
      painter->drawPixmap(layout.icon.left, layout.icon.top, icon->pixmap(kIconSize, kIconSize));
    }
    if (marked) {
      painter->save();
      QPen pen(palette.color(QPalette::HighlightedText));
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(layout.highlight.left, layout.highlight.top, layout.highlight.Width() - 1,
                        layout.highlight.Height() - 1);
      painter->restore();
    }
  }
}
