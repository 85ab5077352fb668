/*
 * Implements the scripted page and the table that makes it. The table copies the real rows and
 * swaps their create functions, so the view builds these pages through its usual path. Each page
 * takes its script from a shared map when it is constructed and writes its calls to one shared
 * log, so scripts have to be set before the view makes the page.
 */
#include "testing/property_pages/StandInPage.h"

#include <array>
#include <utility>

namespace property_pages {

namespace {

// Not owned. Null turns logging off, so a test resets it before its vector goes away.
std::vector<std::string>* g_log = nullptr;

std::map<int, StandInScript>& Scripts() {
  static std::map<int, StandInScript> scripts;
  return scripts;
}

// The id is a template argument because a row's create is a plain function pointer that receives
// only the host.
template <int Id>
std::unique_ptr<korvel::dtm_vantra::CPageBase> MakeStandIn(CWnd* host) {
  return std::make_unique<CStandInPage>(Id, host);
}

template <std::size_t... Ids>
constexpr std::array<std::unique_ptr<korvel::dtm_vantra::CPageBase> (*)(CWnd*), sizeof...(Ids)> Makers(
    std::index_sequence<Ids...>) {
  return {&MakeStandIn<static_cast<int>(Ids)>...};
}

}  // namespace

void SetStandInLog(std::vector<std::string>* log) { g_log = log; }

// The script is copied here, and an id without one gets the defaults. Later changes through
// StandInTable::Script don't reach this page.
CStandInPage::CStandInPage(int id, CWnd* host) : CPageBase(0, host), script(Scripts()[id]), m_nId(id) {
  // The I/O topics' dialogs hold the function grid.
  korvel::dtm_vantra::RegisterIoGridClass();
}

CStandInPage::~CStandInPage() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CStandInPage::DestroyWindow() {
  // The flag keeps "Destroy" to one entry per page, however often this is called.
  if (m_hWnd != nullptr && !m_bDestroyed) Log("Destroy");
  m_bDestroyed = true;
  return CPageBase::DestroyWindow();
}

void CStandInPage::Log(const std::string& call) const {
  if (g_log != nullptr) g_log->push_back(std::to_string(m_nId) + ":" + call);
}

BOOL CStandInPage::Create(UINT templateId, CWnd* parent) {
  Log("Create");
  // The refused call is already in the log, and no window exists afterwards.
  if (!script.create) return FALSE;
  return CPageBase::Create(templateId, parent);
}

BOOL CStandInPage::OnInitDialog() {
  CPageBase::OnInitDialog();
  m_Edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(60, 60, 200, 80), this, kStandInEdit);
  m_Grid.Create(u"", WS_CHILD | WS_VISIBLE, CRect(60, 90, 200, 150), this, kStandInGrid);
  AttachHelpButton(48, 1, static_cast<BYTE>(100 + m_nId), 0);
  return TRUE;
}

void CStandInPage::GridPostsFunctionChanged(int row, LPARAM changed) {
  m_Grid.GetParent()->PostMessage(korvel::dtm_vantra::WM_IO_FUNCTION_CHANGED, static_cast<WPARAM>(row), changed);
}

LRESULT CStandInPage::GridSendsRowSelected(int row) {
  return m_Grid.GetParent()->SendMessage(korvel::dtm_vantra::WM_IO_ROW_SELECTED, static_cast<WPARAM>(row), 0);
}

LRESULT CStandInPage::OnIoFunctionChanged(int row, LPARAM changed) {
  Log("FunctionChanged " + std::to_string(row) + " " + std::to_string(changed));
  return script.functionChangedAnswer;
}

LRESULT CStandInPage::OnIoRowSelected(int row) {
  Log("RowSelected " + std::to_string(row));
  return script.rowSelectedAnswer;
}

void CStandInPage::SetPlacement(int left, int top, int right, int bottom) {
  Log("Place");
  CPageBase::SetPlacement(left, top, right, bottom);
}

bool CStandInPage::Refresh(bool /*full*/) {
  Log("Refresh");
  return true;
}

bool CStandInPage::IsApplicable() {
  Log("IsApplicable");
  return script.applicable;
}

bool CStandInPage::IsAvailable() {
  Log("IsAvailable");
  return script.available;
}

bool CStandInPage::Apply(bool /*keepShown*/) {
  Log("Apply");
  return script.apply;
}

bool CStandInPage::CanLeave() {
  Log("CanLeave");
  return script.canLeave;
}

void CStandInPage::OnRemovedFromTree() { Log("Removed"); }

StandInTable::StandInTable(bool realMotor) {
  static constexpr auto kMakers = Makers(std::make_index_sequence<korvel::dtm_vantra::kPropertyPageCount>());
  for (const auto& row : korvel::dtm_vantra::PropertyPageTable()) {
    korvel::dtm_vantra::PropertyPageRow copy = row;
    if (!(realMotor && row.id == korvel::dtm_vantra::kPageMotor))
      copy.create = kMakers[static_cast<std::size_t>(row.id)];
    m_Rows.push_back(copy);
  }
}

StandInScript& StandInTable::Script(int id) { return Scripts()[id]; }

void StandInTable::ResetScripts() { Scripts().clear(); }

CStandInPage* StandInTable::Page(korvel::dtm_vantra::CPropertiesManager& view, int id) {
  return dynamic_cast<CStandInPage*>(view.FindPage(id));
}

}  // namespace property_pages
