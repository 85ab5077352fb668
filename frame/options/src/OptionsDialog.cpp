/*
 * Runs the options dialog: a menu-like list on the left chooses which of the child page dialogs is
 * visible. Opening creates the pages, lets each read its options through SetOptionsDialog, then
 * fills the page table and the list from it. A list item carries the window handle of its page,
 * which links the selection to the page. The dialog also observes the user level and lists the
 * page "Online" only for developers. CResizeAnchors keeps the dialog's and the pages' controls in
 * place on resizing, and OK lets the pages write their options back.
 */
#include "frame/options/OptionsDialog.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include "common/StdString.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/options/FirmwareRegistrationPage.h"
#include "frame/options/FrameServices.h"
#include "frame/options/OptionsPages.h"
#include "frame/options/OptionsProvider.h"
#include "platform/resources/resources.h"
#include "resource.h"

namespace {

// Used for loading, measuring and drawing alike, so rows and icons stay in step.
constexpr int kIconSize = 16;
constexpr BYTE kDefaultCharset = 1;
constexpr BYTE kSwissFamily = 0x20;
constexpr const char16_t* kDeveloperRole = u"developer";

// The colour reference has no transparency, so the alpha part is dropped.
COLORREF ToColorRef(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// The position in the table below is the page number: FillPageTable joins each row with the page
// CreatePages made for the same index, so both must keep the order of the Page values.
struct PageRow {
  UINT iconId;
  UINT titleId;
};
// Icons and titles of the pages, in list order.
constexpr PageRow kPageRows[CPlandekOptionsDlg::kPageCount] = {
    {IDI_PAGE_PROGRAM_START, IDS_PAGE_PROGRAM_START},
    {IDI_PAGE_ONLINE, IDS_PAGE_ONLINE},
    {IDI_PAGE_FIRMWARE, IDS_PAGE_FIRMWARE},
    {IDI_CONTROLLER, IDS_PAGE_CONTROLLER},
    {IDI_VIRTUAL_CONTROLLER, IDS_PAGE_VIRTUAL_CONTROLLER},
    {IDI_PAGE_LANGUAGE, IDS_PAGE_LANGUAGE},
    {IDI_PAGE_ADVANCED, IDS_PAGE_ADVANCED},
};

// The pages' area inside the group frame's line and below its top.
CRect InsideGroupFrame(const CRect& frame) {
  // Leaves 10 units at the top for the frame's caption and 4 on the other sides: a frame of (10,
  // 10, 410, 310) gives (14, 20, 406, 306).
  return CRect(frame.left + 4, frame.top + 10, frame.right - 4, frame.bottom - 4);
}

}  // namespace

// A missing resource or data that cannot be decoded gives a null icon, for which the list leaves
// out the drawing.
QIcon LoadFrameIcon(UINT id) {
  const korvel::resources::FileResource* file = korvel::resources::FindFile(
      korvel::resources::kTypeIcon, korvel::resources::ResId(id), korvel::resources::ThisModule());
  QIcon icon;
  QImage image;
  if (file != nullptr && image.loadFromData(file->data.data(), static_cast<int>(file->data.size()), "ICO")) {
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// ---------------------------------------------------------------------------------------------------------
// CResizeAnchors

void CResizeAnchors::Reset(CWnd* parent) {
  // Records the parent's present client size as the base for all later calculations and drops
  // earlier entries. It has to run before Add, which ignores windows while there is no parent.
  m_pParent = parent;
  m_Entries.clear();
  CRect client;
  if (parent != nullptr && parent->GetSafeHwnd() != nullptr) parent->GetClientRect(&client);
  m_Base = CSize(client.Width(), client.Height());
}

// An anchor says, in percent, how much of the parent's growth each edge follows. The stored place
// is always the one the window would have at the base size, even when it is added after the parent
// has grown.
void CResizeAnchors::Add(CWnd* window, Anchor anchor) {
  if (m_pParent == nullptr || window == nullptr || window->GetSafeHwnd() == nullptr) return;
  CRect place;
  window->GetWindowRect(&place);
  m_pParent->ScreenToClient(&place);
  // The base is the parent's size now: a window anchored later starts from the present layout.
  CRect client;
  m_pParent->GetClientRect(&client);
  const CSize growth(client.Width() - m_Base.cx, client.Height() - m_Base.cy);
  // Takes the growth back out. With a base width of 400 and a present width of 500, a window from
  // 410 to 490 whose left and right edges follow by 100 percent is stored as 310 to 390; Arrange
  // at a width of 600 then puts it at 510 to 590.
  place.left -= growth.cx * anchor.left / 100;
  place.right -= growth.cx * anchor.right / 100;
  place.top -= growth.cy * anchor.top / 100;
  place.bottom -= growth.cy * anchor.bottom / 100;
  const HWND handle = window->GetSafeHwnd();
  // Replaces an earlier entry of the same window, so a page can be placed repeatedly without being
  // moved twice on each resize.
  std::erase_if(m_Entries, [handle](const Entry& entry) { return entry.window == handle; });
  m_Entries.push_back(Entry{handle, place, anchor});
}

// A control the template does not have is ignored by the other Add, so pages may share one list of
// control numbers.
void CResizeAnchors::Add(int controlId, Anchor anchor) {
  if (m_pParent != nullptr) Add(m_pParent->GetDlgItem(controlId), anchor);
}

// Each place is worked out from the stored start and the total growth, not from the last position,
// so the rounding of the integer divisions does not add up over many resizes.
void CResizeAnchors::Arrange(int width, int height) {
  if (m_pParent == nullptr) return;
  const int dx = width - m_Base.cx;
  const int dy = height - m_Base.cy;
  for (const Entry& entry : m_Entries) {
    CWnd* window = CWnd::FromHandle(entry.window);
    // Entries are kept by handle; a window that no longer exists is passed over.
    if (window == nullptr || window->GetSafeHwnd() == nullptr) continue;
    const CRect place(entry.start.left + dx * entry.anchor.left / 100, entry.start.top + dy * entry.anchor.top / 100,
                      entry.start.right + dx * entry.anchor.right / 100,
                      entry.start.bottom + dy * entry.anchor.bottom / 100);
    window->MoveWindow(&place, TRUE);
  }
}

// ---------------------------------------------------------------------------------------------------------
// CListBoxMenuLike

void CListBoxMenuLike::AddItem(const QIcon& icon, const std::u16string& text, DWORD_PTR value) {
  // The data is stored before the row is made, so it is there if the list asks for the row's
  // height during the call. The other methods also keep rows and data in the same order, since the
  // row number is the index into m_Items.
  m_Items.push_back(ITEM_DATA{text, icon, value});
  AddString(text.c_str());
}

void CListBoxMenuLike::InsertItem(int index, const QIcon& icon, const std::u16string& text, DWORD_PTR value) {
  // A negative index inserts at the front and one past the end appends.
  index = std::clamp(index, 0, GetItemCount());
  m_Items.insert(m_Items.begin() + index, ITEM_DATA{text, icon, value});
  InsertString(index, text.c_str());
}

// Clears and refills the whole control, which also drops its selection, so the caller has to
// select a row again.
void CListBoxMenuLike::RemoveItem(int index) {
  ResetContent();
  if (index >= 0 && index < GetItemCount()) m_Items.erase(m_Items.begin() + index);
  for (const ITEM_DATA& item : m_Items) AddString(item.text.c_str());
}

void CListBoxMenuLike::RemoveAll() {
  ResetContent();
  m_Items.clear();
}

// Null for an index out of range, including the -1 that an empty list passes as its item number
// when drawn.
const CListBoxMenuLike::ITEM_DATA* CListBoxMenuLike::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? &m_Items[static_cast<std::size_t>(index)] : nullptr;
}

// One width for all rows, so the texts line up: 26 as soon as one item has an icon, otherwise 10.
int CListBoxMenuLike::IconColumnWidth() const {
  int widest = 0;
  for (const ITEM_DATA& item : m_Items) {
    if (!item.icon.isNull()) widest = std::max(widest, kIconSize);
  }
  return widest + 10;
}

void CListBoxMenuLike::MeasureItem(LPMEASUREITEMSTRUCT item) {
  if (item == nullptr) return;
  const ITEM_DATA* data = GetItem(static_cast<int>(item->itemID));
  CRect client;
  GetClientRect(&client);
  int height = kIconSize;
  if (data != nullptr) {
    const QFontMetrics metrics(QApplication::font("QMenu"));
    // The 16 taken off here are the 12 and 4 DrawItem leaves beside the text. With a client width
    // of 200 and a gutter of 26 the text wraps at 158, the same width it is drawn in. At least 1
    // remains for a very narrow list.
    const int textWidth = std::max(1, client.Width() - IconColumnWidth() - 16);
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, QString::fromStdU16String(data->text));
    height = std::max(height, bounds.height());
  }
  // The 8 are the margins of 4 above and below the text in DrawItem, so a row with one short line
  // is at least 24 high.
  item->itemHeight = static_cast<UINT>(height + 8);
  item->itemWidth = static_cast<UINT>(client.Width());
}

// Paints from back to front: background, gutter, selection, icon, text and last the focus frame.
// The order matters because the selection fills over the gutter and would cover an icon drawn
// earlier.
void CListBoxMenuLike::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr) return;
  const ITEM_DATA* data = GetItem(static_cast<int>(item->itemID));
  CDC* dc = CDC::FromHandle(item->hDC);
  if (data == nullptr || dc == nullptr) return;
  const QPalette palette = QApplication::palette();
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int iconColumn = IconColumnWidth();
  const CRect row(item->rcItem);
  dc->FillSolidRect(&row, ToColorRef(palette.color(QPalette::Base)));
  // The icon gutter as a menu draws it, the selected row as its hover state.
  CRect gutter(row.left, row.top, row.left + iconColumn, row.bottom);
  dc->FillSolidRect(&gutter, ToColorRef(palette.color(QPalette::Window)));
  if (selected) {
    CRect hover(row.left + 2, row.top + 1, row.right - 2, row.bottom - 1);
    dc->FillSolidRect(&hover, ToColorRef(palette.color(QPalette::Highlight)));
  }
  if (QPainter* painter = dc->GetPainter(); painter != nullptr && !data->icon.isNull()) {
    const int top = row.top + (row.Height() - kIconSize) / 2;
    // Centred in the gutter: with a width of 26, 5 units stay free on each side.
    painter->drawPixmap(row.left + (iconColumn - kIconSize) / 2, top, data->icon.pixmap(kIconSize, kIconSize));
  }
  CRect text(row.left + iconColumn + 12, row.top + 4, row.right - 4, row.bottom - 4);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(ToColorRef(palette.color(selected ? QPalette::HighlightedText : QPalette::Text)));
  dc->DrawText(data->text, &text, DT_LEFT | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX);
  // The dotted frame appears only while the list has the focus. The painter is shared with the
  // device context, so its pen and brush are put back afterwards.
  if (selected && GetFocus() == this) {
    if (QPainter* painter = dc->GetPainter()) {
      QPen pen(palette.color(QPalette::HighlightedText));
      pen.setStyle(Qt::DotLine);
      painter->save();
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(QRect(row.left + iconColumn + 3, row.top + 3, row.Width() - iconColumn - 7, row.Height() - 7));
      painter->restore();
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// CPageBase

BEGIN_MESSAGE_MAP(CPageBase, CExtStandaloneResizableDialogHelpProvider)
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CPageBase::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  // Must come before AnchorControls, which would otherwise have no parent to work with.
  m_Anchors.Reset(this);
  AnchorControls();
  return TRUE;
}

void CPageBase::AnchorControls() {
  for (int id : {IDC_SEPARATOR_1, IDC_SEPARATOR_2, IDC_SEPARATOR_3}) {
    m_Anchors.Add(id, CResizeAnchors::kStretchHorizontally);
  }
  m_Anchors.Add(IDC_PAGE_BORDER, CResizeAnchors::kStretchBoth);
}

void CPageBase::OnSize(UINT, int cx, int cy) { m_Anchors.Arrange(cx, cy); }

// Arranges by the actual client size, for use after a page has been moved from outside.
void CPageBase::ArrangeControls() {
  CRect client;
  GetClientRect(&client);
  m_Anchors.Arrange(client.Width(), client.Height());
}

// Connects the page with the dialog and loads its values. False leaves the page without usable
// data when the framework, the provider or one of the page's options is missing.
bool CPageBase::SetOptionsDialog(CPlandekOptionsDlg* dialog) {
  m_pDialog = dialog;
  // Cleared first, so a failed call does not leave pointers from an earlier dialog behind.
  m_pFramework = nullptr;
  m_pOptions = nullptr;
  if (dialog == nullptr || !dialog->GetFramework(m_pFramework) || m_pFramework == nullptr) return false;
  if (!m_pFramework->GetOptionsProvider(m_pOptions) || m_pOptions == nullptr) return false;
  if (HasWindow()) {
    // The fonts belong to the dialog and are only lent to the controls; a page without one of the
    // headings is fine.
    if (CWnd* title = GetDlgItem(IDC_PAGE_TITLE)) title->SetFont(&dialog->GetTitleFont());
    for (int id : {IDC_HEADING_1, IDC_HEADING_2, IDC_HEADING_3}) {
      if (CWnd* heading = GetDlgItem(id)) heading->SetFont(&dialog->GetHeadingFont());
    }
  }
  if (!ReadOptions()) return false;
  // ReadOptions fills the members, and only then are they moved into the controls.
  if (HasWindow()) UpdateData(FALSE);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// CPlandekOptionsDlg

BEGIN_MESSAGE_MAP(CPlandekOptionsDlg, CExtStandaloneResizableDialogHelpProvider)
ON_LBN_SELCHANGE(IDC_PAGE_LIST, &CPlandekOptionsDlg::OnSelectionChange)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPlandekOptionsDlg::CPlandekOptionsDlg(CWnd* parent) : CExtStandaloneResizableDialogHelpProvider(IDD_OPTIONS, parent) {
  SetResourceModule(korvel::resources::ThisModule());
  // Made before any page exists, because SetOptionsDialog hands the fonts to the pages.
  m_HeadingFont.CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, kDefaultCharset, 0, 0, 0, kSwissFamily, u"MS Shell Dlg 2");
  m_TitleFont.CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, kDefaultCharset, 0, 0, 0, kSwissFamily, u"MS Shell Dlg 2");
  m_SmallIcon = LoadFrameIcon(IDI_CMD_OPTIONS);
}

CPlandekOptionsDlg::~CPlandekOptionsDlg() {
  // The page windows went with the dialog's window, and each page deleted itself then.
  if (m_bObserving && m_pOptions != nullptr) m_pOptions->UnregisterObserver(u"Advanced", u"SetUserLevel", this);
}

// To be called before the dialog opens: without a provider the pages cannot read their options and
// the user level is not observed.
bool CPlandekOptionsDlg::SetFramework(IPlandekFramework* framework) {
  m_pFramework = framework;
  m_pOptions = nullptr;
  return framework != nullptr && framework->GetOptionsProvider(m_pOptions) && m_pOptions != nullptr;
}

bool CPlandekOptionsDlg::GetFramework(IPlandekFramework*& framework) const {
  framework = m_pFramework;
  return framework != nullptr;
}

CPageBase* CPlandekOptionsDlg::GetPage(Page page) const { return m_Pages[static_cast<std::size_t>(page)]; }

// Stops at the first page that fails, so the pages after it are not reloaded.
bool CPlandekOptionsDlg::ReloadPages() {
  for (CPageBase* page : m_Pages) {
    if (page == nullptr) continue;
    if (!page->SetOptionsDialog(this)) return false;
  }
  return true;
}

void CPlandekOptionsDlg::DoDataExchange(CDataExchange* dx) {
  CExtStandaloneResizableDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDC_PAGE_LIST, m_PageList);
}

BOOL CPlandekOptionsDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  if (QWidget* widget = GetWidget()) widget->setWindowIcon(m_SmallIcon);
  m_Anchors.Reset(this);
  m_Anchors.Add(IDC_PAGE_LIST, CResizeAnchors::kStretchDown);
  for (int id : {IDOK, IDCANCEL, IDC_OPTIONS_HELP}) m_Anchors.Add(id, CResizeAnchors::kFollowBottomRight);
  m_Anchors.Add(IDC_PAGE_FRAME, CResizeAnchors::kStretchBoth);
  // When a page cannot be created, the reading of the options is skipped, but the pages made so
  // far are still listed.
  if (CreatePages()) ReloadPages();
  FillPageTable();
  FillPageList();
  if (m_pOptions != nullptr) {
    // Registering tells the dialog at once, so the list follows the role before it is shown.
    m_bObserving = m_pOptions->RegisterObserver(u"Advanced", u"SetUserLevel", this);
  }
  return TRUE;
}

// Pages that already exist are kept, so a repeated call only makes the missing ones.
bool CPlandekOptionsDlg::CreatePages() {
  for (int index = 0; index < kPageCount; ++index) {
    CPageBase*& page = m_Pages[static_cast<std::size_t>(index)];
    if (page != nullptr) continue;
    CPageBase* made = nullptr;
    switch (static_cast<Page>(index)) {
      case kProgramStart: made = new CPageOptionsProgramStart; break;
      case kOnline: made = new CPageOptionsOnline; break;
      case kFirmwareRegistration: made = new CPageOptionsFirmwareRegistration; break;
      case kController: made = new CPageOptionsController; break;
      case kVirtualController: made = new CPageOptionsVirtualController; break;
      case kLanguage: made = new CPageOptionsLanguage; break;
      case kAdvanced: made = new CPageOptionsAdvanced; break;
    }
    made->SetResourceModule(korvel::resources::ThisModule());
    if (!made->Create(made->GetTemplateId(), this)) {
      // Without a window the page will never delete itself, so it is deleted here. From a
      // successful Create on, it lives and dies with its window.
      delete made;
      return false;
    }
    page = made;
  }
  return true;
}

void CPlandekOptionsDlg::FillPageTable() {
  for (int index = 0; index < kPageCount; ++index) {
    PageDescriptor& descriptor = m_PageTable[static_cast<std::size_t>(index)];
    descriptor.iconId = kPageRows[index].iconId;
    descriptor.iconWidth = kIconSize;
    descriptor.iconHeight = kIconSize;
    descriptor.loadFlags = 0;
    // May be null after a failed creation; FillPageList passes over such rows.
    descriptor.window = m_Pages[static_cast<std::size_t>(index)];
    descriptor.title = CStdStr<WCHAR>(kPageRows[index].titleId);
    descriptor.hidden = false;
  }
}

// The page is moved before it is anchored, since Add takes the window's present place as its
// starting point.
void CPlandekOptionsDlg::PlacePage(CPageBase* page, const CRect& frame) {
  page->MoveWindow(&frame, TRUE);
  page->ArrangeControls();
  m_Anchors.Add(page, CResizeAnchors::kStretchBoth);
}

// Rebuilds the list in table order and puts each listed page into the group frame. All pages lie
// on the same area, so ShowCurrentPage has to hide the others.
void CPlandekOptionsDlg::FillPageList() {
  m_PageList.RemoveAll();
  CRect frame;
  if (CWnd* group = GetDlgItem(IDC_PAGE_FRAME)) {
    group->GetWindowRect(&frame);
    ScreenToClient(&frame);
    frame = InsideGroupFrame(frame);
  }
  for (const PageDescriptor& descriptor : m_PageTable) {
    if (descriptor.window == nullptr) continue;
    descriptor.window->ModifyStyle(0, WS_TABSTOP);
    if (descriptor.hidden) continue;
    PlacePage(descriptor.window, frame);
    m_PageList.AddItem(LoadFrameIcon(descriptor.iconId), descriptor.title,
                       reinterpret_cast<DWORD_PTR>(descriptor.window->GetSafeHwnd()));
  }
  ShowCurrentPage();
  for (const PageDescriptor& descriptor : m_PageTable) {
    // Told only after the list is complete and the current page visible.
    if (descriptor.window != nullptr) descriptor.window->OnPageListed();
  }
}

// Looks for the page's window handle among the item values, so it follows what the list shows at
// this moment.
bool CPlandekOptionsDlg::IsListed(const CPageBase* page) const {
  if (page == nullptr || page->GetSafeHwnd() == nullptr) return false;
  for (int index = 0; index < m_PageList.GetItemCount(); ++index) {
    if (m_PageList.GetItem(index)->value == reinterpret_cast<DWORD_PTR>(page->GetSafeHwnd())) return true;
  }
  return false;
}

// Hides the other pages first and shows the chosen one last. With an index that has no item, all
// pages are hidden.
void CPlandekOptionsDlg::ShowCurrentPage() {
  const CListBoxMenuLike::ITEM_DATA* current = m_PageList.GetItem(m_nCurrentPage);
  const HWND shown = current != nullptr ? reinterpret_cast<HWND>(current->value) : nullptr;
  for (CPageBase* page : m_Pages) {
    if (page != nullptr && page->GetSafeHwnd() != shown) page->ShowWindow(SW_HIDE);
  }
  m_PageList.SetCurSel(m_nCurrentPage);
  if (CWnd* window = shown != nullptr ? CWnd::FromHandle(shown) : nullptr) window->ShowWindow(SW_SHOW);
}

void CPlandekOptionsDlg::OnSelectionChange() {
  const int selected = m_PageList.GetCurSel();
  // No selection, or a click on the page already shown, changes nothing.
  if (selected < 0 || selected == m_nCurrentPage) return;
  m_nCurrentPage = selected;
  ShowCurrentPage();
}

// Takes the page "Online" out of the list or puts it back as the role demands. The level is what
// is observed, but the role read here decides. A repeated call with the same role leaves the list
// as it is.
void CPlandekOptionsDlg::OnOptionChanged() {
  if (m_pFramework == nullptr) return;
  COptionsProvider* options = nullptr;
  if (!m_pFramework->GetOptionsProvider(options) || options == nullptr) return;
  std::u16string role;
  options->GetStringOption(u"Advanced", u"SetUserRole", role);
  m_UserRole = role;
  CPageBase* online = m_Pages[kOnline];
  if (m_UserRole != kDeveloperRole) {
    // A full list is the sign that "Online" is in it, as it is the one page removed here: seven
    // items become six, and the next call does nothing.
    if (m_PageList.GetItemCount() == kPageCount) {
      m_PageList.RemoveItem(kOnline);
      // The pages behind the removed one move up by one, so current page 4 becomes 3 and still
      // means the same page. Page 0 lies before "Online" and keeps its number.
      if (m_nCurrentPage != 0) --m_nCurrentPage;
    }
  } else if (m_PageList.GetItemCount() < kPageCount && online != nullptr && online->GetSafeHwnd() != nullptr) {
    CRect frame;
    if (CWnd* group = GetDlgItem(IDC_PAGE_FRAME)) {
      group->GetWindowRect(&frame);
      ScreenToClient(&frame);
      frame = InsideGroupFrame(frame);
    }
    online->ModifyStyle(0, WS_TABSTOP);
    const PageDescriptor& descriptor = m_PageTable[kOnline];
    if (!descriptor.hidden) {
      PlacePage(online, frame);
      m_PageList.InsertItem(kOnline, LoadFrameIcon(descriptor.iconId), descriptor.title,
                            reinterpret_cast<DWORD_PTR>(online->GetSafeHwnd()));
      online->OnPageListed();
      // The reverse step: current page 3 becomes 4 once "Online" is back at its place.
      if (m_nCurrentPage != 0) ++m_nCurrentPage;
    }
  }
  // Needed after both changes, since refilling the list drops its selection.
  m_PageList.SetCurSel(m_nCurrentPage);
}

// The pages are applied while their windows still exist, because they fetch typed text from their
// controls.
void CPlandekOptionsDlg::OnOK() {
  // The page "Online" is applied only while it is listed: for a level without the developer role the
  // provider answers its switches as forced values, and writing those back would replace what a
  // developer stored.
  for (CPageBase* page : m_Pages) {
    if (page == nullptr) continue;
    if (page == m_Pages[kOnline] && !IsListed(page)) continue;
    page->ApplyOptions();
  }
  EndDialog(IDOK);
}

void CPlandekOptionsDlg::OnSize(UINT, int cx, int cy) { m_Anchors.Arrange(cx, cy); }

void CPlandekOptionsDlg::OnDestroy() {
  if (m_bObserving && m_pOptions != nullptr) m_pOptions->UnregisterObserver(u"Advanced", u"SetUserLevel", this);
  // Keeps the destructor from unregistering a second time.
  m_bObserving = false;
  // The pages delete themselves with their windows.
  m_Pages.fill(nullptr);
  for (PageDescriptor& descriptor : m_PageTable) descriptor.window = nullptr;
  m_PageList.RemoveAll();
}
