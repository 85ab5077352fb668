/*
 * Implements the pages of an options dialog on top of m_pOptions, which reads and stores options
 * by group and name. The pages share a cycle: ReadOptions copies options into members, data
 * exchange and message handlers keep members and controls in step, and ApplyOptions stores the
 * members. Pages made only of check boxes just hand a binding list to CCheckBoxPage. Reading and
 * applying can happen while a page has no window, so both ask HasWindow before touching controls.
 * The user level on the advanced page leaves this cycle, as choosing one stores it at once.
 */
#include "frame/options/OptionsPages.h"

#include <algorithm>
#include <array>

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "common/MessageDialog.h"
#include "common/StdString.h"
#include "frame/options/OptionsProvider.h"
#include "resource.h"

namespace {

// The languages with a display name and a restart notice of their own, in the order of their texts.
constexpr std::array<const char16_t*, 7> kLanguageCodes = {u"en", u"de", u"fr", u"es", u"it", u"ja", u"zh-CN"};

// The index is also the offset into two runs of string resources, names and restart notices, so a
// new language needs a text at the same place in both. "fr" gives 2. The comparison is exact:
// "zh-cn" is not found and gives -1.
int LanguageIndex(const std::u16string& code) {
  const auto* found = std::find(kLanguageCodes.begin(), kLanguageCodes.end(), code);
  return found == kLanguageCodes.end() ? -1 : static_cast<int>(found - kLanguageCodes.begin());
}

constexpr DWORD kExtendedRightAligned = 0x1000;
constexpr const char16_t* kProgramLanguage = u"en";

std::u16string LoadText(UINT id) { return CStdStr<WCHAR>(id); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Check box pages

CCheckBoxPage::CCheckBoxPage(UINT templateId, UINT titleId, std::vector<Binding> bindings)
    : CPageBase(templateId), m_Bindings(std::move(bindings)), m_Values(m_Bindings.size(), 0), m_TitleId(titleId) {}

std::u16string CCheckBoxPage::GetPageTitle() const { return LoadText(m_TitleId); }

// m_Values runs parallel to m_Bindings: entry i is the state of the control in binding i. This
// moves the states in either direction, depending on the exchange object.
void CCheckBoxPage::DoDataExchange(CDataExchange* dx) {
  CPageBase::DoDataExchange(dx);
  for (std::size_t index = 0; index < m_Bindings.size(); ++index)
    DDX_Check(dx, m_Bindings[index].controlId, m_Values[index]);
}

// Fills only the members; the boxes change with the next exchange towards the controls. After a
// failure, the entries before the failing one already hold new values.
bool CCheckBoxPage::ReadOptions() {
  for (std::size_t index = 0; index < m_Bindings.size(); ++index) {
    bool value = false;
    if (!m_pOptions->GetBooleanOption(m_Bindings[index].group, m_Bindings[index].name, value)) return false;
    m_Values[index] = value ? 1 : 0;
  }
  return true;
}

bool CCheckBoxPage::ApplyOptions() {
  if (m_pOptions == nullptr) return false;
  // Without a window there are no boxes to ask, and the values from ReadOptions are stored again
  // unchanged.
  if (HasWindow()) UpdateData(TRUE);
  for (std::size_t index = 0; index < m_Bindings.size(); ++index) {
    // The first refused option ends the loop, with the ones before it already stored.
    if (!m_pOptions->SetBooleanOption(m_Bindings[index].group, m_Bindings[index].name, m_Values[index] != 0)) {
      return false;
    }
  }
  return true;
}

// Answers from m_Values and not from the control, so after a click UpdateData(TRUE) has to run
// first. A control without a binding counts as unchecked.
bool CCheckBoxPage::IsChecked(int controlId) const {
  for (std::size_t index = 0; index < m_Bindings.size(); ++index) {
    if (m_Bindings[index].controlId == controlId) return m_Values[index] != 0;
  }
  return false;
}

// The news box can be used only while the start page box is checked, so a click on the latter has
// to be noticed at once. Disabling the news box does not clear it, and its value is still stored
// on apply.
BEGIN_MESSAGE_MAP(CPageOptionsProgramStart, CCheckBoxPage)
ON_BN_CLICKED(IDC_SHOW_START_PAGE, &CPageOptionsProgramStart::OnShowStartPage)
END_MESSAGE_MAP()

CPageOptionsProgramStart::CPageOptionsProgramStart()
    : CCheckBoxPage(IDD_PAGE_PROGRAM_START, IDS_PAGE_PROGRAM_START,
                    {{IDC_SHOW_STARTUP_WIZARD, u"ProgramStart", u"ShowStartupWizard"},
                     {IDC_SCAN_AT_START, u"ProgramStart", u"ScanControllersAtStart"},
                     {IDC_SHOW_START_PAGE, u"ProgramStart", u"ShowStartPage"},
                     {IDC_CHECK_NEWS, u"ProgramStart", u"CheckNews"}}) {}

BOOL CPageOptionsProgramStart::OnInitDialog() {
  CCheckBoxPage::OnInitDialog();
  EnableCheckNews();
  return TRUE;
}

void CPageOptionsProgramStart::DoDataExchange(CDataExchange* dx) {
  CCheckBoxPage::DoDataExchange(dx);
  // Values have just gone to the controls, so the start page box may have changed without a click.
  // In the saving direction OnShowStartPage does this itself.
  if (!dx->m_bSaveAndValidate) EnableCheckNews();
}

void CPageOptionsProgramStart::EnableCheckNews() {
  if (CWnd* news = GetDlgItem(IDC_CHECK_NEWS)) news->EnableWindow(IsChecked(IDC_SHOW_START_PAGE) ? TRUE : FALSE);
}

void CPageOptionsProgramStart::OnShowStartPage() {
  // Brings the clicked state into m_Values, where EnableCheckNews looks it up; without this it
  // would act on the state before the click.
  UpdateData(TRUE);
  EnableCheckNews();
}

// A page with nothing but yes/no options needs only its binding list: the base class reads, shows
// and applies them.
CPageOptionsController::CPageOptionsController()
    : CCheckBoxPage(IDD_PAGE_CONTROLLER, IDS_PAGE_CONTROLLER,
                    {{IDC_SCAN_CONTROLLERS, u"Controller", u"ScanControllers"}}) {}

CPageOptionsVirtualController::CPageOptionsVirtualController()
    : CCheckBoxPage(IDD_PAGE_VIRTUAL_CONTROLLER, IDS_PAGE_VIRTUAL_CONTROLLER,
                    {{IDC_SCAN_VIRTUAL, u"VirtualController", u"ScanVirtualControllers"}}) {}

// ---------------------------------------------------------------------------------------------------------
// Online

BEGIN_MESSAGE_MAP(CPageOptionsOnline, CCheckBoxPage)
ON_EN_CHANGE(IDC_REFRESH_EDIT, &CPageOptionsOnline::OnRateTyped)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CPageOptionsOnline::CPageOptionsOnline()
    : CCheckBoxPage(IDD_PAGE_ONLINE, IDS_PAGE_ONLINE,
                    {{IDC_CONNECT_AT_START, u"Online", u"ConnectControllerAtStart"},
                     {IDC_CONNECT_ON_SELECT, u"Online", u"ConnectControllerOnSelect"},
                     {IDC_REFRESH_ON_CONNECT, u"Online", u"StartRefreshOnConnect"}}) {}

// Attaches the slider and the edit to their members, which has to happen before any other method
// uses m_Slider or m_RateEdit.
void CPageOptionsOnline::DoDataExchange(CDataExchange* dx) {
  CCheckBoxPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_REFRESH_SLIDER, m_Slider);
  DDX_Control(dx, IDC_REFRESH_EDIT, m_RateEdit);
}

BOOL CPageOptionsOnline::OnInitDialog() {
  CCheckBoxPage::OnInitDialog();
  SetDlgItemInt(IDC_REFRESH_MIN, static_cast<UINT>(kMinimumRate));
  SetDlgItemInt(IDC_REFRESH_MAX, static_cast<UINT>(kMaximumRate));
  // Slider and edit get the same limits that ApplyOptions enforces, so the three have to change
  // together.
  m_Slider.SetRange(static_cast<int>(kMinimumRate), static_cast<int>(kMaximumRate));
  m_Slider.SetTicFreq(100);
  m_RateEdit.SetValueKind(CZubExtEdit::kDecimal);
  m_RateEdit.SetIntegerRange(kMinimumRate, kMaximumRate);
  m_RateEdit.SetUnitText(u"ms");
  return TRUE;
}

bool CPageOptionsOnline::ReadOptions() {
  if (!CCheckBoxPage::ReadOptions()) return false;
  if (!m_pOptions->GetRangeValue(u"Online", u"RefreshRate", m_nRefreshRate)) return false;
  // Without a window the rate just stays in m_nRefreshRate.
  if (HasWindow()) ShowRate();
  return true;
}

void CPageOptionsOnline::ShowRate() {
  // The slider takes an int, so it receives the low 32 bits of the rate, while the edit gets the
  // full number. A rate of 4294967396 would ask the slider for position 100.
  m_Slider.SetPos(static_cast<int>(static_cast<std::int32_t>(m_nRefreshRate & 0xFFFFFFFF)));
  m_RateEdit.SetIntegerValue(m_nRefreshRate);
}

void CPageOptionsOnline::OnRateTyped() {
  // The edit holds the typed number also while it lies outside its range.
  std::int64_t value = 0;
  // The result is ignored on purpose: it is false for a number outside the range, and the slider
  // should follow the typing even then.
  m_RateEdit.GetIntegerValue(value);
  m_Slider.SetPos(static_cast<int>(static_cast<std::int32_t>(value & 0xFFFFFFFF)));
  m_Slider.Invalidate();
}

void CPageOptionsOnline::OnHScroll(UINT code, UINT, CScrollBar* bar) {
  // The edit follows the slider once the user lets it go.
  if (bar != nullptr && bar->GetSafeHwnd() != m_Slider.GetSafeHwnd()) return;
  if (code == TB_ENDTRACK || code == TB_THUMBPOSITION) m_RateEdit.SetIntegerValue(m_Slider.GetPos());
}

// The edit is read first, then the check boxes are stored, then the rate. If a check box option is
// refused, the rate is not stored either.
bool CPageOptionsOnline::ApplyOptions() {
  if (m_pOptions == nullptr) return false;
  if (HasWindow()) {
    std::int64_t typed = 0;
    m_RateEdit.GetIntegerValue(typed);  // false for a number outside the range, which is limited below
    m_nRefreshRate = typed;
  }
  if (!CCheckBoxPage::ApplyOptions()) return false;
  // Only the stored number is limited: a typed number below kMinimumRate is stored as
  // kMinimumRate, while m_nRefreshRate and the edit keep what was typed.
  const std::int64_t rate = std::clamp(m_nRefreshRate, kMinimumRate, kMaximumRate);
  return m_pOptions->SetRangeValue(u"Online", u"RefreshRate", rate);
}

// ---------------------------------------------------------------------------------------------------------
// Language

void CLangInfoText::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  ModifyStyle(WS_CLIPCHILDREN, 0);
  ModifyStyleEx(0, kExtendedRightAligned);
  // The cast gives null unless the widget is a QLabel, and then only the window styles above are
  // changed.
  if (auto* label = qobject_cast<QLabel*>(GetWidget())) {
    // Red text on the parent's own background.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This is a copy of the palette, so the new colour takes effect only through setPalette.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(230, 0, 0));
    label->setPalette(palette);
  }
}

void CLangInfoText::SetNotice(const std::u16string& text) {
  m_Notice = text;
  SetWindowText(text);
  Invalidate();
}

// CBN_SELENDOK comes when the user settles on a row, not when the list is closed without a choice.
BEGIN_MESSAGE_MAP(CPageOptionsLanguage, CPageBase)
ON_CBN_SELENDOK(IDC_LANGUAGE_COMBO, &CPageOptionsLanguage::OnLanguageChosen)
END_MESSAGE_MAP()

CPageOptionsLanguage::CPageOptionsLanguage() : CPageBase(IDD_PAGE_LANGUAGE) {}

std::u16string CPageOptionsLanguage::GetPageTitle() const { return LoadText(IDS_PAGE_LANGUAGE); }

// A code without a name of its own is shown as it is: "ja" loads the text at offset 5, while an
// unlisted "pt" appears as "pt".
std::u16string CPageOptionsLanguage::DisplayName(const std::u16string& code) {
  const int index = LanguageIndex(code);
  return index < 0 ? code : LoadText(static_cast<UINT>(IDS_LANGUAGE_NAME_FIRST + index));
}

std::u16string CPageOptionsLanguage::RestartNotice(const std::u16string& code) {
  // An unlisted code gives -1, which is raised to 0, so its notice is the English one.
  const int index = std::max(0, LanguageIndex(code));
  return LoadText(static_cast<UINT>(IDS_LANGUAGE_NOTICE_FIRST + index));
}

void CPageOptionsLanguage::DoDataExchange(CDataExchange* dx) {
  CPageBase::DoDataExchange(dx);
  DDX_Control(dx, IDC_LANGUAGE_COMBO, m_Languages);
  DDX_Control(dx, IDC_LANGUAGE_NOTICE, m_Notice);
}

BOOL CPageOptionsLanguage::OnInitDialog() {
  CPageBase::OnInitDialog();
  // The notice sits on the bottom of the page, hidden until another language is chosen.
  CRect client;
  GetClientRect(&client);
  CRect notice;
  m_Notice.GetWindowRect(&notice);
  // GetWindowRect answers in screen coordinates, so the rectangle is converted before it is
  // compared with the client area. With a client bottom of 300 and a notice from 200 to 240, the
  // shift is 60 and the notice ends up from 260 to 300.
  ScreenToClient(&notice);
  notice.OffsetRect(0, client.bottom - notice.bottom);
  m_Notice.MoveWindow(&notice, FALSE);
  m_Notice.ShowWindow(SW_HIDE);
  m_Anchors.Add(&m_Notice, CResizeAnchors::Anchor{0, 100, 100, 100});
  // ReadOptions may have run before the window existed and then could not fill the list, so it is
  // filled here from m_Codes. If ReadOptions comes later, it fills the list itself.
  FillLanguageList();
  return TRUE;
}

bool CPageOptionsLanguage::ReadOptions() {
  m_Codes.clear();
  // Has to run before the entries are fetched below, so that they are the refreshed ones.
  if (!m_pOptions->RefreshLanguageEntries()) return false;
  if (!m_pOptions->GetStringOption(u"Language", u"ActiveLanguage", m_SelectedCode)) return false;
  // Remembers the language in force at reading time, against which OnLanguageChosen decides about
  // the notice. ApplyOptions does not change it, so the notice stays up after applying.
  m_StartingCode = m_SelectedCode;
  if (!m_pOptions->GetOptionEntries(u"Language", u"ActiveLanguage", m_Codes)) return false;
  // English is the program's own language and has no language file: without it in the list, a user who
  // chose another language could never choose English again.
  if (std::find(m_Codes.begin(), m_Codes.end(), kProgramLanguage) == m_Codes.end()) {
    m_Codes.insert(m_Codes.begin(), kProgramLanguage);
  }
  if (HasWindow()) {
    FillLanguageList();
    m_Notice.ShowWindow(SW_HIDE);
  }
  return true;
}

void CPageOptionsLanguage::FillLanguageList() {
  m_Languages.ResetContent();
  m_NameToCode.clear();
  for (const std::u16string& code : m_Codes) {
    const std::u16string name = DisplayName(code);
    // The way back from a chosen row goes through its text, so it does not depend on the order of
    // the rows.
    m_NameToCode[name] = code;
    const int row = m_Languages.AddString(name.c_str());
    // AddString tells where the row landed, which is the index to select. If the selected code is
    // not in m_Codes, nothing is selected here.
    if (code == m_SelectedCode) m_Languages.SetCurSel(row);
  }
}

void CPageOptionsLanguage::OnLanguageChosen() {
  const int row = m_Languages.GetCurSel();
  if (row < 0) return;
  const auto found = m_NameToCode.find(m_Languages.GetLBText(row));
  if (found == m_NameToCode.end()) return;
  m_SelectedCode = found->second;
  // The text is the one for the newly chosen language. Starting from "de", choosing "fr" shows the
  // French notice, and going back to "de" hides it.
  m_Notice.SetNotice(RestartNotice(m_SelectedCode));
  if (m_SelectedCode != m_StartingCode) {
    m_Languages.Invalidate();
    m_Notice.ShowWindow(SW_SHOW);
  } else {
    m_Notice.ShowWindow(SW_HIDE);
  }
}

bool CPageOptionsLanguage::ApplyOptions() {
  if (m_pOptions == nullptr) return false;
  // No UpdateData is needed, because OnLanguageChosen keeps m_SelectedCode current.
  return m_pOptions->SetStringOption(u"Language", u"ActiveLanguage", m_SelectedCode);
}

// ---------------------------------------------------------------------------------------------------------
// Advanced

BEGIN_MESSAGE_MAP(CPageOptionsAdvanced, CPageBase)
ON_CBN_SELENDOK(IDC_LEVEL_COMBO, &CPageOptionsAdvanced::OnUserLevelChosen)
ON_BN_CLICKED(IDC_RESTORE_DEFAULTS, &CPageOptionsAdvanced::OnRestoreDefaults)
END_MESSAGE_MAP()

CPageOptionsAdvanced::CPageOptionsAdvanced() : CPageBase(IDD_PAGE_ADVANCED) {}

std::u16string CPageOptionsAdvanced::GetPageTitle() const { return LoadText(IDS_PAGE_ADVANCED); }

void CPageOptionsAdvanced::DoDataExchange(CDataExchange* dx) {
  CPageBase::DoDataExchange(dx);
  DDX_Control(dx, IDC_LEVEL_COMBO, m_Levels);
  DDX_Check(dx, IDC_BLACK_BACKGROUND, m_bBlackBackground);
}

bool CPageOptionsAdvanced::ReadOptions() {
  if (HasWindow()) FillUserLevels();
  bool black = false;
  if (!m_pOptions->GetBooleanOption(u"DataRecorder", u"BlackBackground", black)) return false;
  m_bBlackBackground = black ? 1 : 0;
  return true;
}

// Rows show the labels of one option while m_LevelNames holds the entries of another, matched by
// position: row 2 stands for m_LevelNames[2]. Both entry lists, and the rows, therefore have to
// keep the same order.
void CPageOptionsAdvanced::FillUserLevels() {
  m_Levels.ResetContent();
  m_LevelNames.clear();
  if (m_pOptions == nullptr) return;
  bool valid = false;
  // The list can be used only if the option is readable and true.
  m_Levels.EnableWindow(m_pOptions->GetBooleanOption(u"Advanced", u"SetUserLevelValid", valid) && valid);
  std::u16string currentLabel;
  std::vector<std::u16string> labels;
  const bool read = m_pOptions->GetOptionEntries(u"Advanced", u"SetUserLevel", m_LevelNames) &&
                    m_pOptions->GetStringOption(u"Advanced", u"SetUserLevelLabel", currentLabel) &&
                    m_pOptions->GetOptionEntries(u"Advanced", u"SetUserLevelLabel", labels);
  int current = -1;
  if (read && !labels.empty()) {
    for (const std::u16string& label : labels) {
      const int row = m_Levels.AddString(label.c_str());
      // The first matching label wins if two are equal.
      if (current < 0 && label == currentLabel) current = row;
    }
  } else {
    m_Levels.AddString(LoadText(IDS_LEVEL_NOT_DEFINED).c_str());
  }
  // Without a match, or with only the placeholder row, row 0 is selected.
  m_Levels.SetCurSel(std::max(current, 0));
}

void CPageOptionsAdvanced::OnUserLevelChosen() {
  const int row = m_Levels.GetCurSel();
  if (row < 0 || m_pOptions == nullptr) return;
  // The placeholder row may have no level name behind it, so the row is checked against the list.
  if (static_cast<std::size_t>(row) < m_LevelNames.size()) {
    // Takes effect at once: a protected level asks for its password, and the dialog's page list follows.
    m_pOptions->SetStringOption(u"Advanced", u"SetUserLevel", m_LevelNames[static_cast<std::size_t>(row)]);
  }
  // Reads the level back from the options, so if the change was refused the list returns to the
  // level still in force.
  FillUserLevels();
}

void CPageOptionsAdvanced::OnRestoreDefaults() {
  const int answer =
      ShowMessageDialog(1, CStdStr<WCHAR>(static_cast<unsigned>(IDS_RESTORE_DEFAULTS_WARNING)), CStdStr<WCHAR>(),
                        CStdStr<WCHAR>(), CStdStr<WCHAR>(static_cast<unsigned>(IDS_SETTINGS_CONTINUE)));
  if (answer != IDYES || m_pOptions == nullptr) return;
  // The pages hold copies of the old values, so they are reloaded, but only after the restore has
  // succeeded.
  if (m_pOptions->RestoreDefaults() && m_pDialog != nullptr) m_pDialog->ReloadPages();
}

// Only the background option waits for this; the user level was already stored when it was chosen.
bool CPageOptionsAdvanced::ApplyOptions() {
  if (m_pOptions == nullptr) return false;
  if (HasWindow()) UpdateData(TRUE);
  return m_pOptions->SetBooleanOption(u"DataRecorder", u"BlackBackground", m_bBlackBackground != 0);
}
