#pragma once
// The tab bar of the main window's document area: tabs follow the document order (a move the document
// side refuses snaps back), its scroll buttons select the tab before or after the current one and are
// enabled only where there is one, and the tab help of the frame (FrameHelpProviders.h).
#include <QPointer>

#include <memory>

#include "frame/shell/FrameHelpProviders.h"
#include "frame/shell/StatusManager.h"

class QToolButton;

// What the tab bar asks of its owner (the framework).
class ITabSwitcherOwner {
 public:
  // Moves the document at position `from` to position `to`; false when that cannot be done.
  virtual bool MoveDocument(int from, int to) = 0;
  // Whether the tabs are shown at all.
  virtual bool TabsEnabled() const = 0;

 protected:
  ~ITabSwitcherOwner() = default;
};

// The document manager's move of a tab moved from `from` to `to` (the tab's index after the move): the
// document manager places its document behind the one at the position before the one it is given (first
// for 0), counted before the move; a move to the right thus names the position after the tab's new one.
inline int DocumentMoveTarget(int from, int to) { return to > from ? to + 1 : to; }

class CMdiTabSwitcherWnd;

// The hidden window through which the status manager's item messages reach the tab bar.
class CTabSwitcherNotices : public CWnd {
 public:
  explicit CTabSwitcherNotices(CMdiTabSwitcherWnd& owner);
  LRESULT OnItemAdded(WPARAM parent, LPARAM item);
  LRESULT OnItemRemovedOrState(WPARAM, LPARAM);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CMdiTabSwitcherWnd& m_Owner;
};

class CMdiTabSwitcherWnd : public CExtTabMdiWndHelpProvider {
 public:
  explicit CMdiTabSwitcherWnd(ITabSwitcherOwner* owner) : m_pOwner(owner) {}
  ~CMdiTabSwitcherWnd() override;

  // Follows the tabs of `frame`'s document area; false when it has none.
  bool Attach(CMDIFrameWnd* frame);

  // The tab before (direction <= 0) or after the current one, without wrapping round.
  void SelectNext(int direction);
  // A tab the user moved from `from` to `to`.
  void OnTabMoved(int from, int to);
  // Enables the scroll buttons: the previous one when a tab lies before the current one, the next one when
  // a tab lies after it.
  void UpdateScrollButtons();
  bool IsPreviousEnabled() const;
  bool IsNextEnabled() const;
  // Shows the tab bar as usual when the owner allows tabs; hides it otherwise.
  void UpdateVisibility();
  // "Close All But This": from the last tab to the first, every tab but the selected one is selected and
  // its window closed.
  void CloseAllButSelected();

  // --- the tab help of the device's tools ---
  void SetLock(CSyncObject* lock) { m_pLock = lock; }
  void SetProjectManager(IProjectAccess* projects) { m_pProjects = projects; }
  // Registers the tab bar's hidden window with the status manager; false for none.
  bool SetStatusManager(CStatusManager* status);
  // An item added to the project: a device item's tools give their window titles' help ids (an id of 0
  // leaves the title's entry as it is). Under the framework lock and the project's network lock.
  LRESULT OnItemAdded(WPARAM parent, LPARAM item);
  // Removals and state changes: the framework lock taken and released, nothing else.
  LRESULT OnItemRemovedOrState();

 private:
  QToolButton* ScrollButton(int which) const;

  ITabSwitcherOwner* m_pOwner;
  CSyncObject* m_pLock = nullptr;
  IProjectAccess* m_pProjects = nullptr;
  std::unique_ptr<CTabSwitcherNotices> m_pNotices;
  CMDIFrameWnd* m_pFrame = nullptr;
  bool m_bUndoingMove = false;
  std::vector<QMetaObject::Connection> m_Connections;
  QPointer<QObject> m_pFilter;
};
