// The header strip, its state label, the footer strip and the memory device context.
#include "controls/schema/SchemaFrame.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "controls/schema/SchemaResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/image.h"

namespace {

// BN_PUSHED, which a push-like button of the old button set sends besides BN_CLICKED.
constexpr UINT kButtonPushed = 2;

// Shared icons: the handles are stored and passed around here but not destroyed.
HICON Icon(WORD id, int size) { return korvel::ui::LoadSharedIcon(korvel::resources::ThisModule(), id, size, size); }

// The load result is not checked; text starts out empty for the case that there is no such string.
std::u16string ResourceString(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  return text;
}

// The child's window rectangle goes through screen coordinates to become relative to the parent's
// client area, which is what MoveWindow and painting in the parent expect.
CRect ChildRect(const CWnd& parent, const CWnd& child) {
  CRect rect;
  child.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CZubMemDC

CZubMemDC::CZubMemDC(CDC* target) : m_pDC(target) {
  // The context works in one of two ways. On a screen device, drawing goes to a bitmap that the
  // destructor copies to the target in one step, which avoids flicker. On a printer it goes
  // straight to the target's painter, so that output is not reduced to a bitmap.
  QPainter* painter = target != nullptr ? target->GetPainter() : nullptr;
  m_bMemDC = painter != nullptr && painter->device() != nullptr && painter->device()->devType() != QInternal::Printer;
  if (target != nullptr) target->GetClipBox(&m_rect);
  if (m_bMemDC) {
    CreateCompatibleDC(target);
    // The clip box can be empty, and a bitmap needs at least one pixel each way.
    m_bitmap.CreateCompatibleBitmap(target, std::max<LONG>(1, m_rect.Width()), std::max<LONG>(1, m_rect.Height()));
    m_pOldBitmap = SelectObject(&m_bitmap);
    // Lets callers draw in the target's coordinates: with a clip box of (100, 50, 300, 150) the
    // bitmap is 200 by 100, and a point at (100, 50) lands on its first pixel.
    SetWindowOrg(m_rect.left, m_rect.top);
  } else if (painter != nullptr) {
    AttachPainter(painter);
  }
  // A new bitmap has no defined content, so the area is filled with the target's background colour
  // before any drawing.
  if (target != nullptr) FillSolidRect(&m_rect, target->GetBkColor());
}

// The target must outlive this object, as the buffered picture is copied to it only here.
CZubMemDC::~CZubMemDC() {
  if (m_bMemDC) {
    // Source and destination use the same coordinates because the window origin was shifted in the
    // constructor.
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    // The bitmap has to leave the context before the context and the bitmap are deleted.
    if (m_pOldBitmap != nullptr) SelectObject(m_pOldBitmap);
    DeleteDC();
  } else {
    AttachPainter(nullptr);  // the target's painter stays the target's
  }
  m_bitmap.DeleteObject();
}

// ---------------------------------------------------------------------------------------------------------
// CQTHeaderLabel

BEGIN_MESSAGE_MAP(CQTHeaderLabel, CExtStandaloneResizableDialogHelpProvider)
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CQTHeaderLabel::CQTHeaderLabel(CWnd* parent)
    : CExtStandaloneResizableDialogHelpProvider(IDD_SCHEMA_HEADER_LABEL, parent) {}

CQTHeaderLabel::~CQTHeaderLabel() = default;

// Binds the controls to their members. The base class's OnInitDialog triggers this, so m_product
// and the others are usable once that call returns.
void CQTHeaderLabel::DoDataExchange(CDataExchange* dx) {
  CExtStandaloneResizableDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDC_HEADER_PRODUCT, m_product);
  DDX_Control(dx, IDC_HEADER_STATE_ICON, m_stateIcon);
  DDX_Control(dx, IDC_HEADER_STATE_TEXT, m_stateText);
}

BOOL CQTHeaderLabel::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  m_titleFont.CreateFont(24, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, 1 /* DEFAULT_CHARSET */, 0, 0, 0, 0,
                         u"MS Shell Dlg 2");
  m_product.SetFont(&m_titleFont, TRUE);
  m_product.Invalidate();
  m_idle = Icon(IDI_STATE_IDLE, 16);
  m_running = Icon(IDI_STATE_RUNNING, 16);
  m_runningAgain = Icon(IDI_STATE_RUNNING, 16);
  m_fault = Icon(IDI_STATE_FAULT, 16);
  m_disconnected = Icon(IDI_STATE_DISCONNECTED, korvel::ui::kStandardIconSize);
  m_paused = Icon(IDI_STATE_PAUSED, korvel::ui::kStandardIconSize);
  m_offline = Icon(IDI_STATE_OFFLINE, korvel::ui::kStandardIconSize);
  m_online = Icon(IDI_STATE_ONLINE, korvel::ui::kStandardIconSize);
  m_band = Icon(IDI_HEADER_BAND, korvel::ui::kStandardIconSize);
  // One row for each state: its text, the small image for the icon control and the large icon that
  // OnPaint draws. State 6, for example, shows the fault image with the online icon. Rows 3 and 4
  // share their pictures and differ in text; state 3 also blinks.
  const struct {
    int state;
    UINT text;
    HICON smallImage;
    HICON largeIcon;
  } table[] = {
      {0, IDS_SCHEMA_DISCONNECTED, m_idle, m_disconnected},
      {1, IDS_SCHEMA_PAUSED, m_idle, m_paused},
      {2, IDS_SCHEMA_OFFLINE, m_idle, m_offline},
      {3, IDS_SCHEMA_DISABLED, m_running, m_online},
      {4, IDS_SCHEMA_ENABLED, m_running, m_online},
      {5, IDS_SCHEMA_STOPPED, m_runningAgain, m_online},
      {6, IDS_SCHEMA_ERROR, m_fault, m_online},
      {7, IDS_SCHEMA_DISCONNECTED, m_idle, m_disconnected},
  };
  for (const auto& row : table) {
    // Each entry takes its own copy of the text, so the local table may go away.
    m_states[row.state] =
        std::make_unique<StateEntry>(StateEntry{ResourceString(row.text), row.smallImage, row.largeIcon});
  }
  // kInitialState has to be one of the rows above, because at() throws for a key that is missing.
  const StateEntry& initial = *m_states.at(kInitialState);
  m_stateIcon.SetIcon(initial.smallImage);
  m_stateText.SetWindowText(initial.text);
  return TRUE;
}

// Maps a resource id to the handle loaded in OnInitDialog, or null for an id that is not among the
// small images.
HICON CQTHeaderLabel::SmallImage(WORD id) const {
  const std::pair<WORD, HICON> images[] = {
      {IDI_STATE_IDLE, m_idle}, {IDI_STATE_RUNNING, m_running}, {IDI_STATE_FAULT, m_fault}};
  for (const auto& [imageId, icon] : images) {
    if (imageId == id) return icon;
  }
  return nullptr;
}

HICON CQTHeaderLabel::LargeIcon(WORD id) const {
  const std::pair<WORD, HICON> icons[] = {{IDI_STATE_ONLINE, m_online},
                                          {IDI_STATE_DISCONNECTED, m_disconnected},
                                          {IDI_STATE_PAUSED, m_paused},
                                          {IDI_STATE_OFFLINE, m_offline},
                                          {IDI_HEADER_BAND, m_band}};
  for (const auto& [iconId, icon] : icons) {
    if (iconId == id) return icon;
  }
  return nullptr;
}

// Records the state, starts or stops the blinking and then updates the two controls. The large
// icon is not a control; it follows through the repaint requested at the end.
void CQTHeaderLabel::SetState(int state) {
  m_nState = state;
  if (state == 3) {
    // State 3 is the blinking one. Setting a timer again under the same id replaces the running
    // one, so repeated calls do not pile up timers.
    m_nBlinkTimer = SetTimer(kBlinkTimer, m_nBlinkPeriod);
  } else if (m_hWnd != nullptr && m_nBlinkTimer != 0) {
    KillTimer(m_nBlinkTimer);
    m_nBlinkTimer = 0;
  }
  if (state == kInitialState) return;
  const auto entry = m_states.find(state);
  if (entry == m_states.end()) return;  // a state the table does not know changes nothing shown
  m_stateIcon.SetIcon(entry->second->smallImage);
  m_stateText.SetWindowText(entry->second->text);
  Invalidate(TRUE);
}

void CQTHeaderLabel::OnTimer(UINT_PTR id) {
  // A tick may still arrive after the state has changed; without the second test it would
  // overwrite the new state's icon.
  if (id != kBlinkTimer || m_nState != 3) return;
  // Alternates between the idle and the running image, one change a tick.
  m_stateIcon.SetIcon(m_bBlinkPhase ? m_idle : m_running);
  m_bBlinkPhase = !m_bBlinkPhase;
}

// Draws a strip of 32-pixel pictures behind the controls: the large icon right of the state text,
// two bands after it and ten before it. With the text ending at 296, x is 300, the bands follow at
// 332 and 364, and the others run from 268 down to -20, where the window clips them.
void CQTHeaderLabel::OnPaint() {
  CPaintDC dc(this);
  if (!m_stateIcon.IsWindowVisible() || !m_stateText.IsWindowVisible()) return;
  const auto entry = m_states.find(m_nState);
  QPainter* painter = dc.GetPainter();
  if (painter == nullptr) return;
  const int x = ChildRect(*this, m_stateText).right + 4;
  const int y = ChildRect(*this, m_stateIcon).top - 7;
  const auto draw = [&](HICON icon, int at) {
    const QImage image = korvel::ui::IconImage(icon);
    if (!image.isNull()) painter->drawImage(QRect(at, y, 32, 32), image);
  };
  // A state without an entry gets no large icon, but the bands are still drawn.
  if (entry != m_states.end()) draw(entry->second->largeIcon, x);
  draw(m_band, x + 32);
  draw(m_band, x + 64);
  for (int i = 1; i <= 10; ++i) draw(m_band, x - 32 * i);
}

void CQTHeaderLabel::OnDestroy() {
  CExtStandaloneResizableDialogHelpProvider::OnDestroy();
  // A SetState after this finds no entry and leaves the controls alone.
  m_states.clear();
  if (m_hWnd != nullptr && m_nBlinkTimer != 0) {
    KillTimer(m_nBlinkTimer);
    m_nBlinkTimer = 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// CQTSchemaHeader

BEGIN_MESSAGE_MAP(CQTSchemaHeader, CExtStandaloneResizableDialogHelpProvider)
ON_WM_SIZE()
END_MESSAGE_MAP()

CQTSchemaHeader::CQTSchemaHeader(CWnd* parent) : CExtStandaloneResizableDialogHelpProvider(IDD_SCHEMA_HEADER, parent) {}

CQTSchemaHeader::~CQTSchemaHeader() = default;

void CQTSchemaHeader::DoDataExchange(CDataExchange* dx) {
  CExtStandaloneResizableDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDC_HEADER_TITLE, m_title);
}

BOOL CQTSchemaHeader::OnInitDialog() {
  // The label is made with the header's window, before the header's own initialisation places it.
  auto label = std::make_unique<CQTHeaderLabel>(this);
  // The label is kept only if its window was created. Otherwise the pointer stays null, which the
  // uses in OnInitDialog and OnSize check for.
  if (label->Create(IDD_SCHEMA_HEADER_LABEL, this)) m_pHeaderLabel = std::move(label);
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  m_titleFont.CreateFont(20, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, 0 /* ANSI_CHARSET */, 0, 0,
                         4 /* ANTIALIASED_QUALITY */, 0, u"Verdana");
  m_title.SetFont(&m_titleFont, TRUE);
  if (m_pHeaderLabel != nullptr) {
    PlaceHeaderLabel();
    m_pHeaderLabel->ShowWindow(SW_SHOW);
  }
  return TRUE;
}

// Puts the label at the right edge with a margin of 4, centred vertically: a 300 by 32 label in an
// 800 by 40 header goes to (496, 4). The y is held at 0 or more when the label is taller than the
// header. Callers must have checked that the label exists.
void CQTSchemaHeader::PlaceHeaderLabel() {
  CRect client, labelClient;
  GetClientRect(&client);
  m_pHeaderLabel->GetClientRect(&labelClient);
  const int x = client.Width() - labelClient.Width() - 4;
  const int y = std::max<int>(0, (client.Height() - labelClient.Height()) / 2);
  m_pHeaderLabel->MoveWindow(x, y, labelClient.Width(), labelClient.Height(), TRUE);
}

void CQTSchemaHeader::OnSize(UINT type, int cx, int cy) {
  CExtStandaloneResizableDialogHelpProvider::OnSize(type, cx, cy);
  if (m_pHeaderLabel != nullptr && m_pHeaderLabel->m_hWnd != nullptr) PlaceHeaderLabel();
  // Size messages can arrive before the title control is bound; there is nothing to place then.
  if (m_title.m_hWnd == nullptr) return;
  CClientDC dc(this);
  CFont* font = m_title.GetFont();
  // Text is measured with the title's own font, since a new context starts with a default one. The
  // previous font goes back in before the context is released.
  CFont* previous = font != nullptr ? dc.SelectObject(font) : nullptr;
  const CSize text = dc.GetTextExtent(m_title.GetWindowText());
  if (previous != nullptr) dc.SelectObject(previous);
  CRect client, titleClient, title;
  GetClientRect(&client);
  m_title.GetClientRect(&titleClient);
  title = ChildRect(*this, m_title);
  const int y = std::max<int>(0, (client.Height() - text.cy) / 2);
  // Takes the wider of the present width and the text plus 4, so the title grows to fit its text
  // but does not shrink again: a control of 200 with text of 250 becomes 254.
  const int width = std::max<int>(titleClient.Width(), text.cx + 4);
  m_title.MoveWindow(16, y, width, title.Height(), TRUE);
  m_title.Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// CQTSchemaFooter

BEGIN_MESSAGE_MAP(CQTSchemaFooter, CExtStandaloneResizableDialogHelpProvider)
ON_BN_CLICKED(IDC_FOOTER_OVERVIEW, &CQTSchemaFooter::OnOverview)
ON_CONTROL(kButtonPushed, IDC_FOOTER_OVERVIEW, &CQTSchemaFooter::OnOverview)
ON_BN_CLICKED(IDC_FOOTER_CONTROLLER, &CQTSchemaFooter::OnController)
ON_CONTROL(kButtonPushed, IDC_FOOTER_CONTROLLER, &CQTSchemaFooter::OnController)
ON_BN_CLICKED(IDC_FOOTER_PROPERTIES, &CQTSchemaFooter::OnProperties)
ON_CONTROL(kButtonPushed, IDC_FOOTER_PROPERTIES, &CQTSchemaFooter::OnProperties)
END_MESSAGE_MAP()

CQTSchemaFooter::CQTSchemaFooter(CWnd* parent) : CExtStandaloneResizableDialogHelpProvider(IDD_SCHEMA_FOOTER, parent) {}

CQTSchemaFooter::~CQTSchemaFooter() = default;

void CQTSchemaFooter::DoDataExchange(CDataExchange* dx) {
  CExtStandaloneResizableDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDC_FOOTER_OVERVIEW, m_overview);
  DDX_Control(dx, IDC_FOOTER_CONTROLLER, m_controller);
  DDX_Control(dx, IDC_FOOTER_PROPERTIES, m_properties);
}

// Gives the three buttons their font and icons, applies the stored enabled state and starts on the
// overview page.
BOOL CQTSchemaFooter::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  const struct {
    CButton* button;
    WORD icon;
  } buttons[] = {
      {&m_overview, IDI_PAGE_OVERVIEW}, {&m_controller, IDI_STATE_ONLINE}, {&m_properties, IDI_PAGE_PROPERTIES}};
  for (const auto& b : buttons) {
    b.button->ModifyStyle(WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0);
    b.button->SetFont(GetFont(), TRUE);
    b.button->SetCheck(BST_UNCHECKED);
    b.button->SetIcon(Icon(b.icon, korvel::ui::kStandardIconSize));
    b.button->EnableWindow(FALSE);
  }
  m_controller.SetCheck(BST_UNCHECKED);
  m_properties.SetCheck(BST_UNCHECKED);
  m_overview.SetCheck(BST_CHECKED);
  // SetEnabled may have been called before the buttons had windows; m_bEnabled carries that choice
  // to this point.
  for (const auto& b : buttons) b.button->EnableWindow(m_bEnabled ? TRUE : FALSE);
  if (m_nPage != kOverview) UncheckCurrentPage();
  m_nPage = kOverview;
  // Posted and not sent, so the parent handles it from its message queue, after this
  // initialisation has returned.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MONITOR_SHOW_PAGE, kOverview, 0);
  return TRUE;
}

// Clears the button of the page in m_nPage, so it must run before m_nPage is changed. For any
// value other than the overview or the controller, all three buttons are cleared.
void CQTSchemaFooter::UncheckCurrentPage() {
  switch (m_nPage) {
    case kOverview: m_overview.SetCheck(BST_UNCHECKED); break;
    case kController: m_controller.SetCheck(BST_UNCHECKED); break;
    default:
      m_overview.SetCheck(BST_UNCHECKED);
      m_controller.SetCheck(BST_UNCHECKED);
      m_properties.SetCheck(BST_UNCHECKED);
      break;
  }
}

// Both button notifications lead here, so it may run more than once for the same page. The check
// marks then stay as they are, and the page message is posted again.
void CQTSchemaFooter::ChoosePage(int page) {
  if (m_nPage != page) UncheckCurrentPage();
  m_nPage = page;
  // The chosen page's button shows checked, also when the click that chose it toggled it off again.
  (page == kOverview ? m_overview : m_controller).SetCheck(BST_CHECKED);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MONITOR_SHOW_PAGE, static_cast<WPARAM>(page), 0);
}

void CQTSchemaFooter::OnOverview() { ChoosePage(kOverview); }

void CQTSchemaFooter::OnController() { ChoosePage(kController); }

// The properties open outside the page area, so m_nPage keeps the page that is showing and the
// switch below checks its button again.
void CQTSchemaFooter::OnProperties() {
  if (m_nPage != kProperties) UncheckCurrentPage();
  // The parent is asked through an interface; a parent that does not implement it opens nothing.
  if (auto* opener = dynamic_cast<CMonitorPropertiesOpener*>(GetParent())) opener->OpenPropertiesAtLink(u"");
  switch (m_nPage) {
    case kOverview: m_overview.SetCheck(BST_CHECKED); break;
    case kController: m_controller.SetCheck(BST_CHECKED); break;
    case kProperties: m_properties.SetCheck(BST_UNCHECKED); break;
    default:
      m_nPage = kOverview;
      m_overview.SetCheck(BST_CHECKED);
      break;
  }
}

// Works before the buttons exist as well: the flag is stored, and OnInitDialog applies it.
void CQTSchemaFooter::SetEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  m_bEnabled = enabled;
  for (CButton* b : {&m_overview, &m_controller, &m_properties}) {
    if (b->m_hWnd != nullptr) b->EnableWindow(enabled ? TRUE : FALSE);
  }
}
