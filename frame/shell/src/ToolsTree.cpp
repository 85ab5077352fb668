/*
 * Shows the wizards and tools of one network device as a two-level tree, runs them on double click
 * or Enter, and offers the device's commands in a context menu. Messages drive the content: each
 * added device joins a list, and the latest one is shown. Tree items carry raw pointers to the
 * device's nodes, so the tree is cleared when that device goes, and its membership in the project
 * is checked before an entry runs.
 */
#include "frame/shell/ToolsTree.h"

#include <span>

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include "fdt/documents/DtmDeviceType.h"
#include "fdt/items/NetworkItems.h"
#include "frame/shell/ShellResources.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/image.h"

namespace {

// The image of a node by the id of its DTM function; 0 for a function without one.
using ImageRow = korvel::DispatchRow<LONG, int>;
// The targets are positions in the image list that CreateTree fills, so both must change together.
// Function 204 gives 5, the sixth icon loaded there.
constexpr auto kWizardImages = korvel::DispatchTableOf<ImageRow>({{201, 6}, {202, 7}, {203, 4}, {204, 5}, {205, 8}});
constexpr auto kToolImages = korvel::DispatchTableOf<ImageRow>({{101, 1}, {102, 2}, {104, 3}});

int ImageOf(std::span<const ImageRow> images, LONG functionId) {
  const ImageRow* row = korvel::FindRow(images, functionId);
  return row != nullptr ? row->target : 0;
}

}  // namespace

int WizardImage(LONG functionId) { return ImageOf(kWizardImages.Rows(), functionId); }

int ToolImage(LONG functionId) { return ImageOf(kToolImages.Rows(), functionId); }

BEGIN_MESSAGE_MAP(CToolsTreeCtrl, CExtTreeCtrlHelpProvider)
ON_MESSAGE(WM_ITEM_ADDED, &CToolsTreeCtrl::OnItemAdded)
ON_MESSAGE(WM_ITEM_REMOVED, &CToolsTreeCtrl::OnItemRemoved)
ON_MESSAGE(WM_ITEM_STATE, &CToolsTreeCtrl::OnItemState)
ON_MESSAGE(WM_ITEM_TEXT_CHANGED, &CToolsTreeCtrl::OnItemTextChanged)
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

bool CToolsTreeCtrl::SetStatusManager(CStatusManager* status) {
  m_pStatus = status;
  // A null manager just clears the pointer and counts as success.
  return !status || status->RegisterClient(this);
}

bool CToolsTreeCtrl::CreateTree(CWnd* parent, const RECT& rect, UINT id) {
  if (!Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, rect, parent, id)) return false;
  m_Images.Create(16, 16);
  // The order fixes the image numbers: 332 becomes 0, the image of the roots and of entries
  // without a known function, and 366 becomes 8.
  for (WORD icon : {332, 352, 350, 351, 353, 355, 356, 357, 366}) m_Images.Add(ResourceIcon(icon));
  SetImageList(&m_Images);
  return true;
}

// Drops the tree items and the shown item together, since the items point to nodes reached through
// it. The list of announced devices stays, which lets Rebuild start with this call.
void CToolsTreeCtrl::Clear() {
  DeleteAllItems();
  m_pCurrent = nullptr;
}

// Adds the leaves below a group, depth first, all directly under root. A group holding A and a
// subgroup with B and C yields A, B, C on one level. The flag selects the image table, because
// wizards and tools number their functions separately.
void CToolsTreeCtrl::Fill(HTREEITEM root, CItemNode* group, bool wizards) {
  std::vector<CItemNode*> entries;
  if (!group || !group->GetSubItems(&entries)) return;
  for (CItemNode* entry : entries) {
    std::vector<CItemNode*> children;
    if (entry->GetSubItems(&children)) {
      Fill(root, entry, wizards);  // a group's entries stand directly below the root
      continue;
    }
    // An entry that is neither wizard nor tool keeps both zeros and so gets image 0.
    LONG functionId = 0, helpId = 0;
    if (auto* wizard = dynamic_cast<CItemWizardBase*>(entry)) {
      functionId = wizard->GetFunctionId();
      helpId = wizard->GetHelpId();
    } else if (auto* tool = dynamic_cast<CItemToolBase*>(entry)) {
      functionId = tool->GetFunctionId();
      helpId = tool->GetHelpId();
    }
    const int image = wizards ? WizardImage(functionId) : ToolImage(functionId);
    const HTREEITEM node = InsertItem(entry->GetNodeName().c_str(), image, image, root);
    const auto id = static_cast<DWORD>(helpId);
    // The help id is split into four bytes, highest first: 0x01020304 is passed as 1, 2, 3, 4. The
    // node pointer stored beside it is what RunSelected reads back.
    SetItemDataWithHelpId(node, reinterpret_cast<DWORD_PTR>(entry), static_cast<BYTE>(id >> 24),
                          static_cast<BYTE>(id >> 16), static_cast<BYTE>(id >> 8), static_cast<BYTE>(id));
  }
}

// Empties the tree, then fills it from the device announced last. If no device is announced or the
// network cannot be locked, the tree stays empty.
void CToolsTreeCtrl::Rebuild() {
  Clear();
  if (m_Announced.empty() || !m_pProjects || !m_pProjects->LockNetwork()) return;
  CNetworkItem* item = m_Announced.back();
  // A listed device may have left the project meanwhile; then nothing is shown, and older devices
  // are not tried.
  m_pCurrent = m_pProjects->ContainsItem(item) ? item : nullptr;
  if (m_pCurrent) {
    const struct {
      CItemNode* tree;
      UINT text;
      DWORD helpId;
      bool wizards;
    } roots[] = {{m_pCurrent->GetWizardTree(), IDS_TOOLS_CONFIGURATION, kConfigurationHelpId, true},
                 {m_pCurrent->GetToolTree(), IDS_TOOLS_OPERATION, kOperationHelpId, false}};
    for (const auto& root : roots) {
      std::vector<CItemNode*> entries;
      // A root without entries is left out, so a device with tools but no wizards shows one root
      // only.
      if (!root.tree || !root.tree->GetSubItems(&entries)) continue;
      CStdStr<WCHAR> text;
      text.Load(root.text);
      const HTREEITEM node = InsertItem(text.c_str(), 0, 0);
      SetItemDataWithHelpId(node, reinterpret_cast<DWORD_PTR>(root.tree), static_cast<BYTE>(root.helpId >> 24), 0, 0,
                            0);
      Fill(node, root.tree, root.wizards);
      Expand(node, TVE_EXPAND);
    }
  }
  m_pProjects->UnlockNetwork();
}

// Only devices contained in the project are recorded; a null parent or item is ignored.
LRESULT CToolsTreeCtrl::OnItemAdded(WPARAM parent, LPARAM item) {
  CSingleLock lock(m_pLock);
  auto* added = reinterpret_cast<CNetworkItem*>(item);
  if (!parent || !added || !m_pProjects || !m_pProjects->LockNetwork()) return 0;
  const bool device = m_pProjects->ContainsItem(added) && dynamic_cast<CDeviceItem*>(added) != nullptr;
  if (device) m_Announced.push_back(added);
  // The network is released before Rebuild, which takes the lock itself.
  m_pProjects->UnlockNetwork();
  if (device) Rebuild();
  return 0;
}

LRESULT CToolsTreeCtrl::OnItemRemoved(WPARAM, LPARAM item) {
  CSingleLock lock(m_pLock);
  // The value names a removed item only as an identity: it is compared, never used.
  const auto* removed = reinterpret_cast<const CNetworkItem*>(item);
  // Removes every occurrence, as a device announced twice is listed twice. A null item matches
  // nothing, because OnItemAdded never stores one.
  std::erase(m_Announced, removed);
  if (!removed || removed == m_pCurrent) Clear();  // the project itself, or the shown item
  return 0;
}

LRESULT CToolsTreeCtrl::OnItemState(WPARAM, LPARAM) {
  CSingleLock lock(m_pLock);
  if (m_pProjects && m_pProjects->LockNetwork()) m_pProjects->UnlockNetwork();
  return 0;
}

LRESULT CToolsTreeCtrl::OnItemTextChanged(WPARAM, LPARAM) {
  CSingleLock lock(m_pLock);
  return 0;
}

// Runs the selected entry and tells whether something was started. Roots have no parent item and
// are refused, since they are only headings.
bool CToolsTreeCtrl::RunSelected() {
  const HTREEITEM selected = GetSelectedItem();
  if (!m_pProjects || !selected || !m_pCurrent || !GetParentItem(selected)) return false;
  // The entry belongs to the shown item, which must still be the project's.
  if (!m_pProjects->ContainsItem(m_pCurrent)) {
    Clear();
    return false;
  }
  // Read only after the check above, because the stored pointer is good only as long as the shown
  // item is.
  auto* entry = reinterpret_cast<CItemNode*>(GetItemData(selected));
  if (auto* wizard = dynamic_cast<CItemWizard*>(entry)) {
    // Function 201 goes to the startup handler if one is set; otherwise it executes like any other
    // wizard.
    if (wizard->GetFunctionId() == 201 && m_StartupWizard) {
      m_StartupWizard();
      return true;
    }
    wizard->Execute();
    return true;
  }
  if (auto* tool = dynamic_cast<CItemTool*>(entry)) {
    tool->Execute();
    return true;
  }
  // Fill lists every leaf, so an entry of another type can be selected but does nothing here.
  return false;
}

void CToolsTreeCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  RunSelected();
  CExtTreeCtrlHelpProvider::OnLButtonDblClk(flags, point);
}

void CToolsTreeCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_RETURN) RunSelected();
  CExtTreeCtrlHelpProvider::OnKeyDown(key, repeat, flags);
}

// A plain tree control does not move the selection on a right click, so it is done here. The
// context menu's commands still come from the shown device, not from the selected node.
void CToolsTreeCtrl::OnRButtonDown(UINT flags, CPoint point) {
  if (HTREEITEM node = HitTest(point)) SelectItem(node);
  CExtTreeCtrlHelpProvider::OnRButtonDown(flags, point);
}

namespace {
// The menu's own commands: far from ID_HELP and from every command of the main window.
constexpr UINT kFirstMenuCommand = 0x7000;
}  // namespace

// Appends the visible commands of a tree to a menu, recursing into those with children. The
// recursion shares both vectors, so ids stay unique across all submenus: a command's id is
// kFirstMenuCommand plus its index, making the third one 0x7002. Separators and submenu headings
// take no id.
void CToolsTreeCtrl::AddCommands(CMenu& menu, CItemNode* tree, std::vector<CItemCommandBase*>& commands,
                                 std::vector<std::unique_ptr<CMenu>>& submenus) {
  std::vector<CItemNode*> entries;
  if (tree == nullptr || !tree->GetSubItems(&entries)) return;
  for (CItemNode* node : entries) {
    auto* command = dynamic_cast<CItemCommandBase*>(node);
    if (command == nullptr || !command->IsVisible()) continue;
    if (command->IsSeparator()) {
      menu.AppendMenu(MF_SEPARATOR);
      continue;
    }
    // Text and icon are refreshed before they are read below.
    command->UpdateText();
    command->UpdateIcon();
    std::vector<CItemNode*> children;
    if (command->GetSubItems(&children)) {
      auto submenu = std::make_unique<CMenu>();
      submenu->CreatePopupMenu();
      AddCommands(*submenu, command, commands, submenus);
      menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()), command->GetText().c_str());
      // Moving the pointer leaves the menu object at the address just given to AppendMenu; the
      // vector keeps it alive while the menu is shown.
      submenus.push_back(std::move(submenu));
      continue;
    }
    const UINT id = kFirstMenuCommand + static_cast<UINT>(commands.size());
    commands.push_back(command);
    menu.AppendMenu(MF_STRING | (command->IsEnabled() ? MF_ENABLED : MF_GRAYED), id, command->GetText().c_str());
    if (command->GetCommandIcon() != nullptr) {
      if (QMenu* shown = menu.GetQMenu(); shown != nullptr && !shown->actions().isEmpty()) {
        // The icon goes to the last action, the one just appended, so nothing may be added in
        // between.
        shown->actions().constLast()->setIcon(
            QIcon(QPixmap::fromImage(korvel::ui::IconImage(command->GetCommandIcon()))));
      }
    }
  }
}

void CToolsTreeCtrl::OnContextMenu(CWnd*, CPoint point) {
  if (point.x == -1 && point.y == -1) {
    // From the keyboard: at the selected node, else at the window's corner.
    CRect rect;
    if (HTREEITEM selected = GetSelectedItem(); selected != nullptr && GetItemRect(selected, &rect, TRUE)) {
      point = CPoint(rect.left, rect.bottom);
      ClientToScreen(&point);
    } else {
      GetWindowRect(&rect);
      point = rect.TopLeft();
    }
  }
  CExtHelpContextMenu menu(this);
  std::vector<CItemCommandBase*> commands;
  std::vector<std::unique_ptr<CMenu>> submenus;
  // Both are remembered to be compared after the menu closes; they stay null if the network cannot
  // be locked.
  CNetworkItem* shown = nullptr;
  CItemCommandTree* projectCommands = nullptr;
  if (m_pProjects != nullptr && m_pProjects->LockNetwork()) {
    shown = m_pCurrent != nullptr && m_pProjects->ContainsItem(m_pCurrent) ? m_pCurrent : nullptr;
    if (shown != nullptr) {
      AddCommands(menu.Entries(), shown->GetCommandTree(), commands, submenus);
      // The items above it, nearest first, each in a submenu of its name; the project's last.
      for (CNetworkItem* above = shown->GetParent(); above != nullptr; above = above->GetParent()) {
        auto submenu = std::make_unique<CMenu>();
        submenu->CreatePopupMenu();
        AddCommands(*submenu, above->GetCommandTree(), commands, submenus);
        // An empty submenu has added no commands either, so dropping it leaves no gap in the ids.
        if (submenu->GetMenuItemCount() == 0) continue;
        menu.Entries().AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()), above->GetDisplayText().c_str());
        submenus.push_back(std::move(submenu));
      }
      projectCommands = m_pProjects->GetProjectCommands();
      auto submenu = std::make_unique<CMenu>();
      submenu->CreatePopupMenu();
      AddCommands(*submenu, projectCommands, commands, submenus);
      if (submenu->GetMenuItemCount() > 0) {
        CStdStr<WCHAR> text;
        text.Load(IDS_TOOLS_PROJECT);
        menu.Entries().AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()), text.c_str());
        submenus.push_back(std::move(submenu));
      }
    }
    // Released before the menu opens, so the lock is not held while the user chooses.
    m_pProjects->UnlockNetwork();
  }
  const UINT chosen = menu.TrackCommand(point.x, point.y);
  // Anything outside the assigned range is ignored; with three commands only 0x7000 to 0x7002
  // pass.
  if (chosen < kFirstMenuCommand || chosen - kFirstMenuCommand >= commands.size()) return;
  // The menu's loop let anything happen: the entry runs only while its item (and the project) stay.
  if (m_pProjects == nullptr || !m_pProjects->LockNetwork()) return;
  // A different shown device or another project command tree means that the collected command
  // pointers may be stale, so nothing runs.
  const bool current = shown != nullptr && shown == m_pCurrent && m_pProjects->ContainsItem(shown) &&
                       m_pProjects->GetProjectCommands() == projectCommands;
  m_pProjects->UnlockNetwork();
  if (current) commands[chosen - kFirstMenuCommand]->Execute();
}

// Describes the shown device, whichever tree item is asked about. Without a DTM wrapper no output
// is touched, and without version information the two texts stay as the caller set them.
void CToolsTreeCtrl::GetItemHelpInfo(DWORD_PTR, std::u16string& text1, std::u16string& text2, int& value1, int& value2,
                                     int& value3, int& value4, int& value5) {
  auto* item = dynamic_cast<CNetworkDtmItem*>(m_pCurrent);
  CDtmWrapper* wrapper = item ? item->GetDtmWrapper() : nullptr;
  if (!wrapper) return;
  WORD software = 0, hardware = 0, application = 0, applicationVersion = 0;
  wrapper->GetVersion(&software, &hardware, &application, &applicationVersion);
  value1 = software;
  value2 = hardware;
  value3 = application;
  value4 = applicationVersion;
  value5 = 0;
  const CDtmDeviceType* type = wrapper->GetDeviceType();
  if (const CVersionInformation* version = type ? type->GetVersionInformation() : nullptr) {
    text1 = version->GetName();
    text2 = version->GetVersion();
  }
}
