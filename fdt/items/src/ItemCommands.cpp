/*
 * Turns the functions of a DTM or of a channel into the nodes the user works with: menu commands,
 * tools, wizards and documents. The Build functions at the end walk an item's functions document
 * recursively, create one node per member, bind it to its function and hand the finished tree to
 * the item. Once built, a node bound to a function asks that function whether it is shown and
 * enabled, so later status changes need no rebuild. Execution goes to the function, to the item or
 * to the network view, and comes back as 1 for success and 0 for a refusal or a missing target.
 */
#include "fdt/items/ItemCommands.h"

#include "fdt/items/NetworkItems.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "platform/ui/image.h"

KORVEL_IMPLEMENT_SERIAL(CConnectDisconnectCommand, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CStartStopRefreshCommand, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CCommandSeperator, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CDeleteDtmItemCommand, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CRenameDtmItemCommand, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CScanningDevicesCommand, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CNetworkDtmItemCommand, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CNetworkChannelItemCommand, CNetworkDtmItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CNetworkDtmItemTool, CItemTool, 1)
KORVEL_IMPLEMENT_SERIAL(CNetworkDtmItemWizard, CItemWizard, 1)
KORVEL_IMPLEMENT_SERIAL(CNetworkDtmItemDocument, CItemDocument, 1)

namespace {

// A function's node shows while its status is not hidden and works while it is enabled.
bool FunctionShown(const CDtmFunctionBase* function) { return function && function->IsShown(); }
// Like FunctionShown this is false for a null function, so a node that was never bound is neither
// visible nor enabled.
bool FunctionEnabled(const CDtmFunctionBase* function) { return function && function->IsEnabled(); }

// The main window waits while a function opens: the wait cursor shows and the window takes no input
// (without a main window only the cursor changes).
class MainWindowWaits {
 public:
  // The window is fetched once and kept, so the destructor enables the same window that was
  // disabled, even if the main window has changed in between.
  MainWindowWaits() : m_pMain(AfxGetMainWnd()) {
    if (m_pMain) m_pMain->EnableWindow(FALSE);
  }
  ~MainWindowWaits() {
    if (m_pMain) m_pMain->EnableWindow(TRUE);
  }
  // A copy would enable the window in its own destructor, while the first object is still waiting.
  MainWindowWaits(const MainWindowWaits&) = delete;
  MainWindowWaits& operator=(const MainWindowWaits&) = delete;

 private:
  // Declared before the window pointer, so the wait cursor shows before the window is disabled. It
  // goes only after the destructor body has enabled the window again.
  CWaitCursor m_Cursor;
  CWnd* m_pMain;
};

// Compares the display text without regard to case; the member must not be null.
bool IsNamed(const CDtmFunctionBase* member, const WCHAR* name) {
  return CompareNoCase(member->GetDisplayText(), name) == 0;
}

// Only the display text counts, not whether the member is a group: a single function called
// "Tools" is a tree name too.
bool IsTreeName(const CDtmFunctionBase* member) {
  return IsNamed(member, u"Tools") || IsNamed(member, u"Wizards") || IsNamed(member, u"Documents");
}

const CDtmStandardFunction* AsStandardFunction(const CDtmFunctionBase* member) {
  return dynamic_cast<const CDtmStandardFunction*>(member);
}

// False for a group, for a function that is not a standard function and for a standard function
// without an application id.
bool IsConfigurationFunction(const CDtmFunctionBase* member) {
  const CDtmStandardFunction* standard = AsStandardFunction(member);
  return standard && standard->GetApplicationId() &&
         standard->GetApplicationId()->m_nValue == kApplicationIdConfiguration;
}

// A null group gives an empty list, so callers can loop over the result without a check of their
// own.
std::vector<CDtmFunctionBase*> MembersOf(CDtmFunctionBase* group) {
  std::vector<CDtmFunctionBase*> members;
  if (group) group->CollectMembers(&members);
  return members;
}

// Fills a tool, wizard or document group from a group of functions: a group gives a group, any other
// member a leaf bound to it.
template <class Group, class Leaf>
void FillNodeGroup(Group* tree, CDtmFunctionBase* functions) {
  // Keeps the order and nesting of the functions. A group holding a group A (with x) and a
  // function y gives a node A with the leaf x, followed by the leaf y. A group without members
  // still gets its empty node.
  for (CDtmFunctionBase* member : MembersOf(functions)) {
    if (member->IsGroup()) {
      auto* subTree = new Group;
      subTree->SetNodeName(member->GetDisplayText());
      tree->AddChild(subTree);
      FillNodeGroup<Group, Leaf>(subTree, member);
    } else {
      auto* leaf = new Leaf;
      leaf->SetNodeName(member->GetDisplayText());
      // A tool or wizard names its function's id (the tools window picks images and the startup wizard by it).
      if constexpr (requires { leaf->SetEntry(member->GetFunctionId(), member->GetDisplayText()); }) {
        // Compiled only for a leaf type whose SetEntry takes these two arguments; for any other
        // leaf type just the name and the function are set.
        leaf->SetEntry(member->GetFunctionId(), member->GetDisplayText());
      }
      leaf->SetFunction(member);
      tree->AddChild(leaf);
    }
  }
}

// The tree of the last root member of that name; none without a functions document.
template <class Group, class Leaf>
std::unique_ptr<Group> BuildNodeTree(CNetworkDtmItem* item, const WCHAR* name, bool& built) {
  // `built` says that there is a functions document, not that the name was found. With functions
  // but no matching member the result is null and `built` is true, and the callers then store that
  // null as the item's tree.
  built = item && item->GetFunctions();
  if (!built) return nullptr;
  std::unique_ptr<Group> tree;
  for (CDtmFunctionBase* member : MembersOf(item->GetFunctions())) {
    if (!IsNamed(member, name)) continue;
    // The assignment destroys a tree built for an earlier member of the same name: with root
    // members "Tools" and "tools" only the nodes of the second remain.
    tree = std::make_unique<Group>();
    tree->SetNodeName(member->GetDisplayText());
    FillNodeGroup<Group, Leaf>(tree.get(), member);
  }
  return tree;
}

// The DTM's functions as commands: the three tree groups are passed over, separators by name or status.
void AppendFunctionCommands(CItemCommandTree* tree, CDtmFunctionBase* group) {
  for (CDtmFunctionBase* member : MembersOf(group)) {
    // Tested at each level of the recursion and before the group test, so a group with one of
    // these names inside another group is left out of the menu together with all it holds.
    if (IsTreeName(member)) continue;
    if (member->IsGroup()) {
      auto* subTree = new CItemCommandTree;
      subTree->SetNodeName(member->GetDisplayText());
      tree->AddChild(subTree);
      AppendFunctionCommands(subTree, member);
    } else if (IsNamed(member, u"Seperator") || (member->GetStatus() && member->GetStatus()->m_nSeparator != 0)) {
      // Groups were handled above, so a group of this name becomes a submenu. The name must have
      // exactly this spelling, apart from case; a member named "Separator" gets here only through
      // its status flag.
      auto* separator = new CCommandSeperator;
      // The binding makes the line appear and vanish with the function's own status.
      separator->SetFunction(member);
      tree->AddChild(separator);
    } else {
      auto* command = new CNetworkDtmItemCommand;
      command->SetNodeName(member->GetDisplayText());
      command->SetFunction(member);
      if (IsConfigurationFunction(member)) command->MarkConfiguration();
      tree->AddChild(command);
    }
  }
}

// A channel's functions as commands: no member is passed over and no name is special.
void AppendChannelCommands(CItemCommandTree* tree, CDtmFunctionBase* group) {
  for (CDtmFunctionBase* member : MembersOf(group)) {
    if (member->IsGroup()) {
      auto* subTree = new CItemCommandTree;
      subTree->SetNodeName(member->GetDisplayText());
      tree->AddChild(subTree);
      AppendChannelCommands(subTree, member);
    } else if (member->GetStatus() && member->GetStatus()->m_nSeparator != 0) {
      auto* separator = new CCommandSeperator;
      separator->SetFunction(member);
      tree->AddChild(separator);
    } else {
      // No channel command is marked as the configuration, unlike in AppendFunctionCommands.
      auto* command = new CNetworkChannelItemCommand;
      command->SetNodeName(member->GetDisplayText());
      command->SetFunction(member);
      tree->AddChild(command);
    }
  }
}

}  // namespace

// --- state commands -------------------------------------------------------------------------------------

CConnectDisconnectCommand::CConnectDisconnectCommand() : m_sDisconnect(IDS_DISCONNECT), m_sConnect(IDS_CONNECT) {}

// The icon shows the present state while the text names the action that follows: a connected item
// has the connected icon and the text "disconnect".
void CConnectDisconnectCommand::UpdateIcon() {
  if (m_pItem) m_hIcon = ItemIcon(m_pItem->IsConnected() ? IDI_CONNECTED : IDI_DISCONNECTED);
}

void CConnectDisconnectCommand::UpdateText() {
  if (m_pItem) m_sName = m_pItem->IsConnected() ? m_sDisconnect : m_sConnect;
}

int CConnectDisconnectCommand::Execute() {
  if (!m_pItem) return 0;
  // The state is asked at the moment of the call, not taken from the text last shown, which may be
  // out of date.
  const bool answer = m_pItem->IsConnected() ? m_pItem->Disconnect() : m_pItem->Connect(true);
  // Done after a failure as well, so that icon and text follow the item's real state and not the
  // answer.
  UpdateIcon();
  UpdateText();
  return answer ? 1 : 0;
}

CStartStopRefreshCommand::CStartStopRefreshCommand() : m_sStart(IDS_START_REFRESH), m_sStop(IDS_STOP_REFRESH) {}

// An item without a DTM wrapper counts as refreshing: the command then offers to stop, and Execute
// calls StopRefresh.
bool CStartStopRefreshCommand::RefreshStopped() const {
  return m_pItem && m_pItem->GetDtmWrapper() && m_pItem->GetDtmWrapper()->IsRefreshStopped();
}

void CStartStopRefreshCommand::UpdateIcon() {
  if (m_pItem) m_hIcon = ItemIcon(RefreshStopped() ? IDI_REFRESH_STOPPED : IDI_REFRESH_RUNNING);
}

void CStartStopRefreshCommand::UpdateText() {
  if (m_pItem) m_sName = RefreshStopped() ? m_sStart : m_sStop;
}

int CStartStopRefreshCommand::Execute() {
  if (!m_pItem) return 0;
  // The false leaves the children out: only this item's refresh starts or stops.
  const bool answer = RefreshStopped() ? m_pItem->StartRefresh(false) : m_pItem->StopRefresh(false);
  UpdateIcon();
  UpdateText();
  return answer ? 1 : 0;
}

// --- separator and the item commands --------------------------------------------------------------------

CCommandSeperator::CCommandSeperator() { m_sName = u"Seperator"; }

// A bound separator takes its state from its function, so these four calls refuse and change
// nothing; an unbound one behaves like any other command.
bool CCommandSeperator::Show() { return m_pFunction ? false : CItemCommand::Show(); }
bool CCommandSeperator::Hide() { return m_pFunction ? false : CItemCommand::Hide(); }
bool CCommandSeperator::Enable() { return m_pFunction ? false : CItemCommand::Enable(); }
bool CCommandSeperator::Disable() { return m_pFunction ? false : CItemCommand::Disable(); }
bool CCommandSeperator::IsVisible() const {
  return m_pFunction ? FunctionShown(m_pFunction) : CItemCommand::IsVisible();
}
bool CCommandSeperator::IsEnabled() const {
  return m_pFunction ? FunctionEnabled(m_pFunction) : CItemCommand::IsEnabled();
}

CDeleteDtmItemCommand::CDeleteDtmItemCommand() { m_sName = CStdStr<WCHAR>(IDS_REMOVE); }

void CDeleteDtmItemCommand::SetTarget(CNetworkItem* item, INetworkView* view) {
  m_pItem = item;
  m_pView = view;
  m_hIcon = ItemIcon(IDI_REMOVE);
}

// Nothing of this command is touched after the view's answer. Keep it so: the call may delete the
// item whose tree holds the command.
int CDeleteDtmItemCommand::Execute() { return m_pView && m_pView->DeleteItem(m_pItem) ? 1 : 0; }

CRenameDtmItemCommand::CRenameDtmItemCommand() { m_sName = CStdStr<WCHAR>(IDS_RENAME); }

void CRenameDtmItemCommand::SetTarget(CNetworkItem* item, INetworkView* view) {
  m_pItem = item;
  m_pView = view;
  m_hIcon = ItemIcon(IDI_RENAME);
}

int CRenameDtmItemCommand::Execute() { return m_pView && m_pView->RenameItem(m_pItem) ? 1 : 0; }

CScanningDevicesCommand::CScanningDevicesCommand() {
  m_sName = CStdStr<WCHAR>(IDS_SCANNING_DEVICES);
  m_hIcon = ItemIcon(IDI_SCANNING);
}

// For a channel item 1 means that the scan was started, not that it has ended.
int CScanningDevicesCommand::Execute() { return m_pItem && m_pItem->Scan() ? 1 : 0; }

void CNetworkDtmItemCommand::SetFunction(CDtmFunctionBase* function) { m_pFunction = function; }

// Replaces whatever icon the command had, including the one set by MarkConfiguration.
void CNetworkDtmItemCommand::UpdateIcon() {
  if (m_pFunction) m_hIcon = m_pFunction->LoadIcon(16, 16);
}

// The invoke id is needed only for the call and is dropped afterwards.
int CNetworkDtmItemCommand::Execute() {
  CStdStr<WCHAR> invokeId;
  return m_pFunction && m_pFunction->OpenDefault(invokeId) ? 1 : 0;
}

bool CNetworkDtmItemCommand::IsVisible() const { return FunctionShown(m_pFunction); }
bool CNetworkDtmItemCommand::IsEnabled() const { return FunctionEnabled(m_pFunction); }

void CNetworkDtmItemCommand::MarkConfiguration() {
  m_dState2 = 1;
  m_hIcon = ItemIcon(IDI_CONFIGURATION);
}

// --- tools, wizards and documents -----------------------------------------------------------------------

HICON CNetworkDtmItemTool::GetIcon(int width, int height) {
  // The function's own icon comes first; the stock icon serves both a tool without a function and
  // a function that yields no icon.
  if (HICON icon = m_pFunction ? m_pFunction->LoadIcon(width, height) : nullptr) return icon;
  return ItemIcon(IDI_ITEM_TOOL);
}

int CNetworkDtmItemTool::Execute() {
  if (!m_pFunction) return 0;
  // Lives until the return expression has been evaluated, so the main window takes input again
  // only once the function has answered.
  MainWindowWaits waits;
  CStdStr<WCHAR> invokeId;
  return m_pFunction->OpenDefault(invokeId) ? 1 : 0;
}

int CNetworkDtmItemTool::ExecuteWith(LONG first, CIDtmActiveXControlEvents* second) {
  if (!m_pFunction) return 0;
  MainWindowWaits waits;
  CStdStr<WCHAR> invokeId;
  return m_pFunction->Open(first, second, invokeId) ? 1 : 0;
}

// Leaves the main window enabled, unlike the two calls that open a function.
int CNetworkDtmItemTool::Activate(LONG value) {
  CStdStr<WCHAR> invokeId;
  return m_pFunction && m_pFunction->ActivateInstance(value, invokeId) ? 1 : 0;
}

// Without a function the answer is 0 and `value` stays as the caller left it.
int CNetworkDtmItemTool::QueryInstance(LONG* value) {
  return m_pFunction && m_pFunction->QueryLastInstance(value) ? 1 : 0;
}

LONG CNetworkDtmItemTool::GetHelpId() const { return m_pFunction ? m_pFunction->GetHelpId() : 0; }
bool CNetworkDtmItemTool::IsVisible() const { return FunctionShown(m_pFunction); }
bool CNetworkDtmItemTool::IsEnabled() const { return FunctionEnabled(m_pFunction); }

HICON CNetworkDtmItemWizard::GetIcon(int width, int height) {
  if (HICON icon = m_pFunction ? m_pFunction->LoadIcon(width, height) : nullptr) return icon;
  return ItemIcon(IDI_ITEM_WIZARD);
}

// Opens the function without disabling the main window, which a tool's Execute does.
int CNetworkDtmItemWizard::Execute() {
  CStdStr<WCHAR> invokeId;
  return m_pFunction && m_pFunction->OpenDefault(invokeId) ? 1 : 0;
}

LONG CNetworkDtmItemWizard::GetHelpId() const { return m_pFunction ? m_pFunction->GetHelpId() : 0; }
bool CNetworkDtmItemWizard::IsVisible() const { return FunctionShown(m_pFunction); }
bool CNetworkDtmItemWizard::IsEnabled() const { return FunctionEnabled(m_pFunction); }

// --- the trees ------------------------------------------------------------------------------------------

bool BuildToolTree(CNetworkDtmItem* item) {
  bool built = false;
  auto tree = BuildNodeTree<CItemToolTree, CNetworkDtmItemTool>(item, u"Tools", built);
  // The item receives the raw pointer, null when no root member is called "Tools". Without a
  // functions document the item's present tree is left alone; wizards and documents follow the
  // same rule.
  if (built) item->SetToolTree(tree.release());
  return built;
}

bool BuildWizardTree(CNetworkDtmItem* item) {
  bool built = false;
  auto tree = BuildNodeTree<CItemWizardTree, CNetworkDtmItemWizard>(item, u"Wizards", built);
  if (built) item->SetWizardTree(tree.release());
  return built;
}

bool BuildDocumentTree(CNetworkDtmItem* item) {
  bool built = false;
  auto tree = BuildNodeTree<CItemDocumentTree, CNetworkDtmItemDocument>(item, u"Documents", built);
  if (built) item->SetDocumentTree(tree.release());
  return built;
}

bool BuildCommandTree(CNetworkDtmItem* item) {
  if (!item || !item->GetFunctions()) return false;
  CDtmFunctions* functions = item->GetFunctions();
  auto tree = std::make_unique<CItemCommandTree>();
  tree->SetNodeName(functions->GetDisplayText());
  const bool device = item->GetItemKind() == kItemDevice;
  const bool internal = item->GetIdentifier() == u"Internal";

  auto* connect = new CConnectDisconnectCommand;
  connect->SetItem(item);
  tree->AddChild(connect);
  // Stays null for an item that is not a device; `remove` and `rename` likewise stay null when
  // their command is left out.
  CStartStopRefreshCommand* refresh = nullptr;
  if (device) {
    refresh = new CStartStopRefreshCommand;
    refresh->SetItem(item);
    tree->AddChild(refresh);
  }
  // Left out only for an internal item that is no device, whose fixed part is the connect command
  // alone. A device that is not internal gets connect, refresh, separator, remove, rename; an
  // internal device gets the same without remove.
  if (!internal || device) tree->AddChild(new CCommandSeperator);
  CDeleteDtmItemCommand* remove = nullptr;
  if (!internal) {
    remove = new CDeleteDtmItemCommand;
    // The view is taken as it is now: a tree built before the item has its view leaves remove and
    // rename answering 0.
    remove->SetTarget(item, item->GetView());
    tree->AddChild(remove);
  }
  CRenameDtmItemCommand* rename = nullptr;
  if (device) {
    rename = new CRenameDtmItemCommand;
    rename->SetTarget(item, item->GetView());
    tree->AddChild(rename);
  }
  if (item->CanScan()) {
    tree->AddChild(new CCommandSeperator);
    auto* scan = new CScanningDevicesCommand;
    scan->SetItem(item);
    tree->AddChild(scan);
  }

  // A separator before the functions when one of them shows in the menu: a group or function other than
  // the three tree groups, or a standard function that is not the configuration.
  if (!tree->GetChildren().empty()) {
    // Adds at most one separator, at the first member that qualifies. With "Tools" and the
    // configuration function alone there is none, and the configuration follows the fixed commands
    // directly; one further function puts the separator before them all. Whether a member is
    // currently hidden is not asked.
    for (CDtmFunctionBase* member : MembersOf(functions)) {
      if (IsTreeName(member)) continue;
      if (member->IsGroup() || !AsStandardFunction(member) || !IsConfigurationFunction(member)) {
        tree->AddChild(new CCommandSeperator);
        break;
      }
    }
  }
  AppendFunctionCommands(tree.get(), functions);

  item->SetCommandTree(tree.release());
  // These pointers lead into the tree just handed over. The null ones are passed on too, so that
  // the item keeps no pointer to a command of an earlier tree.
  item->SetConnectCommand(connect);
  item->SetRefreshCommand(refresh);
  item->SetDeleteCommand(remove);
  item->SetRenameCommand(rename);
  // The constructor only loads both texts; these calls choose the name and icon that fit the
  // item's state, so the menu is right before the first execution.
  connect->UpdateText();
  connect->UpdateIcon();
  if (refresh) {
    refresh->UpdateText();
    refresh->UpdateIcon();
  }
  return true;
}

bool BuildChannelCommandTree(CNetworkFdtChannelItem* item) {
  if (!item || !item->GetFunctions()) return false;
  auto tree = std::make_unique<CItemCommandTree>();
  tree->SetNodeName(u"Standard");
  if (item->CanScan()) {
    auto* scan = new CScanningDevicesCommand;
    scan->SetItem(item);
    tree->AddChild(scan);
  }
  // The separator needs something on both sides: the scan command above and at least one channel
  // function below.
  if (!tree->GetChildren().empty() && !item->GetFunctions()->GetMembers().empty())
    tree->AddChild(new CCommandSeperator);
  AppendChannelCommands(tree.get(), item->GetFunctions());
  // An empty tree is stored as well, when the channel can neither scan nor has functions; the
  // answer is still true.
  item->SetCommandTree(tree.release());
  return true;
}
