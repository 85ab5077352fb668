#pragma once
// The frame's side of the network items' view: what the items hear and ask as they change (the status
// manager's notice board for additions, removals, state and text changes; the options for the refresh
// rate; the active language; the control host; the DTM classes the catalog allows) and what the item
// commands ask of the framework. The topology hands one view to every item of its tree.
#include "fdt/items/NetworkItem.h"
#include "frame/hosting/DtmCatalog.h"

class COptionsProvider;

// The item states the frame shows for a DTM item: 0 disconnected, 1 offline, 2 online, 3 paused.
inline constexpr LONG kControllerDisconnected = 0, kControllerOffline = 1, kControllerOnline = 2, kControllerPaused = 3;
// The controller state of an item state of the FDT library's items: its four connection states pass, any
// other (error, warning, information) reads as offline.
LONG ControllerStateOf(LONG itemState);

// What the status manager hears of the network (it posts WM_USER+30, +31, +32 and +34 to its windows).
class INetworkNoticeBoard {
 public:
  // Parent null: a top-level item.
  virtual void ItemAdded(CNetworkItem* parent, CNetworkItem* item) = 0;
  virtual void ItemRemoved(CNetworkItem* parent, CNetworkItem* item) = 0;
  // `state` is a controller state (0 to 3).
  virtual void ControllerStateChanged(CNetworkItem* item, LONG state) = 0;
  virtual void ItemTextChanged(CNetworkItem* item) = 0;

 protected:
  ~INetworkNoticeBoard() = default;
};

// What the network asks of the frame's framework object.
class INetworkFramework {
 public:
  // The options provider; false when there is none.
  virtual bool GetOptionsProvider(COptionsProvider*& provider) = 0;
  // Whether the main frame has its tools bar.
  virtual bool HasToolsBar() = 0;
  // The busy section that serialises controller operations (re-entrant, no time-out); false when it
  // cannot be entered. Each successful enter is left once.
  virtual bool EnterBusySection() = 0;
  virtual void LeaveBusySection() = 0;
  // The active language the DTMs receive; empty when the framework has none.
  virtual CStdStr<WCHAR> GetActiveLanguage() { return {}; }
  // The main frame's window, which takes the network's messages (also while a dialog is active); null
  // when the framework has none.
  virtual HWND GetMainWindow() { return nullptr; }
  // The controller manager selected a controller (or confirmed the online one); may come from any thread.
  virtual void ControllerChanged() {}
  // The project's delete command: the settings are saved (the user asked how to go on when that fails) and
  // the open project is closed once the command's own call has returned; true when that was taken on.
  virtual bool DeleteProject() { return false; }

 protected:
  ~INetworkFramework() = default;
};

class CNetworkView : public INetworkView, public INetworkObserver, public IOptionsReader {
 public:
  CNetworkView() = default;
  CNetworkView(const CNetworkView&) = delete;
  CNetworkView& operator=(const CNetworkView&) = delete;

  // Links (not owned; each may be null).
  void SetNoticeBoard(INetworkNoticeBoard* board) { m_pNoticeBoard = board; }
  void SetFramework(INetworkFramework* framework) { m_pFramework = framework; }
  void SetCatalog(const CDtmCatalog* catalog) { m_pCatalog = catalog; }
  void SetControlHost(IControlHost* host) { m_pControlHost = host; }
  void SetActiveLanguage(const CStdStr<WCHAR>& language) { m_sLanguage = language; }

  // IDtmWrapperView
  void GetControlHost(IControlHost** host) override;
  // The language set here, else the framework's.
  CStdStr<WCHAR> GetActiveLanguage() override {
    return m_sLanguage.empty() && m_pFramework ? m_pFramework->GetActiveLanguage() : m_sLanguage;
  }
  // INetworkView
  void GetObserver(INetworkObserver** observer) override;
  // This view reads the options when the framework has an options provider.
  bool GetOptions(IOptionsReader** options) override;
  // The item's delete and rename commands: they succeed while the framework has its tools bar and change
  // nothing (the user deletes and renames through the tools window).
  bool DeleteItem(CNetworkItem* item) override;
  bool RenameItem(CNetworkItem* item) override;
  // Only the catalog's DTMs: a project file names the class, and any other registered module stays unloaded.
  bool IsDtmClassAllowed(const CLSID& clsid) override;

  // INetworkObserver: to the notice board; a state change as a controller state.
  void OnItemRemoved(CNetworkItem* parent, CNetworkItem* item) override;
  void OnItemAdded(CNetworkItem* parent, CNetworkItem* item) override;
  void OnStateChanged(CNetworkItem* item, LONG state) override;
  void OnItemChanged(CNetworkItem* item) override;
  void OnTextChanged() override {}
  // The options decide the rate.
  LONG GetRefreshRate() override { return 0; }

  // IOptionsReader: a range option of the options provider; false without one or when it is no range
  // option or out of the 32-bit range.
  bool ReadNumberOption(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name, LONG* value) override;

 private:
  COptionsProvider* OptionsProvider() const;

  INetworkNoticeBoard* m_pNoticeBoard = nullptr;
  INetworkFramework* m_pFramework = nullptr;
  const CDtmCatalog* m_pCatalog = nullptr;
  IControlHost* m_pControlHost = nullptr;
  CStdStr<WCHAR> m_sLanguage;
};
