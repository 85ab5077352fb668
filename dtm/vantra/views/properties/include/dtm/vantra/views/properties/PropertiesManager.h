#pragma once
// The properties view: a modal, resizable dialog in which the user edits the controller's configuration
// topic by topic. The tree on the left holds the groups "Motor/Sensors", "Controller" and "Inputs/Outputs";
// the right-hand side shows the page of the selected topic. The view is a host of the configuration pages:
// it owns the working copies, keeps the controller in the safe configuration state while it is open, and OK
// writes what the pages registered through the startup wizard's summary. Which topics apply is evaluated
// again when the motor type, the mode of operation or the set value's source changes; those updates are
// queued and carried out on the view's timer, so that no page leaves the tree while its own handler runs.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/support_ui/ControlAnchors.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/views/host/PropertiesManagerBase.h"
#include "dtm/vantra/views/properties/PageBase.h"
#include "platform/ui/dc.h"
#include "platform/ui/keyhook.h"
#include "platform/ui/views.h"

namespace korvel::dtm_vantra {

// The tree's groups.
enum class PropertyGroup { kMotorSensors, kController, kInputsOutputs };

// One topic page of the view, in tree order: its id, dialog, group, the page it follows in the tree (-1:
// none) and its maker (null: the page is not part of this build, and the view leaves its topic out).
struct PropertyPageRow {
  int id;
  UINT dialog;
  PropertyGroup group;
  int predecessor;
  std::unique_ptr<CPageBase> (*create)(CWnd* host);
};

// The view's pages as the module builds them.
std::span<const PropertyPageRow> PropertyPageTable();

// What a topic path selects: the page id, whether the group item of that page is meant, and the I/O row.
struct PropertiesTopic {
  int topic = 0;
  bool group = false;
  int row = -1;
  bool operator==(const PropertiesTopic&) const = default;
};
// The keys of a path separated by ":", "/", CR or LF, each trimmed and compared without regard to case; a
// later key overrides an earlier one. Unknown and empty keys select nothing.
PropertiesTopic ParsePropertiesTopic(const std::u16string& path);

// A tree item as the first selection sees it: the id of its page (-1: none) and whether it is a group's item.
struct TopicTreeItem {
  int page;
  bool group;
};
// The first item in tree order that the topic selects: a group's item when the topic names the group whose
// page it carries, else a child that carries the topic's page; -1 for none.
int FindTopicItem(std::span<const TopicTreeItem> items, const PropertiesTopic& topic);
// The tree of a view over every page of `pages`, all available: each group's item, then its children.
std::vector<TopicTreeItem> TopicTreeOf(std::span<const PropertyPageRow> pages);

class CPropertiesManager : public CExtStandaloneResizableDialogHelpProvider,
                           public CPropertiesManagerBase,
                           public CParameterEntryCallback {
 public:
  static constexpr UINT_PTR kUpdateTimer = 1001;
  static constexpr UINT_PTR kEncoderTimer = 1002;
  static constexpr UINT kTimerPeriod = 50;

  explicit CPropertiesManager(CWnd* parent = nullptr, std::span<const PropertyPageRow> pages = PropertyPageTable());
  ~CPropertiesManager() override;

  // Before the dialog runs.
  void SelectTopic(const std::u16string& path);
  const PropertiesTopic& GetTopic() const { return m_Topic; }
  // The owner and the working copies of its model; the parameters read; the view's callback on every entry.
  // False without owner or model.
  bool AttachDeviceType(CDtmVantraDeviceTypeImpl* owner);

  // The host's operations as the view has them.
  bool IsPropertiesView() const override { return true; }
  CFont* GetTitleFont() override { return &m_TitleFont; }
  CHelpSinkProvider* GetHelpSink() override;

  // Every analog input of the working copy assigned to function 3 set free (the motor page when the motor
  // type becomes 0, whose DC tacho goes).
  void ReleaseFunction3AnalogInputs();
  // After a motor type change: the rotor position topic added (`add`) or removed on the next tick.
  void QueueRotorPositionUpdate(CWnd* page, bool add);
  // Changes of the working dictionary: the encoder pulse number, the mode of operation and the analog
  // functions queue the re-evaluation of the tree.
  bool ValueChanged(CParameterEntry* entry) override;

  CPageBase* FindPage(int id) const;
  CPageBase* GetShownPage() const;
  CTreeCtrl& Tree() { return m_Tree; }
  // How often the view suspended its redraw for a burst of deferred updates.
  int GetRedrawBursts() const { return m_nRedrawBursts; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void OnSize(UINT type, int cx, int cy);
  void OnHelpButton();
  void OnSelChanging(NMHDR* header, LRESULT* result);
  void OnSelChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  enum Action { kRotorPosition = 3, kModeChange = 2, kSetValueChange = 4, kReinsert = 5, kRemove = 6, kRefocus = 7 };
  struct Page {
    const PropertyPageRow* row;
    std::unique_ptr<CPageBase> page;
  };
  using WindowPair = std::pair<HWND, HWND>;

  bool CreatePages();
  void BuildTree();
  void SelectInitialTopic();
  void ShowItem(HTREEITEM item);
  void HideCurrentPage();
  void RemovePagesThatDoNotApply();
  void ReinsertHiddenPages();
  void UpdateRotorPositionItem(bool add);
  void Queue(int action, WindowPair windows);
  void EncoderPulseChange(HWND panel, HWND edit);
  void RunQueuedActions(UINT_PTR id);
  void Suspend(bool suspend);
  // The item's page (null for none or a group without page).
  CPageBase* PageOf(HTREEITEM item) const;
  int PredecessorOf(int id) const;
  // The last child item, in tree order, that carries the page of `id`.
  HTREEITEM FindChildItem(int id) const;
  CRect PageArea();
  void RestoreMasks();
  // A key pressed in the tree while Shift or Ctrl is held goes no further (the tree's selection stays).
  BOOL FilterTreeKey(const MSG* message);

  std::span<const PropertyPageRow> m_Rows;
  std::vector<Page> m_Pages;
  PropertiesTopic m_Topic;
  CExtTreeCtrlHelpProvider m_Tree;
  CControlAnchors m_Anchors;
  std::unique_ptr<korvel::ui::CKeyPreTranslation> m_pKeyFilter;
  CFont m_Font;
  CFont m_TitleFont;
  HTREEITEM m_hCurrent = nullptr;
  HTREEITEM m_hControllerGroup = nullptr;
  std::map<int, CPageBase*> m_HiddenPages;
  std::map<int, WindowPair> m_Actions;
  std::map<int, WindowPair> m_EncoderQueue;
  bool m_bReady = false;
  bool m_bRedrawSuspended = false;
  bool m_bMayLeave = true;
  bool m_bDataChange = false;
  int m_nRedrawBursts = 0;
};

// The view over the device type on the topic of `path`, run modally; true when it closed with OK. False at
// once when the device type has no model to show.
bool RunPropertiesView(CDtmVantraDeviceTypeImpl& owner, const std::u16string& path);

}  // namespace korvel::dtm_vantra
