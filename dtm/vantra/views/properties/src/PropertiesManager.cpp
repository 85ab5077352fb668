#include "dtm/vantra/views/properties/PropertiesManager.h"

#include <algorithm>

#include "common/DebugTrace.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/FunctionResources.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardSummary.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/help.h"

namespace korvel::dtm_vantra {

namespace {

constexpr std::uint16_t kSensorIndex = 0x4010;

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

// The C locale's lower case of the letters A to Z; every other character stays.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

struct TopicKey {
  std::u16string_view key;  // lower case
  int topic;                // -1: the key sets only the row
  bool group;
  int row;  // -1: the key leaves the row
  bool onlyOnDigitalIo;
};

// The keys in the order they are compared: every matching key applies its effect.
constexpr TopicKey kTopicKeys[] = {
    {u"motorsensors", 0, true, -1, false},
    {u"io", 10, true, -1, false},
    {u"controller", 3, true, -1, false},
    {u"motor", 0, false, -1, false},
    {u"rotorposition", 1, false, -1, false},
    {u"sensorspeed", 2, false, -1, false},
    {u"modeofoperation", 3, false, -1, false},
    {u"enable", 4, false, -1, false},
    {u"setvalue", 5, false, -1, false},
    {u"speedramp", 8, false, -1, false},
    {u"offset", 9, false, -1, false},
    {u"pgain", 11, false, -1, false},
    {u"ixrgain", 11, false, -1, false},
    {u"digitalio", 10, false, -1, false},
    {u"analoginputs", 11, false, -1, false},
    {u"analogoutputs", 12, false, -1, false},
    {u"currentlimit", 6, false, -1, false},
    {u"stop", -1, false, 4, true},
    {u"d1", -1, false, 0, false},
    {u"d2", -1, false, 1, false},
    {u"d3", -1, false, 2, false},
    {u"d4", -1, false, 3, false},
    {u"a1", -1, false, 0, false},
    {u"a2", -1, false, 1, false},
    {u"p1", -1, false, 2, false},
    {u"p2", -1, false, 3, false},
    {u"p3", -1, false, 4, false},
    {u"p4", -1, false, 5, false},
    {u"ao1", -1, false, 0, false},
    {u"ao2", -1, false, 1, false},
};

void ApplyKey(std::u16string_view token, PropertiesTopic& topic) {
  if (token.empty()) return;
  for (const TopicKey& key : kTopicKeys) {
    if (key.key != token) continue;
    if (key.onlyOnDigitalIo && topic.topic != kPageDigitalIo) continue;
    if (key.topic >= 0) {
      topic.topic = key.topic;
      topic.group = key.group;
    }
    if (key.row >= 0) topic.row = key.row;
  }
}

// The encoder's debounce in the debug trace, with the process clock's milliseconds.
void TraceEncoder(const char16_t* step) {
  korvel::common::DebugTrace(std::u16string(step) + u", timestamp=" +
                             korvel::text::Utf8ToUtf16(std::to_string(korvel::system::Clock::Process().Now())) + u"\n");
}

// The page that shows the item (its item data).
CPageBase* ItemPage(const CTreeCtrl& tree, HTREEITEM item) {
  return item != nullptr ? reinterpret_cast<CPageBase*>(tree.GetItemData(item)) : nullptr;
}

}  // namespace

PropertiesTopic ParsePropertiesTopic(const std::u16string& path) {
  PropertiesTopic topic;
  std::u16string token;
  // One pass over the path: its length bounds the work, whatever it holds.
  auto finish = [&] {
    std::size_t begin = 0, end = token.size();
    while (begin < end && IsBlank(token[begin])) ++begin;
    while (end > begin && IsBlank(token[end - 1])) --end;
    ApplyKey(std::u16string_view(token).substr(begin, end - begin), topic);
    token.clear();
  };
  for (char16_t c : path) {
    if (c == u':' || c == u'/' || c == u'\r' || c == u'\n') {
      finish();
    } else if (token.size() <= 32) {
      // No key is longer: a longer token matches nothing however it goes on.
      token.push_back(Lower(c));
    }
  }
  finish();
  return topic;
}

int FindTopicItem(std::span<const TopicTreeItem> items, const PropertiesTopic& topic) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].page != topic.topic) continue;
    if (!items[i].group || topic.group) return static_cast<int>(i);
  }
  return -1;
}

std::vector<TopicTreeItem> TopicTreeOf(std::span<const PropertyPageRow> pages) {
  std::vector<TopicTreeItem> items;
  for (PropertyGroup group :
       {PropertyGroup::kMotorSensors, PropertyGroup::kController, PropertyGroup::kInputsOutputs}) {
    bool first = true;
    for (const PropertyPageRow& row : pages) {
      if (row.group != group) continue;
      if (first) items.push_back({row.id, true});
      first = false;
      items.push_back({row.id, false});
    }
  }
  return items;
}

BEGIN_MESSAGE_MAP(CPropertiesManager, CExtStandaloneResizableDialogHelpProvider)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_PROPERTIES_HELP, &CPropertiesManager::OnHelpButton)
ON_NOTIFY(TVN_SELCHANGING, IDC_PROPERTIES_TREE, &CPropertiesManager::OnSelChanging)
ON_NOTIFY(TVN_SELCHANGED, IDC_PROPERTIES_TREE, &CPropertiesManager::OnSelChanged)
END_MESSAGE_MAP()

CPropertiesManager::CPropertiesManager(CWnd* parent, std::span<const PropertyPageRow> pages)
    : CExtStandaloneResizableDialogHelpProvider(IDD_PROPERTIES_VIEW, parent), m_Rows(pages) {
  m_Font.CreateFont(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, u"MS Shell Dlg 2");
  m_TitleFont.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, u"MS Shell Dlg 2");
}

CPropertiesManager::~CPropertiesManager() {
  if (m_hWnd != nullptr) DestroyWindow();
  if (CParameterDictionary* dictionary = &GetDictionary()) dictionary->RemoveCallbackFromAll(this);
}

void CPropertiesManager::SelectTopic(const std::u16string& path) { m_Topic = ParsePropertiesTopic(path); }

bool CPropertiesManager::AttachDeviceType(CDtmVantraDeviceTypeImpl* owner) {
  if (owner == nullptr) return false;
  if (!AttachModel(owner)) return false;
  m_RegisteredEntries.clear();
  return GetDictionary().AddCallbackToAll(this);
}

CHelpSinkProvider* CPropertiesManager::GetHelpSink() {
  if (CHelpSinkProvider* sink = CPropertiesManagerBase::GetHelpSink()) return sink;
  return CPropertiesManagerBase::GetOwner();
}

CPageBase* CPropertiesManager::FindPage(int id) const {
  for (const Page& page : m_Pages) {
    if (page.row->id == id) return page.page.get();
  }
  return nullptr;
}

CPageBase* CPropertiesManager::PageOf(HTREEITEM item) const { return ItemPage(m_Tree, item); }

CPageBase* CPropertiesManager::GetShownPage() const { return m_hCurrent != nullptr ? PageOf(m_hCurrent) : nullptr; }

int CPropertiesManager::PredecessorOf(int id) const {
  for (const PropertyPageRow& row : m_Rows) {
    if (row.id == id) return row.predecessor;
  }
  return -1;
}

CRect CPropertiesManager::PageArea() {
  CRect area;
  if (CWnd* box = GetDlgItem(IDC_PROPERTIES_AREA)) {
    box->GetWindowRect(&area);
    ScreenToClient(&area);
  }
  return area;
}

// --- opening ------------------------------------------------------------------------------------------------

BOOL CPropertiesManager::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_Tree.SubclassDlgItem(IDC_PROPERTIES_TREE, this);
  CWaitCursor cursor;
  m_bReady = false;
  // While the view is open the update loop leaves the controller to it.
  if (CDtmVantraDeviceTypeImpl* owner = CPropertiesManagerBase::GetOwner()) {
    owner->OnModalToolOpened();
    m_bDataChange = true;
  }
  if (!CheckCommunication(false)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (IsControllerEnabled()) {
    ShowMessageDialog(0, CStdStr<WCHAR>(Text(IDS_PROPERTIES_CONTROLLER_ENABLED).c_str()));
    EndDialog(IDCANCEL);
    return TRUE;
  }
  DisableInputsOutputs();
  ResetObject4020Sub1();
  // A page that cannot be made ends the view: no later step works without its pages.
  if (!CreatePages()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  BuildTree();
  SelectInitialTopic();
  CHelpIdDisposer::SetHelpSink(GetHelpSink());
  m_Anchors.Start(*this);
  m_Anchors.Add(*this, IDC_PROPERTIES_TREE, 0, 0, 0, 100);
  m_Anchors.Add(*this, IDOK, 100, 100, 100, 100);
  m_Anchors.Add(*this, IDCANCEL, 100, 100, 100, 100);
  m_Anchors.Add(*this, IDC_PROPERTIES_HELP, 100, 100, 100, 100);
  m_Anchors.Add(*this, IDC_PROPERTIES_AREA, 0, 0, 100, 100);
  m_Anchors.Add(*this, IDC_PROPERTIES_SEPARATOR, 0, 100, 100, 100);
  SetTimer(kUpdateTimer, kTimerPeriod);
  m_pKeyFilter =
      std::make_unique<korvel::ui::CKeyPreTranslation>([this](MSG* message) { return FilterTreeKey(message); });
  m_pKeyFilter->Install();
  m_bReady = true;
  return TRUE;
}

BOOL CPropertiesManager::FilterTreeKey(const MSG* message) {
  if (message == nullptr || message->message != WM_KEYDOWN || message->hwnd != m_Tree.m_hWnd) return FALSE;
  return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 ? TRUE : FALSE;
}

bool CPropertiesManager::CreatePages() {
  m_Pages.clear();
  for (const PropertyPageRow& row : m_Rows) {
    if (row.create == nullptr) continue;
    std::unique_ptr<CPageBase> page = row.create(this);
    if (page == nullptr) return false;
    page->AttachModel(&GetDictionary(), &GetInputsOutputs());
    if (!page->Create(row.dialog, this)) return false;
    m_Pages.push_back(Page{&row, std::move(page)});
  }
  for (const Page& page : m_Pages) {
    if (!page.page->AttachHost(this, this)) break;
  }
  return true;
}

void CPropertiesManager::BuildTree() {
  struct Group {
    PropertyGroup group;
    UINT text;
  };
  constexpr Group kGroups[] = {{PropertyGroup::kMotorSensors, IDS_PROPERTIES_GROUP_MOTOR},
                               {PropertyGroup::kController, IDS_PROPERTIES_GROUP_CONTROLLER},
                               {PropertyGroup::kInputsOutputs, IDS_PROPERTIES_GROUP_IO}};
  for (const Group& group : kGroups) {
    // The group's pages in tree order: every page of the motor group, the others when available (the enable
    // page and the I/O pages may be missing from a controller).
    std::vector<CPageBase*> children;
    for (const Page& page : m_Pages) {
      if (page.row->group != group.group) continue;
      const bool always = group.group == PropertyGroup::kMotorSensors ||
                          (group.group == PropertyGroup::kController && page.row->id != kPageEnable);
      if (always || page.page->IsAvailable()) children.push_back(page.page.get());
    }
    if (children.empty()) continue;
    const HTREEITEM item = m_Tree.InsertItem(Text(group.text).c_str());
    m_Tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(children.front()));
    for (CPageBase* page : children) {
      const HTREEITEM child = m_Tree.InsertItem(page->GetTitle().c_str(), item);
      m_Tree.SetItemData(child, reinterpret_cast<DWORD_PTR>(page));
    }
    m_Tree.Expand(item, TVE_EXPAND);
    if (group.group == PropertyGroup::kController) m_hControllerGroup = item;
  }
  const CRect area = PageArea();
  for (HTREEITEM root = m_Tree.GetRootItem(); root != nullptr; root = m_Tree.GetNextSiblingItem(root)) {
    for (HTREEITEM child = m_Tree.GetChildItem(root); child != nullptr; child = m_Tree.GetNextSiblingItem(child)) {
      PageOf(child)->SetPlacement(area.left, area.top, area.right, area.bottom);
    }
  }
  for (HTREEITEM root = m_Tree.GetRootItem(); root != nullptr; root = m_Tree.GetNextSiblingItem(root)) {
    for (HTREEITEM child = m_Tree.GetChildItem(root); child != nullptr; child = m_Tree.GetNextSiblingItem(child)) {
      PageOf(child)->Refresh(true);
    }
  }
  RemovePagesThatDoNotApply();
}

void CPropertiesManager::SelectInitialTopic() {
  std::vector<TopicTreeItem> items;
  std::vector<HTREEITEM> handles;
  for (HTREEITEM root = m_Tree.GetRootItem(); root != nullptr; root = m_Tree.GetNextSiblingItem(root)) {
    CPageBase* page = PageOf(root);
    items.push_back({page != nullptr ? page->GetPageId() : -1, true});
    handles.push_back(root);
    for (HTREEITEM child = m_Tree.GetChildItem(root); child != nullptr; child = m_Tree.GetNextSiblingItem(child)) {
      items.push_back({PageOf(child)->GetPageId(), false});
      handles.push_back(child);
    }
  }
  const int at = FindTopicItem(items, m_Topic);
  const HTREEITEM found = at >= 0 ? handles[static_cast<std::size_t>(at)] : nullptr;
  // Nothing matches: no page shows until the user picks a topic.
  if (found == nullptr) return;
  {
    // The selection by program: the handlers below have nothing to ask or show yet.
    const bool ready = m_bReady;
    m_bReady = false;
    m_hCurrent = found;
    m_Tree.SelectItem(found);
    m_bReady = ready;
  }
  m_Tree.EnsureVisible(found);
  ShowItem(found);
}

void CPropertiesManager::ShowItem(HTREEITEM item) {
  CPageBase* page = PageOf(item);
  m_hCurrent = item;
  if (page == nullptr) return;
  page->SetSelectedRow(m_Topic.row);
  page->InsertIntoTabOrder(GetDlgItem(IDOK));
  page->ShowPage();
  page->UpdateWindow();
}

void CPropertiesManager::HideCurrentPage() {
  if (CPageBase* page = GetShownPage()) page->HidePage();
}

// --- the tree ---------------------------------------------------------------------------------------------

void CPropertiesManager::OnSelChanging(NMHDR* header, LRESULT* result) {
  *result = FALSE;
  const auto* change = reinterpret_cast<NMTREEVIEW*>(header);
  const HTREEITEM next = change->itemNew.hItem;
  const HTREEITEM previous = change->itemOld.hItem;
  // The motor group's item never changes the page shown: nothing to ask.
  if (next == m_Tree.GetRootItem()) return;
  if (previous == nullptr || next == nullptr || previous == next) return;
  // The page on screen is the one to leave: after a click on the motor group's item (which selects it without
  // showing its page) that is still the page shown before.
  CPageBase* page = GetShownPage();
  if (page == nullptr) return;
  page->SetReportErrors(false);
  m_bMayLeave = page->CanLeave();
  page->SetReportErrors(true);
  if (!m_bMayLeave) *result = TRUE;
}

void CPropertiesManager::OnSelChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  const HTREEITEM next = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
  if (next == nullptr || next == m_Tree.GetRootItem()) return;
  if (!m_bMayLeave || next == m_hCurrent) return;
  CPageBase* shown = GetShownPage();
  CPageBase* page = PageOf(next);
  if (shown != nullptr && shown != page) shown->HidePage();
  ShowItem(next);
  m_Tree.EnsureVisible(next);
  m_Tree.SetFocus();
}

// --- OK, Cancel, Help -------------------------------------------------------------------------------------

void CPropertiesManager::OnOK() {
  bool finished = false;
  {
    CWaitCursor cursor;
    if (CPageBase* page = GetShownPage()) {
      if (!page->CanLeave() || !page->Apply(false)) {
        ShowItem(m_hCurrent);
        return;
      }
      page->HidePage();
    }
    if (GetRegisteredEntries().empty()) {
      // Nothing to write: the view closes as if everything was written.
      finished = true;
    } else {
      CStartupWizardSummary summary;
      summary.Applies(this, &GetDictionary(), &GetInputsOutputs(), 0);
      if (summary.Create(IDD_STARTUP_SUMMARY, this)) {
        summary.ShowWindow(SW_HIDE);
        finished = summary.OnWizardFinish() != FALSE;
        summary.DestroyWindow();
      }
    }
  }
  if (finished) {
    EndDialog(IDOK);
  } else if (m_hCurrent != nullptr) {
    ShowItem(m_hCurrent);
  }
}

void CPropertiesManager::OnCancel() {
  // While the controller's inputs would enable it with the configuration it had, the view stays open.
  if (!CheckCommunication(true) || CheckDigitalInputStates(true)) EndDialog(IDCANCEL);
}

void CPropertiesManager::OnHelpButton() {
  CPageBase* page = PageOf(m_Tree.GetSelectedItem());
  if (page != nullptr && page->m_hWnd != nullptr) {
    page->SendMessage(WM_COMMANDHELP);
  } else {
    SendMessage(WM_COMMANDHELP);
  }
}

BOOL CPropertiesManager::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_HELP) {
    if ((GetStyle() & WS_CHILD) == 0) OnHelpButton();
    return TRUE;
  }
  return CExtStandaloneResizableDialogHelpProvider::OnWndMsg(message, wParam, lParam, result);
}

void CPropertiesManager::OnSize(UINT /*type*/, int cx, int cy) {
  m_Anchors.Apply(*this, cx, cy);
  // The pages stretch with the page area.
  const CRect area = PageArea();
  if (area.IsRectEmpty()) return;
  for (const Page& page : m_Pages) {
    if (page.page->m_hWnd != nullptr && !page.page->GetPlacement().IsRectEmpty()) page.page->MoveWindow(&area, TRUE);
  }
}

// --- re-evaluation of the topics ----------------------------------------------------------------------------

void CPropertiesManager::RemovePagesThatDoNotApply() {
  bool removed = true;
  while (removed) {
    removed = false;
    for (HTREEITEM root = m_Tree.GetRootItem(); root != nullptr && !removed; root = m_Tree.GetNextSiblingItem(root)) {
      for (HTREEITEM child = m_Tree.GetChildItem(root); child != nullptr; child = m_Tree.GetNextSiblingItem(child)) {
        CPageBase* page = PageOf(child);
        const int id = page->GetPageId();
        if (page->IsApplicable()) {
          m_HiddenPages.erase(id);
          continue;
        }
        if (child == m_hCurrent) {
          page->HidePage();
          m_hCurrent = nullptr;
        }
        m_HiddenPages[id] = page;
        page->OnRemovedFromTree();
        m_Tree.DeleteItem(child);
        removed = true;
        break;
      }
    }
  }
}

HTREEITEM CPropertiesManager::FindChildItem(int id) const {
  HTREEITEM found = nullptr;
  for (HTREEITEM root = m_Tree.GetRootItem(); root != nullptr; root = m_Tree.GetNextSiblingItem(root)) {
    for (HTREEITEM child = m_Tree.GetChildItem(root); child != nullptr; child = m_Tree.GetNextSiblingItem(child)) {
      if (PageOf(child)->GetPageId() == id) found = child;
    }
  }
  return found;
}

void CPropertiesManager::ReinsertHiddenPages() {
  if (m_hControllerGroup == nullptr) return;
  for (const auto& [id, page] : m_HiddenPages) {
    if (id < 0 || id > 9) continue;
    HTREEITEM after = nullptr;
    // Up the chain of predecessors until one is in the tree; the chain is as long as the table at most.
    int predecessor = PredecessorOf(id);
    for (std::size_t steps = 0; predecessor != -1 && after == nullptr && steps <= m_Rows.size(); ++steps) {
      after = FindChildItem(predecessor);
      if (after == nullptr) predecessor = PredecessorOf(predecessor);
    }
    if (after == nullptr) continue;
    const HTREEITEM next = m_Tree.GetNextSiblingItem(after);
    if (next != nullptr && PageOf(next) == page) continue;
    if (FindChildItem(id) != nullptr) continue;
    const HTREEITEM item = m_Tree.InsertItem(page->GetTitle().c_str(), m_Tree.GetParentItem(after), after);
    m_Tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(page));
  }
}

void CPropertiesManager::UpdateRotorPositionItem(bool add) {
  const HTREEITEM item = FindChildItem(kPageRotorPosition);
  CPageBase* page = FindPage(kPageRotorPosition);
  if (item != nullptr) {
    page->HidePage();
    if (!add) {
      if (item == m_hCurrent) m_hCurrent = nullptr;
      page->OnRemovedFromTree();
      m_Tree.DeleteItem(item);
    }
    return;
  }
  const HTREEITEM group = m_Tree.GetRootItem();
  if (!add || page == nullptr || group == nullptr || !page->IsAvailable()) return;
  const HTREEITEM first = m_Tree.GetChildItem(group);
  const HTREEITEM inserted = m_Tree.InsertItem(page->GetTitle().c_str(), group, first != nullptr ? first : TVI_FIRST);
  m_Tree.SetItemData(inserted, reinterpret_cast<DWORD_PTR>(page));
  const CRect area = PageArea();
  page->SetPlacement(area.left, area.top, area.right, area.bottom);
  page->Refresh(false);
}

void CPropertiesManager::ReleaseFunction3AnalogInputs() {
  for (const auto& input : GetInputsOutputs().GetAnalogInputs()) {
    std::int64_t function = 0;
    CParameterReference& selection = input->GetFunctionalitySelection();
    if (selection.GetValue(function) && function == 3) selection.SetValue(0);
  }
}

void CPropertiesManager::QueueRotorPositionUpdate(CWnd* page, bool add) {
  if (!m_bReady) return;
  CWnd* second = add ? static_cast<CWnd*>(this) : GetParent();
  Queue(kRotorPosition, {page != nullptr ? page->m_hWnd : nullptr, second != nullptr ? second->m_hWnd : nullptr});
}

void CPropertiesManager::Queue(int action, WindowPair windows) { m_Actions[action] = windows; }

bool CPropertiesManager::ValueChanged(CParameterEntry* entry) {
  if (entry == nullptr) return true;
  const std::uint16_t index = entry->GetIndex();
  if (index == kSensorIndex && (entry->GetSubIndex() == 2 || entry->GetSubIndex() == 3)) {
    if (CPageBase* sensor = FindPage(kPageSpeedSensor)) {
      CWnd* edit = sensor->GetRefocusControl();
      EncoderPulseChange(sensor->m_hWnd, edit != nullptr ? edit->m_hWnd : nullptr);
    }
  } else if (index == kModeIndex) {
    if (m_bReady)
      Queue(kModeChange, {FindPage(kPageModeOfOperation) ? FindPage(kPageModeOfOperation)->m_hWnd : nullptr, m_hWnd});
  } else if (index == kAnalogFunctionsIndex) {
    CPageBase* setValue = FindPage(kPageSetValue);
    if (setValue != nullptr && setValue->m_hWnd != nullptr && setValue->IsWindowVisible() && m_bReady) {
      CWnd* combo = setValue->GetRefocusControl();
      Queue(kSetValueChange, {setValue->m_hWnd, combo != nullptr ? combo->m_hWnd : nullptr});
    }
  }
  return true;
}

void CPropertiesManager::EncoderPulseChange(HWND panel, HWND edit) {
  if (!m_bReady) return;
  TraceEncoder(u"OnEncoderPulseNumberChange");
  KillTimer(kEncoderTimer);
  m_EncoderQueue[1] = {panel, edit};
  SetTimer(kEncoderTimer, kTimerPeriod);
}

void CPropertiesManager::Suspend(bool suspend) {
  if (suspend == m_bRedrawSuspended) return;
  m_bRedrawSuspended = suspend;
  if (suspend) ++m_nRedrawBursts;
  SetRedraw(suspend ? FALSE : TRUE);
  m_Tree.SetRedraw(suspend ? FALSE : TRUE);
  if (!suspend) {
    Invalidate();
    m_Tree.Invalidate();
  }
}

void CPropertiesManager::OnTimer(UINT_PTR id) { RunQueuedActions(id); }

void CPropertiesManager::RunQueuedActions(UINT_PTR id) {
  // Each pass carries out what is queued; an action that queues more (3, 2 and 4) starts a new pass, so that
  // what it queued runs in the same tick. Every pass takes at least one action off the queue.
  for (;;) {
    if (!m_EncoderQueue.empty()) {
      if (id != kEncoderTimer) return;
      KillTimer(kEncoderTimer);
      TraceEncoder(u"ExecEncoderPulseNumberChange");
      const WindowPair pair = m_EncoderQueue[1];
      if (FindPage(kPageSpeedSensor) != nullptr) {
        Queue(kReinsert, pair);
        Queue(kRemove, pair);
        Queue(kRefocus, pair);
      }
      m_EncoderQueue.erase(1);
      id = kUpdateTimer;
    }
    if (m_Actions.empty()) {
      if (m_bRedrawSuspended) Suspend(false);
      return;
    }
    Suspend(true);
    if (id != kUpdateTimer) return;
    // What each action does; it answers whether the pass starts again.
    using Row = korvel::DispatchRow<int, bool (*)(CPropertiesManager&, const WindowPair&)>;
    static constexpr auto kActions = korvel::DispatchTableOf<Row>({
        {kModeChange,
         [](CPropertiesManager& view, const WindowPair& pair) {
           if (CPageBase* mode = view.FindPage(kPageModeOfOperation)) {
             mode->Apply(true);
             if (CPageBase* analog = view.FindPage(kPageAnalogInputs)) analog->Apply(true);
             view.Queue(kReinsert, pair);
             view.Queue(kRemove, pair);
           }
           return true;
         }},
        {kRotorPosition,
         [](CPropertiesManager& view, const WindowPair& pair) {
           view.UpdateRotorPositionItem(pair.second == view.m_hWnd);
           return true;
         }},
        {kSetValueChange,
         [](CPropertiesManager& view, const WindowPair& pair) {
           // The user was choosing in the type combo: it has the focus again once the tree is done.
           if (::IsWindow(pair.first) && ::IsWindow(pair.second) && view.FindPage(kPageSetValue) != nullptr) {
             view.Queue(kReinsert, pair);
             view.Queue(kRemove, pair);
             view.Queue(kRefocus, pair);
           }
           return true;
         }},
        {kReinsert,
         [](CPropertiesManager& view, const WindowPair&) {
           view.ReinsertHiddenPages();
           return false;
         }},
        {kRemove,
         [](CPropertiesManager& view, const WindowPair&) {
           view.RemovePagesThatDoNotApply();
           return false;
         }},
        {kRefocus,
         [](CPropertiesManager&, const WindowPair& pair) {
           if (pair.second != nullptr && ::IsWindow(pair.second)) CWnd::FromHandle(pair.second)->SetFocus();
           return false;
         }},
    });
    bool again = false;
    // In this order: the tree's own changes first, then what they queued.
    for (int action : {kRotorPosition, kModeChange, kSetValueChange, kReinsert, kRemove, kRefocus}) {
      const auto queued = m_Actions.find(action);
      if (queued == m_Actions.end()) continue;
      const WindowPair pair = queued->second;
      m_Actions.erase(queued);
      again = korvel::Dispatch(kActions.Rows(), action, *this, pair);
      if (again) break;
    }
    if (!again) return;
  }
}

// --- closing ----------------------------------------------------------------------------------------------

void CPropertiesManager::RestoreMasks() {
  SetMasks(GetSavedDigitalMask(), GetSavedAnalogMask());
  WriteInputOutputMasks(true);
}

void CPropertiesManager::OnDestroy() {
  m_pKeyFilter.reset();
  KillTimer(kUpdateTimer);
  KillTimer(kEncoderTimer);
  // Closed without a completed OK (Cancel, the close box, a page that could not be made): the controller
  // gets its input functions back.
  if (AreInputsOutputsDisabled()) RestoreMasks();
  if (m_bDataChange) {
    m_bDataChange = false;
    if (CDtmVantraDeviceTypeImpl* owner = CPropertiesManagerBase::GetOwner()) owner->OnModalToolClosed();
  }
  m_hCurrent = nullptr;
  for (Page& page : m_Pages) {
    if (page.page->m_hWnd == nullptr) continue;
    page.page->SetReportErrors(false);
    page.page->DestroyWindow();
  }
  m_Pages.clear();
  m_HiddenPages.clear();
  m_Actions.clear();
  m_EncoderQueue.clear();
  Default();
}

bool RunPropertiesView(CDtmVantraDeviceTypeImpl& owner, const std::u16string& path) {
  CPropertiesManager view;
  view.SelectTopic(path);
  if (!view.AttachDeviceType(&owner)) return false;
  return view.DoModal() == IDOK;
}

}  // namespace korvel::dtm_vantra
