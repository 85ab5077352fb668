/*
 * Implements a grid window on a QTreeWidget: row handles are the item pointers themselves, and
 * cell kinds, choices, images and row data sit in item data roles. GridWnd methods find the widget
 * through the window's record, and those that could raise a signal first make the record quiet, so
 * that program changes stay unannounced. Signals from the user's actions pass through the handlers
 * connected in MakeGridTree, which find the window from the widget and send NMGRID notifications
 * to its parent. The User... functions at the end act without the quiet guard and so take the same
 * path as real input. Columns should be set before rows are inserted, since a row takes its
 * alignment from the header on insertion.
 */
#include "platform/ui/grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "host.h"
#include "platform/ui/dialog.h"
#include "platform/ui/views.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// This role has two meanings: on a row's column 0 it holds the caller's row data, on the header
// item it tells whether the column is sortable.
constexpr int kDataRole = Qt::UserRole;
// On a row's cell this is the CellKind, on the header item the column's alignment format, which
// InsertRow reads.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kChoicesRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;  // the image index plus 1 (0, the default: none)
// The header item's per-column width bounds.
constexpr int kMinWidthRole = Qt::UserRole + 3;
// kMinWidthRole has the same number as kImageRole; the two do not clash because widths are stored
// on the header item and images on row items.
constexpr int kMaxWidthRole = Qt::UserRole + 4;

// A handle is the item's address, not a looked-up key, so it is valid only while the item lives; a
// handle kept after its row is deleted must not be passed in again.
QTreeWidgetItem* Item(HGRIDROW h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HGRIDROW Handle(QTreeWidgetItem* i) { return reinterpret_cast<HGRIDROW>(i); }

// Rows sort numbers by value and texts without regard to case.
class GridItem : public QTreeWidgetItem {
 public:
  // Qt calls this while sorting, with the sort column taken from the tree. Both texts must parse
  // as numbers for a numeric comparison: "9" comes before "10", where a text comparison would put
  // "10" first. If either is not a number, both are compared as text.
  bool operator<(const QTreeWidgetItem& other) const override {
    int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    bool okA = false, okB = false;
    double a = text(column).toDouble(&okA), b = other.text(column).toDouble(&okB);
    if (okA && okB) return a < b;
    return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
  }
};

// Editors of editable and drop-down cells.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The tree uses uniform row heights, so the height given here for one row serves for all of
  // them.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return QSize(s.width(), ListRowHeight(option));
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // The delegate's parent is the tree that MakeGridTree made, which carries the grid line
    // setting as a property. The lines are drawn after the cell so that its background does not
    // cover them.
    if (parent() && parent()->property("korvel.gridlines").toBool()) DrawGridLines(painter, option.rect);
  }
  // The item's editable flag covers the whole row, so this is where a single cell is refused: a
  // null editor means that no editing starts.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto kind = static_cast<CellKind>(index.data(kKindRole).toInt());
    if (kind == CellKind::DropDown) {
      auto* combo = new QComboBox(parent);
      combo->addItems(index.data(kChoicesRole).toStringList());
      // A choice commits at once, without leaving the cell first.
      auto* self = const_cast<CellDelegate*>(this);
      // The data must be committed before the editor is closed, because closing lets the view
      // dispose of the combo box. The signals are not const while createEditor is, hence the cast
      // above.
      QObject::connect(combo, &QComboBox::activated, self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
      });
      return combo;
    }
    if (kind == CellKind::Text) return QStyledItemDelegate::createEditor(parent, option, index);
    return nullptr;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // A text that is not among the choices gives -1 from findText, which becomes 0, so the list
      // opens on its first choice.
      combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::DisplayRole).toString())));
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // This write raises itemChanged outside any quiet section, which is how a picked choice
      // becomes GRIDN_CELLCHANGED.
      model->setData(index, combo->currentText(), Qt::DisplayRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }
};

// Gives the tree only if the record and its widget still exist and the widget bears the mark set
// by MakeGridTree. The mark is what justifies the static_cast; for other windows the result is
// null, and the callers then do nothing or return a default.
QTreeWidget* Grid(WindowRecord* r) {
  return r && r->widget && r->widget->property("korvel.grid").toBool() ? static_cast<QTreeWidget*>(r->widget.data())
                                                                       : nullptr;
}
WindowRecord* Rec(const CWnd* w) { return w ? Record(w->m_hWnd) : nullptr; }

// Events that concern no particular row or column pass a null row or column -1.
void Notify(HWND h, UINT code, QTreeWidgetItem* row, int column) {
  NMGRID nm{};
  nm.hdr.code = code;
  nm.row = Handle(row);
  nm.column = column;
  NotifyParent(Record(h), &nm.hdr);
}

}  // namespace

namespace {

// Null as long as the widget has no window record, which is the case between MakeGridTree and the
// registration of the window.
HWND HandleOfGrid(const QWidget* widget) {
  WindowRecord* r = RecordOf(widget);
  return r ? r->handle : nullptr;
}

// The grid's widget; with kGridWindowInput the window's map hears the user's presses and keys too.
class GridTree : public QTreeWidget {
 public:
  GridTree(QWidget* parent, bool windowInput) : QTreeWidget(parent), m_bWindowInput(windowInput) {}

 protected:
  // Gives the window only if the grid was made with kGridWindowInput and the window's map handles
  // this very message; otherwise the input stays with the tree alone.
  CWnd* Mapped(UINT message) const {
    if (!m_bWindowInput) return nullptr;
    CWnd* w = CWnd::FromHandlePermanent(HandleOfGrid(this));
    return w && w->HasHandler(message) ? w : nullptr;
  }
  void mousePressEvent(QMouseEvent* e) override {
    // The tree goes first, so the selection and the current cell are already up to date when the
    // window's handler asks for them.
    QTreeWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    if (CWnd* w = Mapped(WM_LBUTTONDOWN)) {
      // The position is relative to the data area, the same coordinates that CellFromPoint takes
      // and GetCellRect returns. Going through SHORT keeps the sign of a coordinate outside the
      // area: -3 is packed as 0xFFFD.
      const QPoint p = e->position().toPoint();
      w->SendMessage(
          WM_LBUTTONDOWN, MK_LBUTTON,
          MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())), static_cast<WORD>(static_cast<SHORT>(p.y()))));
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    const QString text = e->text();
    // Printable characters typed with no modifier but Shift go to a WM_CHAR handler instead of the
    // tree, so they do not also start the tree's keyboard search. Ctrl+C, for instance, fails this
    // test and goes on below.
    if (!text.isEmpty() && text.front().isPrint() && (e->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
      if (CWnd* w = Mapped(WM_CHAR)) {
        w->SendMessage(WM_CHAR, text.front().unicode(), 1);
        return;
      }
    }
    // Here the tree acts before the window hears of the key, so after an arrow key the WM_KEYDOWN
    // handler already sees the new current row. Keys for which VirtualKeyOf gives 0 are not sent.
    QTreeWidget::keyPressEvent(e);
    if (CWnd* w = Mapped(WM_KEYDOWN)) {
      if (UINT vk = VirtualKeyOf(e->key())) w->SendMessage(WM_KEYDOWN, vk, 1);
    }
  }
  // A size change reaches the window as WM_SIZE, whatever its style, as every window's does (the grid's
  // own, not its data area's, which resizeEvent would give).
  bool event(QEvent* e) override {
    // The base class handles the resize first, so the handler of WM_SIZE finds the tree's own
    // processing of the event done.
    const bool handled = QTreeWidget::event(e);
    if (e->type() == QEvent::Resize) {
      CWnd* w = CWnd::FromHandlePermanent(HandleOfGrid(this));
      if (w && w->HasHandler(WM_SIZE)) {
        w->SendMessage(WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width()), static_cast<WORD>(height())));
      }
    }
    return handled;
  }

 private:
  bool m_bWindowInput;
};

// For a changed cell the window's own override runs before the parent is notified.
void NotifyUserChange(HWND h, UINT code, QTreeWidgetItem* item, int column) {
  if (code == GRIDN_CELLCHANGED) {
    if (auto* grid = dynamic_cast<GridWnd*>(CWnd::FromHandlePermanent(h))) grid->OnUserCellChange(Handle(item), column);
  }
  // The record is looked up again because OnUserCellChange may have destroyed the window.
  if (Record(h) != nullptr) Notify(h, code, item, column);
}

// The grid's widget and its notifications; the window is found from the widget when a signal comes, so the
// widget may be made before its window is registered (a dialog template's control).
QTreeWidget* MakeGridTree(QWidget* pw, DWORD gridStyle) {
  auto* t = new GridTree(pw, (gridStyle & kGridWindowInput) != 0);
  t->setProperty("korvel.grid", true);
  t->setProperty("korvel.gridlines", (gridStyle & kGridLines) != 0);
  // The tree is made the delegate's parent both to own it and to let paint read the grid line
  // property from it.
  t->setItemDelegate(new CellDelegate(t));
  t->setRootIsDecorated((gridStyle & kGridTree) != 0);
  t->setItemsExpandable((gridStyle & kGridTree) != 0);
  t->setHeaderHidden((gridStyle & kGridNoHeader) != 0);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode((gridStyle & kGridMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
  // Typing a character is not among the triggers, so it does not open an editor; a double click, a
  // click on a selected cell or the platform's edit key does.
  t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                     QAbstractItemView::EditKeyPressed);
  t->setUniformRowHeights(true);
  t->header()->setSectionsMovable(false);
  t->header()->setStretchLastSection(false);
  // Columns as narrow as their owner makes them: down to none (a column kept but not shown).
  t->header()->setMinimumSectionSize(0);
  // The handlers capture only the tree, which is also the sender or the owner of the sender, so
  // the connections end with it. Each handler looks up the record anew rather than holding one,
  // and those with a quiet test stay silent while a GridWnd method is changing the grid.
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, [t] {
    const HWND h = HandleOfGrid(t);
    WindowRecord* rec = Record(h);
    if (!rec || rec->quiet) return;
    QList<QTreeWidgetItem*> s = t->selectedItems();
    // With several rows selected the notification names just one of them; a receiver that needs
    // the rest calls GetSelectedRows. An emptied selection is reported with a null row.
    Notify(h, GRIDN_SELCHANGED, s.isEmpty() ? nullptr : s.front(), -1);
  });
  // Qt raises itemChanged for colours, icons and stored roles as well as for text, so setters that
  // touch such data need the quiet guard or they would be reported as user edits.
  QObject::connect(t, &QTreeWidget::itemChanged, [t](QTreeWidgetItem* item, int column) {
    const HWND h = HandleOfGrid(t);
    WindowRecord* rec = Record(h);
    if (rec && !rec->quiet) NotifyUserChange(h, GRIDN_CELLCHANGED, item, column);
  });
  QObject::connect(t, &QTreeWidget::itemExpanded, [t](QTreeWidgetItem* item) {
    const HWND h = HandleOfGrid(t);
    WindowRecord* rec = Record(h);
    if (rec && !rec->quiet) Notify(h, GRIDN_ROWEXPANDED, item, -1);
  });
  QObject::connect(t, &QTreeWidget::itemCollapsed, [t](QTreeWidgetItem* item) {
    const HWND h = HandleOfGrid(t);
    WindowRecord* rec = Record(h);
    if (rec && !rec->quiet) Notify(h, GRIDN_ROWCOLLAPSED, item, -1);
  });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, [t](QTreeWidgetItem* item, int column) {
    if (const HWND h = HandleOfGrid(t)) Notify(h, NM_DBLCLK, item, column);
  });
  QObject::connect(t->header(), &QHeaderView::sectionClicked, [t](int column) {
    const HWND h = HandleOfGrid(t);
    if (!h) return;
    // The sort is done before GRIDN_COLUMNCLICK goes out, so the parent finds the rows in their
    // new order. A column that is not sortable still sends the notification and leaves sorting to
    // the receiver.
    if (t->headerItem()->data(column, kDataRole).toBool()) {
      // A sortable column sorts ascending first, then alternates.
      bool ascending = !(t->sortColumn() == column && t->header()->sortIndicatorOrder() == Qt::AscendingOrder);
      static_cast<GridWnd*>(CWnd::FromHandle(h))->SortByColumn(column, ascending);
    }
    Notify(h, GRIDN_COLUMNCLICK, nullptr, column);
  });
  QObject::connect(t->verticalScrollBar(), &QScrollBar::valueChanged, [t](int) {
    const HWND h = HandleOfGrid(t);
    WindowRecord* rec = Record(h);
    if (rec && !rec->quiet) Notify(h, GRIDN_VSCROLL, nullptr, -1);
  });
  return t;
}

}  // namespace

// Needs a parent that has a widget, and a GridWnd that is not yet attached to a window; otherwise
// nothing is created.
BOOL GridWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD gridStyle) {
  QWidget* pw = parent ? parent->GetWidget() : nullptr;
  if (!pw || m_hWnd) return FALSE;
  QTreeWidget* t = MakeGridTree(pw, gridStyle);
  // RECT's right and bottom are exclusive: left 10 and right 110 give a width of 100.
  t->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  WindowRecord* r = RegisterWindow(t, WindowKind::Custom, static_cast<int>(id), style, 0, parent->m_hWnd);
  if (style & WS_VISIBLE) t->show();
  return Attach(r->handle);
}

void RegisterGridControlClass(std::u16string_view className, DWORD gridStyle) {
  // The style is captured by value because the factory is called later, when dialogs create their
  // controls. Grids made this way have kGridWindowInput added whatever style was given.
  RegisterControlClass(className, [gridStyle](QWidget* parent, DWORD) -> QWidget* {
    return MakeGridTree(parent, gridStyle | kGridWindowInput);
  });
}

// Both outputs are written even when the result is false: the row is then null, and without a grid
// the column is -1. Either pointer may be null.
bool GridWnd::GetFocusedCell(HGRIDROW* row, int* column) const {
  QTreeWidget* g = Grid(Rec(this));
  QTreeWidgetItem* current = g ? g->currentItem() : nullptr;
  if (row) *row = Handle(current);
  if (column) *column = g ? g->currentColumn() : -1;
  return current != nullptr;
}

// Rows already present keep the alignment they got on insertion, so a changed format shows only in
// rows inserted afterwards.
void GridWnd::SetColumns(const std::vector<GridColumn>& columns) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* g = Grid(r);
  if (!g) return;
  Quiet q(r);
  g->setColumnCount(static_cast<int>(columns.size()));
  QTreeWidgetItem* header = g->headerItem();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const GridColumn& col = columns[static_cast<std::size_t>(c)];
    header->setText(c, ToQ(col.title));
    header->setData(c, kDataRole, col.sortable);
    header->setData(c, kKindRole, col.format);
    // The user cannot drag a fixed section; widths change through SetColumnWidth and
    // SetColumnWidthLimits, which apply the limits.
    g->header()->setSectionResizeMode(c, QHeaderView::Fixed);
    g->setColumnWidth(c, col.width);
  }
  // Without clickable sections the header reports no clicks, so neither sorting nor
  // GRIDN_COLUMNCLICK would follow.
  g->header()->setSectionsClickable(true);
}

int GridWnd::GetColumnCount() const {
  QTreeWidget* g = Grid(Rec(this));
  return g ? g->columnCount() : 0;
}

namespace {
// The minimum is applied after the maximum and therefore wins if they conflict: with minimum 50
// and maximum 30, a width of 40 becomes 30 and then 50. A negative or unset maximum means no upper
// bound, and the result is not below 0.
int Bounded(QTreeWidget* g, int column, int width) {
  const QVariant minimum = g->headerItem()->data(column, kMinWidthRole);
  const QVariant maximum = g->headerItem()->data(column, kMaxWidthRole);
  if (maximum.isValid() && maximum.toInt() >= 0) width = std::min(width, maximum.toInt());
  if (minimum.isValid()) width = std::max(width, minimum.toInt());
  return std::max(0, width);
}
}  // namespace

void GridWnd::SetColumnWidth(int column, int width) {
  QTreeWidget* g = Grid(Rec(this));
  if (g && column >= 0 && column < g->columnCount()) g->setColumnWidth(column, Bounded(g, column, width));
}

void GridWnd::SetColumnWidthLimits(int column, int minimum, int maximum) {
  QTreeWidget* g = Grid(Rec(this));
  if (!g || column < 0 || column >= g->columnCount()) return;
  g->headerItem()->setData(column, kMinWidthRole, std::max(0, minimum));
  g->headerItem()->setData(column, kMaxWidthRole, maximum);
  // The present width is put through the new limits at once, so a column already too wide or too
  // narrow is corrected without waiting for the next SetColumnWidth.
  g->setColumnWidth(column, Bounded(g, column, g->columnWidth(column)));
}

int GridWnd::GetColumnMinWidth(int column) const {
  QTreeWidget* g = Grid(Rec(this));
  return g && column >= 0 && column < g->columnCount() ? g->headerItem()->data(column, kMinWidthRole).toInt() : 0;
}

std::u16string GridWnd::GetColumnTitle(int column) const {
  QTreeWidget* g = Grid(Rec(this));
  return g && column >= 0 && column < g->columnCount() ? FromQ(g->headerItem()->text(column)) : std::u16string();
}

// Returns 1 for ascending, -1 for descending and 0 when the column does not carry the sort mark.
int GridWnd::GetSortMark(int column) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g || !g->header()->isSortIndicatorShown() || g->header()->sortIndicatorSection() != column) return 0;
  return g->header()->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : -1;
}

std::vector<HGRIDROW> GridWnd::GetShownRows() const {
  std::vector<HGRIDROW> rows;
  QTreeWidget* g = Grid(Rec(this));
  if (!g) return rows;
  for (QTreeWidgetItemIterator it(g); *it; ++it) {
    bool shown = true;
    // Climbs from the row to its top-level ancestor and stops at the first collapsed one, since a
    // single collapsed ancestor keeps the row out of view.
    for (QTreeWidgetItem* p = (*it)->parent(); p && shown; p = p->parent()) shown = p->isExpanded();
    if (shown && !(*it)->isHidden()) rows.push_back(Handle(*it));
  }
  return rows;
}

// The range is half open and counts positions in GetShownRows, not sibling indexes. With rows 20
// high, a data area 90 high and no scrolling, rows 0 to 4 start above 90, so first is 0 and last
// is 5. With nothing visible both are 0.
void GridWnd::GetVisibleRowRange(int* first, int* last) const {
  int from = 0, to = 0;
  QTreeWidget* g = Grid(Rec(this));
  if (g) {
    const int height = g->viewport()->height();
    const std::vector<HGRIDROW> rows = GetShownRows();
    bool found = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const QRect r = g->visualItemRect(Item(rows[i]));
      const bool visible = r.isValid() && r.bottom() >= 0 && r.top() < height;
      if (visible && !found) {
        from = static_cast<int>(i);
        found = true;
      }
      if (visible) to = static_cast<int>(i) + 1;
      // Visible rows are contiguous, so the first invisible one after them ends the search.
      if (found && !visible) break;
    }
  }
  if (first) *first = from;
  if (last) *last = to;
}

int GridWnd::GetColumnWidth(int column) const {
  QTreeWidget* g = Grid(Rec(this));
  return g && column >= 0 && column < g->columnCount() ? g->columnWidth(column) : 0;
}

int GridWnd::GetDataWidth() const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g) return 0;
  // From the grid's own size, which follows a move at once (the data area itself follows when the grid
  // is laid out).
  const QScrollBar* bar = g->verticalScrollBar();
  // isVisibleTo asks whether the bar would show if the grid were shown, so the answer also holds
  // for a grid that is still hidden. With a content width of 300 and a bar of 16 the result is
  // 284.
  const int scroll = bar != nullptr && bar->isVisibleTo(g) ? bar->sizeHint().width() : 0;
  return std::max(0, g->contentsRect().width() - scroll);
}

int GridWnd::GetTopRowIndex() const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g || g->topLevelItemCount() == 0) return -1;
  QTreeWidgetItem* top = g->itemAt(0, 0);
  return top ? g->indexOfTopLevelItem(top) : 0;
}

void GridWnd::SetTopRowIndex(int index) {
  QTreeWidget* g = Grid(Rec(this));
  if (!g || index < 0 || index >= g->topLevelItemCount()) return;
  // Scrolling by program moves the scroll bar, which would otherwise send GRIDN_VSCROLL.
  Quiet q(Rec(this));
  g->scrollToItem(g->topLevelItem(index), QAbstractItemView::PositionAtTop);
}

bool GridWnd::CellFromPoint(POINT point, HGRIDROW* row, int* column, RECT* cell) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g) return false;
  const QModelIndex index = g->indexAt(QPoint(point.x, point.y));
  QTreeWidgetItem* item = g->itemAt(QPoint(point.x, point.y));
  if (!index.isValid() || item == nullptr) return false;
  if (row) *row = Handle(item);
  if (column) *column = index.column();
  if (cell) *cell = GetCellRect(Handle(item), index.column());
  return true;
}

RECT GridWnd::GetCellRect(HGRIDROW row, int column) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g || !row || column < 0 || column >= g->columnCount()) return RECT{};
  const QRect r = g->visualItemRect(Item(row));
  // A row that is not laid out, such as one under a collapsed parent, has no rectangle, and the
  // caller gets an empty RECT.
  if (r.isEmpty()) return RECT{};
  const int left = g->header()->sectionViewportPosition(column);
  // QRect's bottom is the last pixel inside while RECT's is one past it: a row at top 40 with
  // height 20 has bottom() 59 and gives 60. The left edge comes from the header and so follows
  // horizontal scrolling.
  return RECT{left, r.top(), left + g->columnWidth(column), r.bottom() + 1};
}

POINT GridWnd::DataPointFromScreen(POINT screen) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g) return screen;
  const QPoint p = g->viewport()->mapFromGlobal(QPoint(screen.x, screen.y));
  return POINT{p.x(), p.y()};
}

POINT GridWnd::ScreenPointFromData(POINT data) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g) return data;
  const QPoint p = g->viewport()->mapToGlobal(QPoint(data.x, data.y));
  return POINT{p.x(), p.y()};
}

// Only the pointer is kept, so the list must stay alive as long as SetCellImage may use it. Set it
// before the cell images: icons are taken from it at that moment, and cells already filled do not
// change.
void GridWnd::SetImageList(CImageList* images) {
  if (QTreeWidget* g = Grid(Rec(this))) {
    g->setProperty("korvel.images", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(images)));
    if (images) g->setIconSize(QSize(images->IconSize().cx, images->IconSize().cy));
  }
}

HGRIDROW GridWnd::InsertRow(HGRIDROW parent, int before) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* g = Grid(r);
  if (!g) return nullptr;
  Quiet q(r);
  auto* item = new GridItem;
  // A new row is not editable; SetCellKind adds that flag once one of the row's cells needs it.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  for (int c = 0; c < g->columnCount(); ++c) {
    int format = g->headerItem()->data(c, kKindRole).toInt();
    item->setTextAlignment(c, (format == 1   ? Qt::AlignRight
                               : format == 2 ? Qt::AlignHCenter
                                             : Qt::AlignLeft) |
                                  Qt::AlignVCenter);
  }
  QTreeWidgetItem* p = Item(parent);
  int count = p ? p->childCount() : g->topLevelItemCount();
  // A negative position or one past the end appends: among 3 rows, before 1 inserts at 1, while -1
  // and 7 both give 3.
  int at = before < 0 || before > count ? count : before;
  if (p)
    p->insertChild(at, item);
  else
    g->insertTopLevelItem(at, item);
  return Handle(item);
}

BOOL GridWnd::DeleteRow(HGRIDROW row) {
  WindowRecord* r = Record(m_hWnd);
  if (!Grid(r) || !row) return FALSE;
  Quiet q(r);
  // Qt's item removes itself from the tree and deletes its children too, so the handles of all
  // rows below this one become invalid as well.
  delete Item(row);
  return TRUE;
}

void GridWnd::DeleteAllRows() {
  WindowRecord* r = Record(m_hWnd);
  if (QTreeWidget* g = Grid(r)) {
    Quiet q(r);
    g->clear();
  }
}

int GridWnd::GetRowCount(HGRIDROW parent) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g) return 0;
  return parent ? Item(parent)->childCount() : g->topLevelItemCount();
}

HGRIDROW GridWnd::GetRow(int index, HGRIDROW parent) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g || index < 0 || index >= GetRowCount(parent)) return nullptr;
  return Handle(parent ? Item(parent)->child(index) : g->topLevelItem(index));
}

HGRIDROW GridWnd::GetParentRow(HGRIDROW row) const { return row ? Handle(Item(row)->parent()) : nullptr; }

// The index counts among the row's siblings, under its parent or at top level, and so matches what
// GetRow takes together with that parent.
int GridWnd::GetRowIndex(HGRIDROW row) const {
  QTreeWidget* g = Grid(Rec(this));
  if (!g || !row) return -1;
  QTreeWidgetItem* item = Item(row);
  return item->parent() ? item->parent()->indexOfChild(item) : g->indexOfTopLevelItem(item);
}

void GridWnd::SetRowData(HGRIDROW row, DWORD_PTR data) {
  WindowRecord* r = Record(m_hWnd);
  if (!Grid(r) || !row) return;
  Quiet q(r);
  Item(row)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
}

DWORD_PTR GridWnd::GetRowData(HGRIDROW row) const {
  return row ? static_cast<DWORD_PTR>(Item(row)->data(0, kDataRole).toULongLong()) : 0;
}

void GridWnd::ExpandRow(HGRIDROW row, bool expand) {
  WindowRecord* r = Record(m_hWnd);
  if (!Grid(r) || !row) return;
  Quiet q(r);
  Item(row)->setExpanded(expand);
}

bool GridWnd::IsRowExpanded(HGRIDROW row) const { return row && Item(row)->isExpanded(); }

void GridWnd::SetCellText(HGRIDROW row, int column, const std::u16string& text) {
  WindowRecord* r = Record(m_hWnd);
  if (!Grid(r) || !row) return;
  Quiet q(r);
  // Counts calls, whether or not the text differs; edits made by the user do not pass here and are
  // not counted.
  r->widget->setProperty("korvel.textwrites", r->widget->property("korvel.textwrites").toInt() + 1);
  Item(row)->setText(column, ToQ(text));
}

std::u16string GridWnd::GetCellText(HGRIDROW row, int column) const {
  return row ? FromQ(Item(row)->text(column)) : std::u16string();
}

int GridWnd::GetCellTextWriteCount() const {
  QTreeWidget* g = Grid(Rec(this));
  return g ? g->property("korvel.textwrites").toInt() : 0;
}

void GridWnd::SetCellKind(HGRIDROW row, int column, CellKind kind, const std::vector<std::u16string>& choices) {
  WindowRecord* r = Record(m_hWnd);
  if (!Grid(r) || !row) return;
  Quiet q(r);
  QTreeWidgetItem* item = Item(row);
  item->setData(column, kKindRole, static_cast<int>(kind));
  QStringList list;
  for (const auto& c : choices) list << ToQ(c);
  item->setData(column, kChoicesRole, list);
  // Editing is per item in Qt: the row is editable when one of its cells is; the delegate refuses the rest.
  bool anyEditable = false;
  for (int c = 0; c < item->columnCount(); ++c)
    anyEditable = anyEditable || static_cast<CellKind>(item->data(c, kKindRole).toInt()) != CellKind::ReadOnly;
  // The flag is worked out again from all the row's cells, so turning the last editable cell into
  // a read-only one also takes the flag away.
  item->setFlags(anyEditable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
}

CellKind GridWnd::GetCellKind(HGRIDROW row, int column) const {
  return row ? static_cast<CellKind>(Item(row)->data(column, kKindRole).toInt()) : CellKind::ReadOnly;
}

std::vector<std::u16string> GridWnd::GetCellChoices(HGRIDROW row, int column) const {
  std::vector<std::u16string> out;
  if (row)
    for (const QString& s : Item(row)->data(column, kChoicesRole).toStringList()) out.push_back(FromQ(s));
  return out;
}

void GridWnd::SetCellImage(HGRIDROW row, int column, int image) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* g = Grid(r);
  if (!g || !row) return;
  Quiet q(r);
  QVariant v = g->property("korvel.images");
  auto* images = v.isValid() ? reinterpret_cast<CImageList*>(v.value<quintptr>()) : nullptr;
  Item(row)->setIcon(column, images ? images->Icon(image) : QIcon());
  // Stored one higher so that a cell never given an image reads as none: image 0 is kept as 1, -1
  // as 0, and GetCellImage subtracts 1 again. The index is kept even if there is no image list to
  // draw it from.
  Item(row)->setData(column, kImageRole, image >= 0 ? image + 1 : 0);
}

int GridWnd::GetCellImage(HGRIDROW row, int column) const {
  return row ? Item(row)->data(column, kImageRole).toInt() - 1 : -1;
}

void GridWnd::SetCellColors(HGRIDROW row, int column, COLORREF text, COLORREF background) {
  WindowRecord* r = Record(m_hWnd);
  if (!Grid(r) || !row) return;
  Quiet q(r);
  // CLR_NONE leaves the present colour as it is; it does not restore the default.
  if (text != CLR_NONE) Item(row)->setForeground(column, QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
  if (background != CLR_NONE)
    Item(row)->setBackground(column, QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
}

HGRIDROW GridWnd::GetSelectedRow() const {
  std::vector<HGRIDROW> rows = GetSelectedRows();
  return rows.empty() ? nullptr : rows.front();
}

std::vector<HGRIDROW> GridWnd::GetSelectedRows() const {
  std::vector<HGRIDROW> out;
  if (QTreeWidget* g = Grid(Rec(this)))
    for (QTreeWidgetItem* i : g->selectedItems()) out.push_back(Handle(i));
  return out;
}

// A null row clears the selection but leaves the current item alone, so GetFocusedCell may still
// report a row afterwards.
void GridWnd::SelectRow(HGRIDROW row) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* g = Grid(r);
  if (!g) return;
  Quiet q(r);
  g->clearSelection();
  if (row) {
    g->setCurrentItem(Item(row));
    Item(row)->setSelected(true);
  }
}

// Sorts once, without turning on Qt's continuous sorting: rows inserted or edited later stay where
// they are until the next call. The header's mark is set along with it, and GetSortMark reads it
// back.
void GridWnd::SortByColumn(int column, bool ascending) {
  WindowRecord* r = Record(m_hWnd);
  QTreeWidget* g = Grid(r);
  if (!g || column < 0 || column >= g->columnCount()) return;
  Quiet q(r);
  g->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  g->header()->setSortIndicatorShown(true);
  g->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Unlike SelectRow this runs without the quiet guard, so a changed selection reaches the parent as
// GRIDN_SELCHANGED.
void UserSelectGridRow(CWnd* grid, HGRIDROW row) {
  QTreeWidget* g = Grid(Rec(grid));
  if (!g || !row) return;
  g->setCurrentItem(Item(row), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Keeps to the limits a user would meet: a read-only cell, or a drop-down text that is not among
// the choices, is refused with false. Writing the text the cell already has returns true, but Qt
// then raises no change and no notification follows.
bool UserEditGridCell(CWnd* grid, HGRIDROW row, int column, const std::u16string& text) {
  WindowRecord* r = Rec(grid);
  if (!Grid(r) || !row) return false;
  QTreeWidgetItem* item = Item(row);
  auto kind = static_cast<CellKind>(item->data(column, kKindRole).toInt());
  if (kind == CellKind::ReadOnly) return false;
  if (kind == CellKind::DropDown && !item->data(column, kChoicesRole).toStringList().contains(ToQ(text))) return false;
  item->setText(column, ToQ(text));  // the editor's commit: GRIDN_CELLCHANGED
  return true;
}

void UserExpandGridRow(CWnd* grid, HGRIDROW row, bool expand) {
  if (Grid(Rec(grid)) && row) Item(row)->setExpanded(expand);
}

void UserClickGridHeader(CWnd* grid, int column) {
  QTreeWidget* g = Grid(Rec(grid));
  // Emitting the header's own signal runs the handler from MakeGridTree, so a sortable column is
  // sorted and GRIDN_COLUMNCLICK is sent just as for a mouse click.
  if (g && column >= 0 && column < g->columnCount()) emit g->header()->sectionClicked(column);
}

}  // namespace korvel::ui
