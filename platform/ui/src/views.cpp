/*
 * Implements the tree and list view controls on top of QTreeWidget, with the platform's messages
 * and notifications around them. A control is reached through its window record: the classes look
 * it up by window handle, and the helpers Tree and ListView answer null when the record is missing
 * or of another kind. Tree selections made by mouse, cursor keys or SelectItem pass through
 * TrySelect, where the parent may refuse them. List changes are found by comparing a row's state
 * with the state last reported, which is stored in the row itself. Program changes that must not
 * be reported run under a Quiet. Handlers called by a notification may destroy the control, so
 * code that continues afterwards looks the record up again by handle.
 */
#include "platform/ui/views.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/dc.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// The caller's own value for an item, kept as qulonglong; an item that never got one reads as 0.
constexpr int kDataRole = Qt::UserRole;
// Index into the attached image list. It is kept apart from the icon, so that icons can be rebuilt
// when the list changes; a negative index means no image.
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kStateRole = Qt::UserRole + 3;  // list view: the state last reported

// A tree handle is simply the item's address, so conversion needs no lookup. It also means that a
// handle is valid only as long as its item lives.
QTreeWidgetItem* Item(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM Handle(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }

// Declared ahead because TreeWidget's event handlers call it, while its body needs TreeWidget to
// be complete.
bool TrySelect(WindowRecord* r, QTreeWidgetItem* item, UINT action);

// Packs each coordinate as a signed 16-bit value, so positions left of or above the origin
// survive: x = -3 becomes 0xFFFD in the low word, and casting that word back to SHORT gives -3
// again.
LPARAM PointParam(QPoint p) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())), static_cast<WORD>(static_cast<SHORT>(p.y())));
}

// The keypad's Enter carries KeypadModifier, so that flag is masked out before the test; Shift,
// Ctrl or Alt still disqualifies the key.
bool IsPlainEnter(const QKeyEvent* e) {
  return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
         (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The tree widget: user selections ask the parent first (TVN_SELCHANGING). As on the platform, the tree's
// own window takes the double-click and Enter as its messages (WM_LBUTTONDBLCLK, WM_KEYDOWN), and what the
// tree then does of its own (TreeDefaultProc) tells the parent (NM_DBLCLK, NM_RETURN); a class that handles
// the right button takes it as WM_RBUTTONDOWN. In a dialog, Enter stays the dialog's (its default button).
class TreeWidget : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;

 protected:
  // A top-level window without a record counts as an ordinary window, so the tree takes Enter
  // there as well.
  bool TakesEnter() const {
    const WindowRecord* top = RecordOf(window());
    return top == nullptr || (top->kind != WindowKind::Dialog && top->kind != WindowKind::Sheet);
  }
  bool event(QEvent* e) override {
    // Enter belongs to the tree with the focus, before any shortcut of the window around it.
    if (e->type() == QEvent::ShortcutOverride && IsPlainEnter(static_cast<QKeyEvent*>(e)) && TakesEnter()) {
      // Accepting a ShortcutOverride makes Qt deliver the key as a normal key press instead of
      // firing a shortcut. keyPressEvent then repeats the same test, so the two conditions must
      // stay alike.
      e->accept();
      return true;
    }
    return QTreeWidget::event(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // The right button becomes a message only when the window's class handles it; otherwise the
    // press falls through to Qt's own treatment below.
    if (e->button() == Qt::RightButton) {
      const HWND h = HandleOf(this);
      CWnd* w = CWnd::FromHandle(h);
      if (w && w->HasHandler(WM_RBUTTONDOWN)) {
        ::SendMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, PointParam(e->position().toPoint()));
        return;
      }
    }
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // Qt's base class would select without asking, so the question is put first. Presses on the
    // selected item, on an expand button or on empty space change no selection here and go
    // straight on.
    if (item && item != currentSelected() && e->button() == Qt::LeftButton && !OnDecoration(item, e)) {
      if (!TrySelect(RecordOf(this), item, TVC_BYMOUSE)) return;  // refused: the click is spent
    }
    QTreeWidget::mousePressEvent(e);
  }
  // The left double-click is passed on only as a message and never reaches the base class; opening
  // or closing the item is left to TreeDefaultProc.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) {
      QTreeWidget::mouseDoubleClickEvent(e);
      return;
    }
    ::SendMessage(HandleOf(this), WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(e->position().toPoint()));
  }
  void keyPressEvent(QKeyEvent* e) override {
    // The low word of lParam carries the repeat count: 1 for a first press, 2 when the key is
    // being held down.
    if (IsPlainEnter(e) && TakesEnter()) {
      ::SendMessage(HandleOf(this), WM_KEYDOWN, VK_RETURN, MAKELPARAM(static_cast<WORD>(e->isAutoRepeat() ? 2 : 1), 0));
      return;
    }
    CursorAction action;
    switch (e->key()) {
      case Qt::Key_Up: action = MoveUp; break;
      case Qt::Key_Down: action = MoveDown; break;
      case Qt::Key_Home: action = MoveHome; break;
      case Qt::Key_End: action = MoveEnd; break;
      case Qt::Key_PageUp: action = MovePageUp; break;
      case Qt::Key_PageDown: action = MovePageDown; break;
      default: QTreeWidget::keyPressEvent(e); return;
    }
    // moveCursor only works out where the key would lead and selects nothing, which leaves room
    // for TrySelect to ask the parent. An invalid index yields a null item, and the key then does
    // nothing.
    QModelIndex next = moveCursor(action, e->modifiers());
    if (QTreeWidgetItem* item = itemFromIndex(next); item && item != currentSelected()) {
      TrySelect(RecordOf(this), item, TVC_BYKEYBOARD);
    }
  }

 public:
  // What counts here is the selected item, not Qt's current item, which may exist without being
  // selected. The tree uses SingleSelection, so the first entry is the whole selection.
  QTreeWidgetItem* currentSelected() const {
    QList<QTreeWidgetItem*> s = selectedItems();
    return s.isEmpty() ? nullptr : s.front();
  }

 private:
  // An item without children has no button, so a press to its left is treated like one on the
  // item. With children and a rectangle starting at x = 40, a press at x = 30 is on the button and
  // must not select.
  bool OnDecoration(QTreeWidgetItem* item, QMouseEvent* e) const {
    // The expand button lies left of the item's own rectangle.
    return item->childCount() > 0 && e->position().toPoint().x() < visualItemRect(item).left();
  }
};

// The kind is checked before the cast, because static_cast itself would accept the widget of
// another control. Null is passed through, so callers can chain lookups and test once.
TreeWidget* Tree(WindowRecord* r) {
  return r && r->kind == WindowKind::Tree ? static_cast<TreeWidget*>(r->widget.data()) : nullptr;
}
QTreeWidget* ListView(WindowRecord* r) {
  return r && r->kind == WindowKind::List ? static_cast<QTreeWidget*>(r->widget.data()) : nullptr;
}
WindowRecord* Rec(const CWnd* w) { return w ? Record(w->m_hWnd) : nullptr; }

// A null item gives a zeroed structure, which is how a notification says that there was no old
// selection or is no new one.
TVITEM ItemInfo(QTreeWidgetItem* i) {
  TVITEM t{};
  t.hItem = Handle(i);
  t.lParam = i ? static_cast<LPARAM>(i->data(0, kDataRole).toULongLong()) : 0;
  return t;
}

// Moves the selection in three steps: ask with TVN_SELCHANGING, change quietly, then tell with
// TVN_SELCHANGED. It returns false when the parent refuses or the tree is gone, and true without
// any notification when the item is already selected. A null item clears the selection.
bool TrySelect(WindowRecord* r, QTreeWidgetItem* item, UINT action) {
  TreeWidget* t = Tree(r);
  if (!t) return false;
  QTreeWidgetItem* old = t->currentSelected();
  if (old == item) return true;
  // Copied out before the first notification, since the record may no longer exist when the
  // parent's handler returns.
  const HWND h = r->handle;
  NMTREEVIEW nm{};
  nm.hdr.code = TVN_SELCHANGING;
  nm.action = action;
  nm.itemOld = ItemInfo(old);
  nm.itemNew = ItemInfo(item);
  // Any nonzero answer is a refusal, and nothing has been changed yet at this point, so there is
  // nothing to undo.
  if (NotifyParent(r, &nm.hdr) != 0) return false;
  r = Record(h);
  if (!r) return false;
  {
    // The block ends the Quiet before TVN_SELCHANGED is sent; it must cover only the widget's own
    // signals during the change.
    Quiet q(r);
    t->clearSelection();
    if (item) {
      t->setCurrentItem(item);
      item->setSelected(true);
    }
  }
  NMTREEVIEW done{};
  done.hdr.code = TVN_SELCHANGED;
  done.action = action;
  done.itemOld = ItemInfo(old);
  done.itemNew = ItemInfo(item);
  NotifyParent(r, &done.hdr);
  return true;
}

// The widget's property holds only the address of the image list. The widget does not own the
// list, so whoever attached it must keep it alive until another list or null is set.
CImageList* Images(QWidget* w) {
  QVariant v = w ? w->property("korvel.images") : QVariant();
  return v.isValid() ? reinterpret_cast<CImageList*>(v.value<quintptr>()) : nullptr;
}

// Rebuilds the icon from the stored index. Without a list, or with a negative index, the item gets
// an empty icon, so an index may be set before the image list is attached.
void ApplyImage(QTreeWidgetItem* item, QWidget* owner) {
  CImageList* images = Images(owner);
  int index = item->data(0, kImageRole).isValid() ? item->data(0, kImageRole).toInt() : -1;
  item->setIcon(0, images && index >= 0 ? images->Icon(index) : QIcon());
}

// Composes the state from what the widget shows now. The check box is coded as a state image
// number in bits 12 and up, 1 for clear and 2 for checked: a selected, focused and checked row
// gives 0x2 + 0x1 + 0x2000 = 0x2003. Without check boxes those bits stay 0.
UINT ListState(QTreeWidget* l, QTreeWidgetItem* item, bool checkBoxes) {
  UINT s = 0;
  if (item->isSelected()) s |= LVIS_SELECTED;
  if (l->currentItem() == item) s |= LVIS_FOCUSED;
  if (checkBoxes) s |= INDEXTOSTATEIMAGEMASK(item->checkState(0) == Qt::Checked ? 2 : 1);
  return s;
}

// Reports every row whose state differs from what was last reported (LVN_ITEMCHANGED), as Windows does
// for the user's changes and the program's alike.
void ReportListChanges(HWND h) {
  WindowRecord* r = Record(h);
  QTreeWidget* l = ListView(r);
  // While quiet, the stored states are left as they are too, so a difference made in that time is
  // still found by the next call. SetItemState depends on this.
  if (!l || r->quiet > 0) return;
  const bool checks = (r->exStyle & LVS_EX_CHECKBOXES) != 0;
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = l->topLevelItem(i);
    UINT now = ListState(l, item, checks);
    UINT before = item->data(0, kStateRole).toUInt();
    if (now == before) continue;
    // Must come before the notification. Storing the value raises itemChanged, which calls this
    // function again, and that inner call has to find the row up to date or it would report it
    // without end.
    item->setData(0, kStateRole, now);
    NMLISTVIEW nm{};
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = before;
    nm.uChanged = LVIF_STATE;
    nm.lParam = static_cast<LPARAM>(item->data(0, kDataRole).toULongLong());
    NotifyParent(r, &nm.hdr);
    // The handler may have destroyed the list or removed rows, so the record is fetched anew and
    // the loop reads the row count on each pass.
    r = Record(h);
    l = ListView(r);
    if (!l) return;
  }
}

// Rows of a report list: the platform's height, and grid lines when LVS_EX_GRIDLINES asks for them.
class ListRowDelegate : public QStyledItemDelegate {
 public:
  // Keeps the handle instead of the record, so paint looks up the style in force at that moment,
  // and switching grid lines needs no more than a repaint.
  ListRowDelegate(QObject* parent, HWND h) : QStyledItemDelegate(parent), h_(h) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return QSize(s.width(), ListRowHeight(option));
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cell is painted first, because its background would otherwise cover the lines.
    QStyledItemDelegate::paint(painter, option, index);
    WindowRecord* r = Record(h_);
    if (r && (r->exStyle & LVS_EX_GRIDLINES)) DrawGridLines(painter, option.rect);
  }

 private:
  HWND h_;
};

}  // namespace

int ListRowHeight(const QFont& font) {
  // The platform pads a row by a few pixels over its text line and leaves a pixel below a 16-pixel
  // check box or small icon.
  constexpr int kPadding = 5, kImage = 16;
  // Whichever is taller wins: a font height of 13 gives 18 against 17, so 18; a font height of 11
  // gives 16 against 17, so 17.
  return std::max(QFontMetrics(font).height() + kPadding, kImage + 1);
}

// Starts from the font's height and grows for a larger icon: with 32-pixel icons the row is at
// least 33 high. As long as the view has no icon size set, the font's height stands alone.
int ListRowHeight(const QStyleOptionViewItem& option) {
  int h = ListRowHeight(option.font);
  if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && view->iconSize().isValid())
    h = std::max(h, view->iconSize().height() + 1);
  return h;
}

// Draws only the bottom and right edges, since the neighbouring cells supply the other two.
// QRect's bottom() and right() are the last pixels inside the cell, so the lines stay within it.
// The painter's pen is restored for the cells painted next.
void DrawGridLines(QPainter* painter, const QRect& cell) {
  painter->save();
  painter->setPen(QColor(0xF0, 0xF0, 0xF0));
  painter->drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
  painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
  painter->restore();
}

WindowRecord* CreateTreeControl(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  auto* t = new TreeWidget(parent);
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  t->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
  t->setItemsExpandable((style & TVS_HASBUTTONS) != 0 || (style & TVS_LINESATROOT) != 0);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  // The double-click's expansion is the tree's own answer to WM_LBUTTONDBLCLK (TreeDefaultProc).
  t->setExpandsOnDoubleClick(false);
  WindowRecord* r = RegisterWindow(t, WindowKind::Tree, id, style, exStyle, owner);
  HWND h = r->handle;
  // Captures the handle, not the record, because the signal may come long after this function has
  // returned.
  auto expanded = [h](QTreeWidgetItem* item, UINT action) {
    NMTREEVIEW nm{};
    nm.hdr.code = TVN_ITEMEXPANDED;
    nm.action = action;
    nm.itemNew = ItemInfo(item);
    NotifyParent(Record(h), &nm.hdr);
  };
  // Qt raises these signals for setExpanded calls from code as well as for the user's clicks,
  // which is why CTreeCtrl::Expand puts a Quiet around its call.
  QObject::connect(t, &QTreeWidget::itemExpanded, [expanded](QTreeWidgetItem* i) { expanded(i, TVE_EXPAND); });
  QObject::connect(t, &QTreeWidget::itemCollapsed, [expanded](QTreeWidgetItem* i) { expanded(i, TVE_COLLAPSE); });
  return r;
}

// Returns true and sets *result to 0 when the tree dealt with the message; on false *result is
// left untouched for the caller.
bool TreeDefaultProc(WindowRecord* r, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // What the tree does of its own with its messages: each row answers false for a message it leaves.
  using Row = korvel::DispatchRow<UINT, bool (*)(WindowRecord*, WPARAM, LPARAM)>;
  static constexpr auto kTreeMessages = korvel::DispatchTableOf<Row>({
      {WM_KEYDOWN,
       [](WindowRecord* r, WPARAM key, LPARAM) {
         // Enter is the one key with an action of its own here; cursor keys are dealt with in the
         // widget's keyPressEvent.
         if (key != VK_RETURN) return false;
         NMHDR nm{};
         nm.code = NM_RETURN;
         NotifyParent(r, &nm);
         return true;
       }},
      {WM_LBUTTONDBLCLK,
       [](WindowRecord* r, WPARAM, LPARAM point) {
         // The parent hears of it first; unless it answers that it took the double-click, an item with
         // children under the point opens or closes.
         const HWND h = r->handle;
         NMHDR nm{};
         nm.code = NM_DBLCLK;
         const LRESULT taken = NotifyParent(r, &nm);
         // Looked up again after the notification, since a double-click handler may well close the
         // window that holds the tree. A null tree then skips the expansion.
         TreeWidget* t = Tree(Record(h));
         // The cast to SHORT restores the sign that PointParam packed into each word.
         const QPoint at(static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point)));
         if (QTreeWidgetItem* item = t && taken == 0 ? t->itemAt(at) : nullptr; item && item->childCount() > 0)
           item->setExpanded(!item->isExpanded());
         // The message counts as handled even when no item opened, be it that the parent took it,
         // the point was empty or the item has no children.
         return true;
       }},
  });
  if (!Tree(r) || !korvel::Dispatch(kTreeMessages.Rows(), message, r, wParam, lParam)) return false;
  *result = 0;
  return true;
}

WindowRecord* CreateListControl(int id, DWORD style, DWORD exStyle, QWidget* parent, HWND owner) {
  auto* l = new QTreeWidget(parent);
  l->setRootIsDecorated(false);
  l->setItemsExpandable(false);
  // Starts without columns, so that the first InsertColumn makes column 0. A row inserted earlier
  // gets a single column from InsertItem.
  l->setColumnCount(0);
  l->setHeaderHidden((style & LVS_NOCOLUMNHEADER) != 0);
  // A header that is not clickable sends no sectionClicked, so LVS_NOSORTHEADER also stops
  // LVN_COLUMNCLICK. UserClickListColumn checks the same setting.
  l->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
  l->header()->setStretchLastSection(false);
  l->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                              : QAbstractItemView::ExtendedSelection);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setUniformRowHeights(true);
  WindowRecord* r = RegisterWindow(l, WindowKind::List, id, style, 0, owner);
  // For a list, the record's exStyle holds the LVS_EX_ styles, which SetExtendedStyle later
  // replaces and painting and check boxes read. Registration is therefore given 0, and just the
  // three bits named here are taken over.
  r->exStyle = exStyle & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  HWND h = r->handle;
  // Installed after registration because the delegate needs the handle. The list is its parent and
  // deletes it.
  l->setItemDelegate(new ListRowDelegate(l, h));
  // One user action can raise several of these signals. They all lead to the same comparison with
  // the last reported state, so a change is reported by whichever signal comes first and the rest
  // find nothing new.
  QObject::connect(l, &QTreeWidget::itemSelectionChanged, [h] { ReportListChanges(h); });
  QObject::connect(l, &QTreeWidget::currentItemChanged, [h] { ReportListChanges(h); });
  QObject::connect(l, &QTreeWidget::itemChanged, [h] { ReportListChanges(h); });
  // Shared by click and double-click, which differ only in the code. The row number is worked out
  // when the signal arrives, since rows may have moved since the item was inserted.
  auto activate = [h](QTreeWidgetItem* item, int column, UINT code) {
    WindowRecord* rec = Record(h);
    QTreeWidget* view = ListView(rec);
    if (!view) return;
    NMITEMACTIVATE nm{};
    nm.hdr.code = code;
    nm.iItem = view->indexOfTopLevelItem(item);
    nm.iSubItem = column;
    NotifyParent(rec, &nm.hdr);
  };
  QObject::connect(l, &QTreeWidget::itemClicked, [activate](QTreeWidgetItem* i, int c) { activate(i, c, NM_CLICK); });
  QObject::connect(l, &QTreeWidget::itemDoubleClicked,
                   [activate](QTreeWidgetItem* i, int c) { activate(i, c, NM_DBLCLK); });
  QObject::connect(l->header(), &QHeaderView::sectionClicked, [h](int column) {
    NMLISTVIEW nm{};
    nm.hdr.code = LVN_COLUMNCLICK;
    // A column click belongs to no row; the column travels in iSubItem.
    nm.iItem = -1;
    nm.iSubItem = column;
    NotifyParent(Record(h), &nm.hdr);
  });
  return r;
}

// Acts as a mouse click would: the parent is asked and may refuse, which gives false. The handle
// is converted unfiltered, so it must be a real item or null, not a placeholder such as TVI_ROOT.
bool UserSelectTreeItem(CWnd* tree, HTREEITEM item) { return TrySelect(Rec(tree), Item(item), TVC_BYMOUSE); }

// Runs without a Quiet on purpose of its role as a user action: the widget's signal sends
// TVN_ITEMEXPANDED if the state really changes.
void UserExpandTreeItem(CWnd* tree, HTREEITEM item, bool expand) {
  if (Tree(Rec(tree)) && item) Item(item)->setExpanded(expand);
}

void UserSelectListRow(CWnd* list, int index) {
  QTreeWidget* l = ListView(Rec(list));
  if (!l || index < 0 || index >= l->topLevelItemCount()) return;
  QTreeWidgetItem* item = l->topLevelItem(index);
  // Replaces the whole selection with this row, as a plain click does even in a multiple-selection
  // list. The state changes are reported from here, before the click itself is announced.
  l->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // No mouse event took place, so the signal that leads to NM_CLICK is raised by hand.
  emit l->itemClicked(item, 0);
}

// Flips the box without a Quiet, so itemChanged leads to LVN_ITEMCHANGED just as for a click on
// the box.
void UserToggleListCheck(CWnd* list, int index) {
  QTreeWidget* l = ListView(Rec(list));
  if (!l || index < 0 || index >= l->topLevelItemCount()) return;
  QTreeWidgetItem* item = l->topLevelItem(index);
  item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void UserClickListColumn(CWnd* list, int column) {
  QTreeWidget* l = ListView(Rec(list));
  if (l && column >= 0 && column < l->columnCount() && l->header()->sectionsClickable())
    emit l->header()->sectionClicked(column);
}

}  // namespace korvel::ui

using korvel::ui::FromQ;
using korvel::ui::Quiet;
using korvel::ui::ToQ;
using korvel::ui::WindowRecord;
using namespace korvel::ui;

// ---------------------------------------------------------------------------------------------------------
// CImageList

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  // The width set here also decides how Add cuts a bitmap strip into single images. Icons from
  // before are dropped, so their indexes no longer hold.
  m_size = CSize(cx, cy);
  m_icons.clear();
  return TRUE;
}

int CImageList::Add(const QIcon& icon) {
  m_icons.push_back(icon);
  return static_cast<int>(m_icons.size()) - 1;
}

int CImageList::Add(const BYTE* data, std::size_t size) {
  QImage img;
  // Missing data or an image Qt cannot decode gives -1 and leaves the list as it was.
  if (!data || !img.loadFromData(data, static_cast<int>(size))) return -1;
  return Add(QIcon(QPixmap::fromImage(img)));
}

// Adds one image or a whole strip and returns the index of the first. The pieces follow each
// other: a strip of three added to a list of two takes indexes 2, 3 and 4, and 2 is returned.
int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  if (!bitmap || !bitmap->IsValid()) return -1;
  // The format needs an alpha channel, or the masked pixels could not be made transparent below.
  QImage img = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
  if (mask != CLR_NONE) {
    // The mask colour becomes transparent.
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    // Alpha is left out of the comparison, so a pixel matches by colour alone. Writing 0 sets its
    // alpha to 0 as well.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF)) img.setPixel(x, y, 0);
  }
  // A strip of images splits into squares of the list's width.
  int count = std::max(1, img.width() / std::max<LONG>(1, m_size.cx));
  // The division above rounds down: with a list width of 16, a bitmap 48 wide gives three images,
  // and one 50 wide also gives three, its last two columns being dropped. A bitmap narrower than
  // 16 still gives one.
  int first = -1;
  for (int i = 0; i < count; ++i) {
    int index = Add(QIcon(QPixmap::fromImage(img.copy(i * m_size.cx, 0, m_size.cx, img.height()))));
    if (first < 0) first = index;
  }
  return first;
}

// An index outside the list gives an empty icon, so ApplyImage needs no upper bound check of its
// own.
QIcon CImageList::Icon(int index) const {
  return index >= 0 && index < GetImageCount() ? m_icons[static_cast<std::size_t>(index)] : QIcon();
}

// ---------------------------------------------------------------------------------------------------------
// CTreeCtrl

namespace {
BOOL CreateView(CWnd* self, const char16_t* cls, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControlWindow(self, cls, u"", style, rect, parent, id);
}

// Filters out null and the TVI_ placeholders, which are special values and not addresses, so they
// must never be used as items. It has nothing to do with check boxes, and it cannot tell whether
// an item still exists: a handle kept after its item was deleted must not be passed in.
QTreeWidgetItem* Checked(HTREEITEM h) {
  return h && h != TVI_ROOT && h != TVI_FIRST && h != TVI_LAST && h != TVI_SORT ? Item(h) : nullptr;
}
}  // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateView(this, u"SysTreeView32", style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(text, -1, -1, parent, after);
}

// Builds the item completely, finds its position among its siblings, then inserts it, all under a
// Quiet. A null or placeholder parent means the top level.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  WindowRecord* r = Record(m_hWnd);
  TreeWidget* t = Tree(r);
  if (!t) return nullptr;
  Quiet q(r);
  auto* item = new QTreeWidgetItem(QStringList{ToQ(text ? text : u"")});
  item->setData(0, kImageRole, image);
  (void)selectedImage;
  if (r->style & TVS_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
  QTreeWidgetItem* p = Checked(parent);
  int count = p ? p->childCount() : t->topLevelItemCount();
  auto childAt = [&](int i) { return p ? p->child(i) : t->topLevelItem(i); };
  // The end is the default. It serves TVI_LAST and null, and also an item to insert after that is
  // not a child of this parent.
  int at = count;
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    // Passes every sibling that is not greater, ignoring case, so equal texts keep their order of
    // insertion: "Banana" between "apple" and "Pear" lands at 1. The position is right only if the
    // siblings are already sorted.
    at = 0;
    while (at < count && QString::compare(childAt(at)->text(0), item->text(0), Qt::CaseInsensitive) <= 0) ++at;
  } else if (QTreeWidgetItem* a = Checked(after)) {
    for (int i = 0; i < count; ++i)
      if (childAt(i) == a) at = i + 1;
  }
  if (p)
    p->insertChild(at, item);
  else
    t->insertTopLevelItem(at, item);
  ApplyImage(item, t);
  return Handle(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM h) {
  WindowRecord* r = Record(m_hWnd);
  TreeWidget* t = Tree(r);
  if (!t) return FALSE;
  // TVI_ROOT stands for the whole tree and has to be caught before Checked turns it into null.
  if (h == TVI_ROOT) return DeleteAllItems();
  QTreeWidgetItem* item = Checked(h);
  if (!item) return FALSE;
  Quiet q(r);
  // Deleting the item takes it out of the widget and deletes its descendants too, so all their
  // handles end here.
  delete item;
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  WindowRecord* r = Record(m_hWnd);
  TreeWidget* t = Tree(r);
  if (!t) return FALSE;
  Quiet q(r);
  t->clear();
  return TRUE;
}

UINT CTreeCtrl::GetCount() const {
  TreeWidget* t = Tree(Rec(this));
  if (!t) return 0;
  UINT n = 0;
  // Visits the items of all levels, open or closed, so the cost grows with the size of the tree.
  for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
  return n;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  TreeWidget* t = Tree(Rec(this));
  return t && t->topLevelItemCount() ? Handle(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const {
  // Null and TVI_ROOT both ask for the first top-level item; the other placeholders have no
  // children.
  if (h == TVI_ROOT || !h) return GetRootItem();
  QTreeWidgetItem* item = Checked(h);
  return item && item->childCount() ? Handle(item->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
  TreeWidget* t = Tree(Rec(this));
  QTreeWidgetItem* item = Checked(h);
  if (!t || !item) return nullptr;
  // A top-level item has no parent item, so its position and its neighbours have to come from the
  // widget. GetPrevSiblingItem makes the same distinction.
  QTreeWidgetItem* p = item->parent();
  int i = p ? p->indexOfChild(item) : t->indexOfTopLevelItem(item);
  int count = p ? p->childCount() : t->topLevelItemCount();
  if (i + 1 >= count) return nullptr;
  return Handle(p ? p->child(i + 1) : t->topLevelItem(i + 1));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM h) const {
  TreeWidget* t = Tree(Rec(this));
  QTreeWidgetItem* item = Checked(h);
  if (!t || !item) return nullptr;
  QTreeWidgetItem* p = item->parent();
  int i = p ? p->indexOfChild(item) : t->indexOfTopLevelItem(item);
  if (i <= 0) return nullptr;
  return Handle(p ? p->child(i - 1) : t->topLevelItem(i - 1));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const {
  QTreeWidgetItem* item = Checked(h);
  // For a top-level item parent() is null, and so is the handle returned.
  return item ? Handle(item->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM h, UINT code) const {
  // The item each code asks for; null for any other code.
  using Row = korvel::DispatchRow<UINT, HTREEITEM (*)(const CTreeCtrl&, HTREEITEM)>;
  static constexpr auto kCodes = korvel::DispatchTableOf<Row>({
      {TVGN_ROOT, [](const CTreeCtrl& tree, HTREEITEM) { return tree.GetRootItem(); }},
      {TVGN_NEXT, [](const CTreeCtrl& tree, HTREEITEM item) { return tree.GetNextSiblingItem(item); }},
      {TVGN_PREVIOUS, [](const CTreeCtrl& tree, HTREEITEM item) { return tree.GetPrevSiblingItem(item); }},
      {TVGN_PARENT, [](const CTreeCtrl& tree, HTREEITEM item) { return tree.GetParentItem(item); }},
      {TVGN_CHILD, [](const CTreeCtrl& tree, HTREEITEM item) { return tree.GetChildItem(item); }},
      {TVGN_CARET, [](const CTreeCtrl& tree, HTREEITEM) { return tree.GetSelectedItem(); }},
  });
  return korvel::Dispatch(kCodes.Rows(), code, *this, h).value_or(nullptr);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
  TreeWidget* t = Tree(Rec(this));
  return t ? Handle(t->currentSelected()) : nullptr;
}

// The point is in the viewport's coordinates, the same ones that GetItemRect answers in.
HTREEITEM CTreeCtrl::HitTest(CPoint point) const {
  TreeWidget* t = Tree(Rec(this));
  return t ? Handle(t->itemAt(QPoint(point.x, point.y))) : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM h, LPRECT rect, BOOL /*textOnly*/) const {
  TreeWidget* t = Tree(Rec(this));
  QTreeWidgetItem* item = Checked(h);
  if (!t || !item || !rect) return FALSE;
  const QRect shown = t->visualItemRect(item);
  // An item hidden below a closed parent has no rectangle on screen, which gives FALSE. The 1
  // added next turns QRect's last pixel into the platform's exclusive edge: left 20 and width 50
  // give right() = 69 and an edge of 70.
  if (!shown.isValid()) return FALSE;
  *rect = CRect(shown.left(), shown.top(), shown.right() + 1, shown.bottom() + 1);
  return TRUE;
}

// A program's selection also asks the parent, so FALSE can mean a refusal. Null or a placeholder
// clears the selection.
BOOL CTreeCtrl::SelectItem(HTREEITEM h) {
  return TrySelect(Record(m_hWnd), h ? Checked(h) : nullptr, TVC_UNKNOWN) ? TRUE : FALSE;
}

BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidgetItem* item = Checked(h);
  if (!Tree(r) || !item) return FALSE;
  Quiet q(r);  // expanding by program sends no notification
  // Toggle opens a closed item and closes an open one; any code other than TVE_EXPAND and
  // TVE_TOGGLE closes.
  bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !item->isExpanded());
  item->setExpanded(expand);
  return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) {
  TreeWidget* t = Tree(Rec(this));
  QTreeWidgetItem* item = Checked(h);
  if (!t || !item) return FALSE;
  t->scrollToItem(item);
  return TRUE;
}

std::u16string CTreeCtrl::GetItemText(HTREEITEM h) const {
  QTreeWidgetItem* item = Checked(h);
  return item ? FromQ(item->text(0)) : std::u16string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM h, LPCWSTR text) {
  QTreeWidgetItem* item = Checked(h);
  if (!item) return FALSE;
  item->setText(0, ToQ(text ? text : u""));
  return TRUE;
}

// Returns 0 for a missing item as well as for one without data, so 0 alone does not tell them
// apart.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const {
  QTreeWidgetItem* item = Checked(h);
  return item ? static_cast<DWORD_PTR>(item->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR data) {
  QTreeWidgetItem* item = Checked(h);
  if (!item) return FALSE;
  item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM h, int image, int) {
  QTreeWidgetItem* item = Checked(h);
  if (!item) return FALSE;
  // Stored first, because ApplyImage reads the index back from the item.
  item->setData(0, kImageRole, image);
  ApplyImage(item, GetWidget());
  return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM h) const {
  QTreeWidgetItem* item = Checked(h);
  return item && item->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM h, BOOL checked) {
  QTreeWidgetItem* item = Checked(h);
  if (!item) return FALSE;
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return TRUE;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask) {
  QTreeWidgetItem* item = Checked(h);
  if (!item) return FALSE;
  if (mask & 0x2) {  // TVIS_SELECTED
    // Selecting goes through SelectItem, so the parent is asked and its refusal comes back as
    // FALSE; deselecting just clears the flag on the item.
    if (state & 0x2) return SelectItem(h);
    item->setSelected(false);
  }
  if (mask & 0x20) item->setExpanded((state & 0x20) != 0);  // TVIS_EXPANDED
  // The state image number sits in bits 12 and up: 0x2000 gives 2 and checks the box, while any
  // other number, such as 1 from 0x1000, clears it.
  if (mask & LVIS_STATEIMAGEMASK) SetCheck(h, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2);
  return TRUE;
}

// Returns the list attached before, which stays the caller's to keep or delete; null if there was
// none.
CImageList* CTreeCtrl::SetImageList(CImageList* images, int) {
  TreeWidget* t = Tree(Rec(this));
  if (!t) return nullptr;
  CImageList* old = Images(t);
  t->setProperty("korvel.images", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(images)));
  if (images) t->setIconSize(QSize(images->IconSize().cx, images->IconSize().cy));
  // Each item carries its own icon, so all of them have to be rebuilt; a null list leaves them
  // empty.
  for (QTreeWidgetItemIterator it(t); *it; ++it) ApplyImage(*it, t);
  return old;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM h) {
  TreeWidget* t = Tree(Rec(this));
  if (!t) return FALSE;
  // A real item has just its children sorted. Null and TVI_ROOT have no item behind them, so the
  // sort is left to the widget.
  if (QTreeWidgetItem* item = Checked(h))
    item->sortChildren(0, Qt::AscendingOrder);
  else
    t->sortItems(0, Qt::AscendingOrder);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// CListCtrl

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateView(this, u"SysListView32", style, rect, parent, id);
}

// Replaces the whole extended style, so a caller who wants to add one bit must pass the others
// along. Returns the style held before.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l) return 0;
  DWORD old = r->exStyle;
  r->exStyle = exStyle;
  Quiet q(r);
  const bool checks = (exStyle & LVS_EX_CHECKBOXES) != 0;
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = l->topLevelItem(i);
    // Boxes start clear only when the style is newly switched on; if it was on already, the checks
    // stay.
    if (checks && !(old & LVS_EX_CHECKBOXES)) item->setCheckState(0, Qt::Unchecked);
    // An empty variant removes the check state altogether, and with it the box; Unchecked would
    // still draw one.
    if (!checks) item->setData(0, Qt::CheckStateRole, QVariant());
    // Recorded as already reported. Otherwise the boxes that came or went would be sent as changes
    // of the rows at the next report.
    item->setData(0, kStateRole, ListState(l, item, checks));
  }
  l->viewport()->update();  // grid lines come or go
  return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
  WindowRecord* r = Rec(this);
  return r ? r->exStyle : 0;
}

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l || column < 0) return -1;
  Quiet q(r);
  int count = l->columnCount();
  // A position past the end appends: asking for 9 in a list of three columns makes column 3, and 3
  // is returned.
  int at = std::min(column, count);
  QTreeWidgetItem* header = l->headerItem();
  // Room is made at the right end first, then the texts move from right to left, so none is
  // overwritten before it is copied: with A, B, C and a new column 1, column 3 takes C, column 2
  // takes B, and column 1 is then filled anew.
  l->setColumnCount(count + 1);
  // Shift the texts of the columns after the new one.
  for (int c = count; c > at; --c) {
    header->setText(c, header->text(c - 1));
    for (int i = 0; i < l->topLevelItemCount(); ++i) l->topLevelItem(i)->setText(c, l->topLevelItem(i)->text(c - 1));
  }
  header->setText(at, ToQ(heading ? heading : u""));
  Qt::Alignment a = format == LVCFMT_RIGHT    ? Qt::AlignRight
                    : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                              : Qt::AlignLeft;
  header->setTextAlignment(at, a | Qt::AlignVCenter);
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    l->topLevelItem(i)->setText(at, QString());
    l->topLevelItem(i)->setTextAlignment(at, a | Qt::AlignVCenter);
  }
  // A negative width leaves the column at the header's default.
  if (width >= 0) l->setColumnWidth(at, width);
  return at;
}

BOOL CListCtrl::DeleteColumn(int column) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l || column < 0 || column >= l->columnCount()) return FALSE;
  Quiet q(r);
  QTreeWidgetItem* header = l->headerItem();
  int count = l->columnCount();
  // Moves left to right here, the reverse of InsertColumn: deleting column 0 of A, B, C gives B,
  // C, C, and dropping the last column removes the duplicate.
  for (int c = column; c + 1 < count; ++c) {
    header->setText(c, header->text(c + 1));
    for (int i = 0; i < l->topLevelItemCount(); ++i) l->topLevelItem(i)->setText(c, l->topLevelItem(i)->text(c + 1));
  }
  l->setColumnCount(count - 1);
  return TRUE;
}

int CListCtrl::GetColumnCount() const {
  QTreeWidget* l = ListView(Rec(this));
  return l ? l->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  QTreeWidget* l = ListView(Rec(this));
  if (!l || column < 0 || column >= l->columnCount()) return FALSE;
  l->setColumnWidth(column, width);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
  QTreeWidget* l = ListView(Rec(this));
  return l && column >= 0 && column < l->columnCount() ? l->columnWidth(column) : 0;
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l || index < 0) return -1;
  // Without a column the row's text would have no place to show.
  if (l->columnCount() == 0) l->setColumnCount(1);
  Quiet q(r);
  auto* item = new QTreeWidgetItem;
  item->setText(0, ToQ(text ? text : u""));
  item->setData(0, kImageRole, image);
  const bool checks = (r->exStyle & LVS_EX_CHECKBOXES) != 0;
  if (checks) item->setCheckState(0, Qt::Unchecked);
  // An index past the end appends, and the real position is returned: 10 in a list of three rows
  // gives 3.
  int at = std::min(index, l->topLevelItemCount());
  l->insertTopLevelItem(at, item);
  // Alignment is kept per cell, so a new row has to copy it from the header, where InsertColumn
  // left it.
  for (int c = 0; c < l->columnCount(); ++c)
    item->setTextAlignment(c, Qt::Alignment(l->headerItem()->textAlignment(c)));
  ApplyImage(item, l);
  // The starting state counts as reported. Without this the stored value would read as 0, and a
  // clear check box, 0x1000, would look like a change the next time the list is compared.
  item->setData(0, kStateRole, ListState(l, item, checks));
  return at;
}

BOOL CListCtrl::DeleteItem(int index) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l || index < 0 || index >= l->topLevelItemCount()) return FALSE;
  Quiet q(r);
  // takeTopLevelItem only detaches the row and hands it over, so it must be deleted here.
  delete l->takeTopLevelItem(index);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l) return FALSE;
  Quiet q(r);
  l->clear();
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  QTreeWidget* l = ListView(Rec(this));
  return l ? l->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  // Sub-item 0 is accepted even when the list has no columns.
  if (!l || index < 0 || index >= l->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, l->columnCount()))
    return FALSE;
  // setText raises itemChanged; the Quiet keeps that from starting a comparison of all rows.
  Quiet q(r);
  l->topLevelItem(index)->setText(subItem, ToQ(text ? text : u""));
  return TRUE;
}

std::u16string CListCtrl::GetItemText(int index, int subItem) const {
  QTreeWidget* l = ListView(Rec(this));
  if (!l || index < 0 || index >= l->topLevelItemCount()) return {};
  return FromQ(l->topLevelItem(index)->text(subItem));
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  QTreeWidget* l = ListView(Rec(this));
  return l && index >= 0 && index < l->topLevelItemCount()
             ? static_cast<DWORD_PTR>(l->topLevelItem(index)->data(0, kDataRole).toULongLong())
             : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l || index < 0 || index >= l->topLevelItemCount()) return FALSE;
  Quiet q(r);
  l->topLevelItem(index)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
  return TRUE;
}

BOOL CListCtrl::GetCheck(int index) const {
  QTreeWidget* l = ListView(Rec(this));
  return l && index >= 0 && index < l->topLevelItemCount() && l->topLevelItem(index)->checkState(0) == Qt::Checked;
}

// Takes the route through SetItemState, so the change is reported, a list without
// LVS_EX_CHECKBOXES ignores it, and a negative index sets every row.
BOOL CListCtrl::SetCheck(int index, BOOL checked) {
  return SetItemState(index, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1), LVIS_STATEIMAGEMASK);
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
  WindowRecord* r = Rec(this);
  QTreeWidget* l = ListView(r);
  if (!l || index < 0 || index >= l->topLevelItemCount()) return 0;
  return ListState(l, l->topLevelItem(index), (r->exStyle & LVS_EX_CHECKBOXES) != 0) & mask;
}

// Applies only the bits named in mask. A negative index means all rows, which succeeds even for an
// empty list.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* l = ListView(r);
  if (!l || index >= l->topLevelItemCount()) return FALSE;
  const HWND h = m_hWnd;
  {
    // The changes are made quietly and reported once, row by row, as LVN_ITEMCHANGED.
    Quiet q(r);
    // For index 4 the loop runs from 4 to below 5; for -1 it runs from 0 to the row count.
    for (int i = index < 0 ? 0 : index; i < (index < 0 ? l->topLevelItemCount() : index + 1); ++i) {
      QTreeWidgetItem* item = l->topLevelItem(i);
      if (mask & LVIS_SELECTED) item->setSelected((state & LVIS_SELECTED) != 0);
      // NoUpdate moves the focus without touching the selection, which has its own bit. Asking to
      // clear the focus has no effect.
      if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) l->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
      if ((mask & LVIS_STATEIMAGEMASK) && (r->exStyle & LVS_EX_CHECKBOXES))
        item->setCheckState(0, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    }
  }
  // Must stay outside the block above, because ReportListChanges returns at once while the Quiet
  // is in force.
  ReportListChanges(h);
  return TRUE;
}

// Searches below start, which is itself not considered: -1 begins at the first row, and passing
// the last result back walks through all matches until -1 is returned.
int CListCtrl::GetNextItem(int start, int flags) const {
  WindowRecord* r = Rec(this);
  QTreeWidget* l = ListView(r);
  if (!l) return -1;
  for (int i = start + 1; i < l->topLevelItemCount(); ++i) {
    UINT s = ListState(l, l->topLevelItem(i), false);
    // LVNI_ALL is 0 and can only be recognised by equality. When both flags are given, a row with
    // either state matches.
    if (flags == LVNI_ALL || ((flags & LVNI_SELECTED) && (s & LVIS_SELECTED)) ||
        ((flags & LVNI_FOCUSED) && (s & LVIS_FOCUSED)))
      return i;
  }
  return -1;
}

int CListCtrl::GetSelectedCount() const {
  QTreeWidget* l = ListView(Rec(this));
  return l ? static_cast<int>(l->selectedItems().size()) : 0;
}

// The current item serves as the mark, so it can be a row that is not selected; -1 if there is
// none.
int CListCtrl::GetSelectionMark() const {
  QTreeWidget* l = ListView(Rec(this));
  return l && l->currentItem() ? l->indexOfTopLevelItem(l->currentItem()) : -1;
}

int CListCtrl::HitTest(CPoint client) const {
  QTreeWidget* l = ListView(Rec(this));
  if (!l) return -1;
  // The caller's point counts from the control's corner, header included, while itemAt counts from
  // the viewport below it. With a header 24 high and no frame, y = 30 becomes 6.
  const QPoint inView = l->viewport()->mapFrom(l, QPoint(client.x, client.y));
  // Points on the header or outside the rows' area are turned away here.
  if (!l->viewport()->rect().contains(inView)) return -1;
  QTreeWidgetItem* item = l->itemAt(inView);
  return item ? l->indexOfTopLevelItem(item) : -1;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect) const {
  QTreeWidget* l = ListView(Rec(this));
  if (!l || !rect || index < 0 || index >= l->topLevelItemCount()) return FALSE;
  const QRect inView = l->visualItemRect(l->topLevelItem(index));
  // The reverse of the mapping in HitTest, so a point inside a visible row's rectangle leads back
  // to that row.
  const QPoint topLeft = l->viewport()->mapTo(l, inView.topLeft());
  *rect = CRect(topLeft.x(), topLeft.y(), topLeft.x() + inView.width(), topLeft.y() + inView.height());
  return TRUE;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL) {
  QTreeWidget* l = ListView(Rec(this));
  if (!l || index < 0 || index >= l->topLevelItemCount()) return FALSE;
  l->scrollToItem(l->topLevelItem(index));
  return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* images, int) {
  QTreeWidget* l = ListView(Rec(this));
  if (!l) return nullptr;
  CImageList* old = Images(l);
  // The same property name as for the tree, which lets Images and ApplyImage serve both controls.
  l->setProperty("korvel.images", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(images)));
  if (images) l->setIconSize(QSize(images->IconSize().cx, images->IconSize().cy));
  for (int i = 0; i < l->topLevelItemCount(); ++i) ApplyImage(l->topLevelItem(i), l);
  return old;
}
