/*
 * Keeps the tab bar of an MDI frame in step with the documents: a dragged tab is offered to the
 * owner as a document move and put back if refused. The bar's two scroll buttons select the
 * previous and next tab, and their enabled state is set again after Qt's own layout. A hidden
 * notice window takes messages about network items and leads to help ids for the tools of an added
 * device. Attach comes first, since it makes the connections that the destructor undoes.
 */
#include "frame/shell/TabSwitcher.h"

#include "fdt/items/NetworkItems.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QToolButton>

namespace {

// Applies the scroll-button rule again after the tab bar laid itself out (it sets the buttons' state by
// its own rule while it does).
class ScrollButtonFilter : public QObject {
 public:
  explicit ScrollButtonFilter(CMdiTabSwitcherWnd* switcher, QObject* parent) : QObject(parent), m_pSwitcher(switcher) {}
  // The call is queued so that the rule runs once the bar has handled the event; the result false
  // lets the event through to it. A queued call is dropped when the filter is deleted, which is
  // why the switcher deletes the filter in its destructor.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
      QMetaObject::invokeMethod(
          this, [this] { m_pSwitcher->UpdateScrollButtons(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  CMdiTabSwitcherWnd* m_pSwitcher;
};

}  // namespace

CMdiTabSwitcherWnd::~CMdiTabSwitcherWnd() {
  // The slots capture this while the bar or a button sends the signal, so they would outlive the
  // switcher if they were not disconnected.
  for (const QMetaObject::Connection& connection : m_Connections) QObject::disconnect(connection);
  delete m_pFilter.data();
}

bool CMdiTabSwitcherWnd::Attach(CMDIFrameWnd* frame) {
  if (!CExtTabMdiWndHelpProvider::Attach(frame)) return false;
  m_pFrame = frame;
  QTabBar* bar = GetTabBar();
  bar->setUsesScrollButtons(true);
  m_Connections.push_back(
      QObject::connect(bar, &QTabBar::tabMoved, bar, [this](int from, int to) { OnTabMoved(from, to); }));
  m_Connections.push_back(QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int) { UpdateScrollButtons(); }));
  for (int which = 0; which < 2; ++which) {
    if (QToolButton* button = ScrollButton(which)) {
      m_Connections.push_back(
          QObject::connect(button, &QToolButton::clicked, bar, [this, which] { SelectNext(which == 0 ? -1 : 1); }));
    }
  }
  m_pFilter = new ScrollButtonFilter(this, bar);
  bar->installEventFilter(m_pFilter);
  UpdateScrollButtons();
  return true;
}

QToolButton* CMdiTabSwitcherWnd::ScrollButton(int which) const {
  QTabBar* bar = GetTabBar();
  if (bar == nullptr) return nullptr;
  // The tab bar makes its previous and next buttons first, in that order.
  const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  return which < buttons.size() ? buttons[which] : nullptr;
}

// Moves by one tab and stops at the ends without wrapping; a direction of 0 counts as backward.
void CMdiTabSwitcherWnd::SelectNext(int direction) {
  QTabBar* bar = GetTabBar();
  if (bar == nullptr) return;
  const int current = bar->currentIndex();
  if (direction <= 0 && current > 0) bar->setCurrentIndex(current - 1);
  if (direction > 0 && current < bar->count() - 1) bar->setCurrentIndex(current + 1);
}

void CMdiTabSwitcherWnd::OnTabMoved(int from, int to) {
  // moveTab emits tabMoved before it returns, so undoing a move enters this method again, and the
  // flag makes that inner call return at once. For a refused move from 1 to 3, moveTab(3, 1)
  // restores the order and tab 1 is selected.
  if (m_bUndoingMove) {
    m_bUndoingMove = false;
    return;
  }
  QTabBar* bar = GetTabBar();
  if (bar == nullptr) return;
  int selected = to;
  if (m_pOwner == nullptr || !m_pOwner->MoveDocument(from, to)) {
    m_bUndoingMove = true;
    bar->moveTab(to, from);
    // The moved tab is back where it was: it stays the selected one.
    selected = from;
  }
  bar->setCurrentIndex(selected);
  UpdateScrollButtons();
}

void CMdiTabSwitcherWnd::UpdateScrollButtons() {
  QTabBar* bar = GetTabBar();
  if (bar == nullptr) return;
  const int current = bar->currentIndex();
  if (QToolButton* previous = ScrollButton(0)) previous->setEnabled(current > 0);
  if (QToolButton* next = ScrollButton(1)) next->setEnabled(current >= 0 && current < bar->count() - 1);
}

bool CMdiTabSwitcherWnd::IsPreviousEnabled() const {
  const QToolButton* button = ScrollButton(0);
  return button != nullptr && button->isEnabled();
}

bool CMdiTabSwitcherWnd::IsNextEnabled() const {
  const QToolButton* button = ScrollButton(1);
  return button != nullptr && button->isEnabled();
}

void CMdiTabSwitcherWnd::UpdateVisibility() {
  QTabBar* bar = GetTabBar();
  if (bar == nullptr) return;
  if (m_pOwner != nullptr && !m_pOwner->TabsEnabled()) {
    if (bar->isVisible()) bar->hide();
    return;
  }
  // The document area shows its tab bar by its own rule.
  bar->show();
}

void CMdiTabSwitcherWnd::CloseAllButSelected() {
  QTabBar* bar = GetTabBar();
  if (bar == nullptr || m_pFrame == nullptr) return;
  const int keep = bar->currentIndex();
  // Runs from the last tab down, so closing one does not shift those still to come. The count is
  // tested again because a close may take more than one tab away, and each tab is selected first
  // since the close goes to the active child.
  for (int index = bar->count() - 1; index >= 0; --index) {
    if (index == keep || index >= bar->count()) continue;
    bar->setCurrentIndex(index);
    if (CWnd* child = m_pFrame->MDIGetActive()) child->SendMessage(WM_CLOSE);
  }
}

// --- the tab help of the device's tools ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTabSwitcherNotices, CWnd)
ON_MESSAGE(WM_ITEM_ADDED, &CTabSwitcherNotices::OnItemAdded)
ON_MESSAGE(WM_ITEM_REMOVED, &CTabSwitcherNotices::OnItemRemovedOrState)
ON_MESSAGE(WM_ITEM_STATE, &CTabSwitcherNotices::OnItemRemovedOrState)
END_MESSAGE_MAP()

CTabSwitcherNotices::CTabSwitcherNotices(CMdiTabSwitcherWnd& owner) : m_Owner(owner) {
  // A window of no size and without WS_VISIBLE, there only to receive messages.
  Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0);
}

LRESULT CTabSwitcherNotices::OnItemAdded(WPARAM parent, LPARAM item) { return m_Owner.OnItemAdded(parent, item); }

LRESULT CTabSwitcherNotices::OnItemRemovedOrState(WPARAM, LPARAM) { return m_Owner.OnItemRemovedOrState(); }

bool CMdiTabSwitcherWnd::SetStatusManager(CStatusManager* status) {
  if (!status) return false;
  if (!m_pNotices) m_pNotices = std::make_unique<CTabSwitcherNotices>(*this);
  return status->RegisterClient(m_pNotices.get());
}

LRESULT CMdiTabSwitcherWnd::OnItemAdded(WPARAM, LPARAM item) {
  CSingleLock lock(m_pLock);
  auto* added = reinterpret_cast<CNetworkItem*>(item);
  if (!m_pProjects || !m_pProjects->LockNetwork()) return 0;
  // The pointer came in a message, and its item may be gone by now. It is looked up in the project
  // under the network lock before dynamic_cast reads the object.
  if (added && m_pProjects->ContainsItem(added) && dynamic_cast<CDeviceItem*>(added) != nullptr) {
    std::vector<CItemNode*> tools;
    if (CItemToolTree* tree = added->GetToolTree()) tree->CollectItems(&tools);
    for (CItemNode* node : tools) {
      if (auto* tool = dynamic_cast<CItemToolBase*>(node))
        SetTabHelpId(tool->GetNodeName(), static_cast<DWORD>(tool->GetHelpId()));
    }
  }
  m_pProjects->UnlockNetwork();
  return 0;
}

LRESULT CMdiTabSwitcherWnd::OnItemRemovedOrState() {
  CSingleLock lock(m_pLock);
  return 0;
}
