#include "frame/hosting/ControlWindows.h"

#include <algorithm>
#include <limits>

#include "common/MessageDialog.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/com/runtime.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/app.h"
#include "platform/ui/image.h"
#include "platform/ui/olecontrol.h"

namespace {

// The frame's id of the one view inside a control window.
constexpr UINT kViewId = 0xE900;

}  // namespace

WORD ControlWindowIconId(LONG functionId) {
  // By the id of the DTM function the window shows.
  using Row = korvel::DispatchRow<LONG, WORD>;
  static constexpr auto kIcons = korvel::DispatchTableOf<Row>({{101, 352}, {102, 350}, {104, 351}});
  const Row* row = korvel::FindRow(kIcons.Rows(), functionId);
  return row != nullptr ? row->target : IDI_CONTROL_WINDOW;
}

HICON ControlWindowIcon(IControlWrapper* wrapper) {
  if (!wrapper) return nullptr;
  if (HICON icon = ToolboxIcon(wrapper->GetClsidText())) return icon;
  return korvel::ui::LoadSharedIcon(nullptr, ControlWindowIconId(wrapper->GetFunctionId()), 16, 16);
}

CStdStr<WCHAR> JoinLanguageParts(const CStdStr<WCHAR>& language, const CStdStr<WCHAR>& folderFormat,
                                 const CStdStr<WCHAR>& extension) {
  return language + u"," + folderFormat + u"," + extension;
}

// --- view -----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CControlContainerView, CWnd)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

bool CControlContainerView::CreateView(CWnd* frame, IControlWrapper* wrapper, const CStdStr<WCHAR>& languageText) {
  if (!frame || !wrapper) return false;
  CRect area;
  frame->GetClientRect(&area);
  if (!Create(nullptr, u"", WS_CHILD | WS_VISIBLE, area, frame, kViewId)) return false;
  // The control reads its language from this text while it is created.
  SetWindowText(languageText);
  CRect client;
  GetClientRect(&client);
  CLSID clsid{};
  if (FAILED(CLSIDFromString(wrapper->GetClsidText().c_str(), &clsid)) ||
      !m_control.CreateControl(clsid, nullptr, WS_VISIBLE, client, this, kControlId)) {
    CStdStr<WCHAR> text;
    text.Load(IDS_COULD_NOT_PLACE_CONTROL);
    ShowMessageDialog(0, text);
    return false;
  }
  return true;
}

void CControlContainerView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  IUnknown* control = m_control.GetControlUnknown();
  if (!control) return;
  // A control without IOleObject keeps its size.
  if (SUCCEEDED(korvel::ui::SetControlExtent(control, cx, cy))) RedrawWindow();
}

void CControlContainerView::OnDestroy() {
  // The control's window goes before the view's own.
  m_control.DestroyWindow();
  CWnd::OnDestroy();
}

// --- frame ----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CControlContainerFrame, CWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

void CControlContainerFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_view.m_hWnd) m_view.MoveWindow(0, 0, cx, cy);
}

void CControlContainerFrame::OnClose() {
  // The window is closed only through the host, once the control has closed.
  if (m_pDocument) m_pDocument->OnCloseDocument();
}

// --- document -------------------------------------------------------------------------------------------

CControlContainerDoc::CControlContainerDoc(IControlWrapper* wrapper, IControlWindowFramework* framework)
    : m_pWrapper(wrapper), m_pFramework(framework) {}

CControlContainerDoc::~CControlContainerDoc() { DestroyWindows(); }

bool CControlContainerDoc::Create(CMDIFrameWnd* mdiFrame) {
  if (!mdiFrame || !m_pWrapper || !m_pFramework) return false;
  m_pMdiFrame = mdiFrame;
  namespace keys = OptionKeyTable::Language;
  m_sParts[0] = m_pFramework->GetActiveLanguage();
  m_sParts[1] = m_pFramework->GetOptionText(keys::kGroup, keys::kLanguageFolderFormat);
  m_sParts[2] = m_pFramework->GetOptionText(keys::kGroup, keys::kLanguageResourceExtension);
  m_pFrame = std::make_unique<CControlContainerFrame>(this);
  if (!m_pFrame->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), mdiFrame, 0) ||
      !mdiFrame->AddChild(m_pFrame.get(), u"")) {
    return false;
  }
  return m_pFrame->GetView().CreateView(m_pFrame.get(), m_pWrapper,
                                        JoinLanguageParts(m_sParts[0], m_sParts[1], m_sParts[2]));
}

void CControlContainerDoc::DestroyWindows() {
  if (m_pFrame && m_pFrame->m_hWnd) m_pFrame->DestroyWindow();
}

void CControlContainerDoc::SetSmallIcon(HICON icon) {
  m_hIcon = icon;
  if (m_pMdiFrame && m_pFrame && m_pFrame->m_hWnd) m_pMdiFrame->SetChildIcon(m_pFrame.get(), icon);
}

bool CControlContainerDoc::UpdateTitle() {
  if (!m_pWrapper) return false;
  SetTitle(m_pWrapper->GetTitle());
  if (m_pMdiFrame) m_pMdiFrame->Invalidate();
  return true;
}

void CControlContainerDoc::SetTitle(const CStdStr<WCHAR>& title) {
  m_sTitle = title;
  if (m_pMdiFrame && m_pFrame && m_pFrame->m_hWnd) m_pMdiFrame->SetChildTitle(m_pFrame.get(), title);
}

void CControlContainerDoc::OnCloseDocument() {
  if (!m_pWrapper) return;
  // A successful close destroys the wrapper and moves this document out of the template's list; it stays
  // alive until the template's next change, since this runs inside the frame's own message.
  CMDIFrameWnd* main = m_pMdiFrame;
  if (main) main->EnableWindow(FALSE);
  {
    CWaitCursor wait;
    m_pWrapper->CloseThroughFunction();
  }
  if (main) main->EnableWindow(TRUE);
}

IUnknown* CControlContainerDoc::GetControl() {
  IUnknown* control = m_pFrame ? m_pFrame->GetView().GetControl() : nullptr;
  if (control) control->AddRef();
  return control;
}

void CControlContainerDoc::Activate() {
  if (m_pMdiFrame && m_pFrame && m_pFrame->m_hWnd) m_pMdiFrame->MDIActivate(m_pFrame.get());
}

// --- template -------------------------------------------------------------------------------------------

CControlContainerDocTemplate::~CControlContainerDocTemplate() {
  m_Closed.clear();
  m_Documents.clear();
}

bool CControlContainerDocTemplate::IsOpen(const IControlWrapper* wrapper) const { return GetIndex(wrapper) != 0; }

int CControlContainerDocTemplate::GetIndex(const IControlWrapper* wrapper) const {
  for (std::size_t i = 0; i < m_Documents.size(); ++i) {
    if (m_Documents[i]->GetWrapper() == wrapper) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool CControlContainerDocTemplate::Activate(const IControlWrapper* wrapper) {
  bool found = false;
  for (const auto& document : m_Documents) {
    if (document->GetWrapper() != wrapper) continue;
    document->Activate();
    found = true;
  }
  return found;
}

int CControlContainerDocTemplate::GetViewCount(const IControlWrapper* wrapper) const {
  return static_cast<int>(std::count_if(m_Documents.begin(), m_Documents.end(),
                                        [&](const auto& document) { return document->GetWrapper() == wrapper; }));
}

bool CControlContainerDocTemplate::GetWindowRects(const IControlWrapper* wrapper, std::vector<CRect>& rects) const {
  rects.clear();
  CMDIFrameWnd* main = m_pFramework ? m_pFramework->GetMdiFrame() : nullptr;
  if (!main) return false;
  for (const auto& document : m_Documents) {
    if (document->GetWrapper() != wrapper || !document->GetFrame()) continue;
    CRect rect;
    if (!main->GetChildRect(document->GetFrame(), &rect)) return false;
    rects.push_back(rect);
  }
  return true;
}

bool CControlContainerDocTemplate::SetWindowRects(const IControlWrapper* wrapper, const std::vector<CRect>& rects) {
  CMDIFrameWnd* main = m_pFramework ? m_pFramework->GetMdiFrame() : nullptr;
  if (!main) return false;
  std::size_t next = 0;
  for (const auto& document : m_Documents) {
    if (document->GetWrapper() != wrapper || !document->GetFrame()) continue;
    if (next >= rects.size()) break;
    if (!main->SetChildRect(document->GetFrame(), rects[next++])) return false;
  }
  return true;
}

CControlContainerDoc* CControlContainerDocTemplate::OpenControl(IControlWrapper* wrapper) {
  if (!wrapper) return nullptr;
  if (IsOpen(wrapper)) {
    Activate(wrapper);
    return nullptr;
  }
  CMDIFrameWnd* main = m_pFramework ? m_pFramework->GetMdiFrame() : nullptr;
  if (!main) return nullptr;
  m_Closed.clear();
  auto document = std::make_unique<CControlContainerDoc>(wrapper, m_pFramework);
  if (!document->Create(main)) return nullptr;  // the document takes its windows with it
  document->SetSmallIcon(ControlWindowIcon(wrapper));
  document->UpdateTitle();
  m_Documents.push_back(std::move(document));
  return m_Documents.back().get();
}

bool CControlContainerDocTemplate::CloseDocument(CControlContainerDoc** slot) {
  if (!slot || !*slot) return false;
  const auto found = std::find_if(m_Documents.begin(), m_Documents.end(),
                                  [&](const auto& document) { return document.get() == *slot; });
  if (found == m_Documents.end()) return false;
  m_Closed.clear();
  std::unique_ptr<CControlContainerDoc> document = std::move(*found);
  m_Documents.erase(found);
  document->DestroyWindows();
  // The close may run inside the document's own window (the user's close): it is deleted later.
  m_Closed.push_back(std::move(document));
  *slot = nullptr;
  return true;
}

bool CControlContainerDocTemplate::MoveDocument(int from, int to) {
  const int count = GetDocumentCount();
  if (from < 0 || from >= count || to < 0 || to > count) return false;
  std::unique_ptr<CControlContainerDoc> document = std::move(m_Documents[static_cast<std::size_t>(from)]);
  m_Documents.erase(m_Documents.begin() + from);
  // Behind the document that stood at `to` - 1 before the move.
  int position = to == 0 ? 0 : (to - 1 < from ? to : to - 1);
  position = std::clamp(position, 0, static_cast<int>(m_Documents.size()));
  m_Documents.insert(m_Documents.begin() + position, std::move(document));
  return true;
}

CControlContainerDoc* CControlContainerDocTemplate::GetDocument(int index) const {
  if (index < 0 || index >= GetDocumentCount()) return nullptr;
  return m_Documents[static_cast<std::size_t>(index)].get();
}

CControlContainerDoc* CControlContainerDocTemplate::FindDocument(const IControlSite* site) const {
  for (const auto& document : m_Documents) {
    if (static_cast<const IControlSite*>(document.get()) == site) return document.get();
  }
  return nullptr;
}

// --- document manager -----------------------------------------------------------------------------------

int CDocManagerEx::CreateControlTemplate() {
  if (!m_pTemplate) m_pTemplate = std::make_unique<CControlContainerDocTemplate>(m_pFramework);
  return 1;
}

CControlContainerDoc* CDocManagerEx::OpenControl(IControlWrapper* wrapper) {
  if (!m_pTemplate || !m_pFramework) return nullptr;
  CControlContainerDoc* document = m_pTemplate->OpenControl(wrapper);
  if (document) AfterChange();
  return document;
}

bool CDocManagerEx::CloseControl(CControlContainerDoc** slot) {
  // The listener is optional (the framework sets none): a close never depends on it.
  if (!m_pTemplate || !m_pFramework) return false;
  if (!m_pTemplate->CloseDocument(slot)) return false;
  AfterChange();
  return true;
}

bool CDocManagerEx::IsOpen(const IControlWrapper* wrapper) const { return m_pTemplate && m_pTemplate->IsOpen(wrapper); }
int CDocManagerEx::GetIndex(const IControlWrapper* wrapper) const {
  return m_pTemplate ? m_pTemplate->GetIndex(wrapper) : 0;
}
int CDocManagerEx::GetViewCount(const IControlWrapper* wrapper) const {
  return m_pTemplate ? m_pTemplate->GetViewCount(wrapper) : 0;
}
bool CDocManagerEx::GetWindowRects(const IControlWrapper* wrapper, std::vector<CRect>& rects) const {
  return m_pTemplate && m_pTemplate->GetWindowRects(wrapper, rects);
}

bool CDocManagerEx::SetWindowRects(const IControlWrapper* wrapper, const std::vector<CRect>& rects) {
  if (!m_pTemplate) return false;
  if (m_pFramework && m_pFramework->AreTabsEnabled()) return true;
  return m_pTemplate->SetWindowRects(wrapper, rects);
}

bool CDocManagerEx::MoveDocument(int from, int to) {
  if (!m_pTemplate || !m_pTemplate->MoveDocument(from, to)) return false;
  if (m_pListener) m_pListener->OnControlWindowsChanged();
  return true;
}

IControlSite* CDocManagerEx::CreateSite(IControlWrapper* wrapper) { return OpenControl(wrapper); }

bool CDocManagerEx::DestroySite(IControlSite** site) {
  if (!site || !*site || !m_pTemplate) return false;
  CControlContainerDoc* document = m_pTemplate->FindDocument(*site);
  if (!document || !CloseControl(&document)) return false;
  *site = nullptr;
  return true;
}

void CDocManagerEx::AfterChange() {
  if (m_pListener) m_pListener->OnControlWindowsChanged();
  // What the change started (layout, painting) runs before the bars are refreshed.
  korvel::ui::ProcessEventsUntil([] { return true; }, 0);
  if (!m_pFramework) return;
  m_pFramework->RefreshMenuBar();
  namespace keys = OptionKeyTable::Advanced;
  m_pFramework->ShowDeveloperItems(m_pFramework->GetOptionText(keys::kGroup, keys::kSetUserRole) == u"developer");
}

bool CDocManagerEx::WriteWindowInformation(CXmlReader& cursor) const {
  if (!m_pTemplate) return true;
  CMDIFrameWnd* main = m_pFramework ? m_pFramework->GetMdiFrame() : nullptr;
  bool all = true;
  for (int i = 0; i < m_pTemplate->GetDocumentCount(); ++i) {
    const CControlContainerDoc* document = m_pTemplate->GetDocument(i);
    IControlWrapper* wrapper = document->GetWrapper();
    if (!cursor.AddElement(u"ControlWindow")) {
      all = false;
      continue;
    }
    CStdStr<WCHAR> functionId;
    functionId.Format(u"%i", wrapper ? wrapper->GetFunctionId() : 0);
    bool ok = wrapper && cursor.SetAttribute(u"Name", wrapper->GetTitle()) &&
              cursor.SetAttribute(u"SystemTag", wrapper->GetSystemTag()) &&
              cursor.SetAttribute(u"FunctionId", functionId) &&
              cursor.SetAttribute(u"InvokeId", wrapper->GetInvokeId());
    CRect rect;
    ok = ok && main && document->GetFrame() && main->GetChildRect(document->GetFrame(), &rect);
    if (ok) {
      CStdStr<WCHAR> x, y, width, height;
      x.Format(u"%i", rect.left);
      y.Format(u"%i", rect.top);
      width.Format(u"%i", rect.Width());
      height.Format(u"%i", rect.Height());
      ok = cursor.AddElement(u"Position") && cursor.SetAttribute(u"XPosition", x) &&
           cursor.SetAttribute(u"YPosition", y) && cursor.SetAttribute(u"Width", width) &&
           cursor.SetAttribute(u"Height", height);
      cursor.GotoParent();
    }
    all = all && ok;
    cursor.GotoParent();
  }
  return all;
}

namespace {

// A value of a control window's element or of its position: an attribute, as the frame writes it, or the
// text of a child element, as older files and the shipped default settings hold it.
class CWindowFields {
 public:
  CWindowFields(CXmlReader& cursor, bool elements) : m_Cursor(cursor), m_bElements(elements) {}
  bool Text(std::u16string_view name, CStdStr<WCHAR>& text) {
    return m_bElements ? m_Cursor.ReadElementText(name, 0, text) : m_Cursor.ReadAttribute(name, text);
  }
  // Decimal, or hexadecimal with "0x"; saturated to the signed 32-bit range.
  bool Number(std::u16string_view name, std::int64_t& value) {
    CStdStr<WCHAR> text;
    if (!Text(name, text)) return false;
    value = std::clamp<std::int64_t>(korvel::common::ParseXmlNumber(text), std::numeric_limits<LONG>::min(),
                                     std::numeric_limits<LONG>::max());
    return true;
  }

 private:
  CXmlReader& m_Cursor;
  const bool m_bElements;
};

}  // namespace

bool ReadWindowInformation(CXmlReader& cursor, std::vector<ControlWindowRecord>& windows) {
  constexpr std::int64_t kMin = std::numeric_limits<LONG>::min(), kMax = std::numeric_limits<LONG>::max();
  for (int i = 0; cursor.GotoChild(u"ControlWindow", i); ++i) {
    ControlWindowRecord record;
    std::int64_t functionId = 0;
    // The window's form is told by where its system tag stands; its positions take the same form.
    const bool elements = cursor.HasChild(u"SystemTag");
    CWindowFields window(cursor, elements);
    bool ok = window.Text(u"Name", record.name) && window.Text(u"SystemTag", record.systemTag) &&
              window.Number(u"FunctionId", functionId) && window.Text(u"InvokeId", record.invokeId);
    record.functionId = static_cast<LONG>(functionId);
    for (int j = 0; ok && cursor.GotoChild(u"Position", j); ++j) {
      CWindowFields position(cursor, elements);
      std::int64_t x = 0, y = 0, width = 0, height = 0;
      ok = position.Number(u"XPosition", x) && position.Number(u"YPosition", y) && position.Number(u"Width", width) &&
           position.Number(u"Height", height) && width >= 0 && height >= 0 && x + width <= kMax && y + height <= kMax &&
           x >= kMin && y >= kMin;
      if (ok) {
        record.positions.emplace_back(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + width),
                                      static_cast<int>(y + height));
      }
      cursor.GotoParent();
    }
    cursor.GotoParent();
    if (!ok) return false;
    windows.push_back(std::move(record));
  }
  return true;
}
