#include "frame/shell/SplashWnd.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <future>
#include <optional>

#include "frame/shell/ShellResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "resource.h"

namespace {

// The status line and the Skip button, laid out for the splash picture (756 by 567).
constexpr int kStatusLeft = 10, kStatusTop = 524, kStatusBottom = 546;
constexpr int kRightWithSkip = 142, kRightWithoutSkip = 4;
constexpr int kSkipLeft = 138, kSkipRight = 48;
constexpr DWORD kButtonVCenter = 0x0C00;  // the text centred vertically

// What the process keeps of the splash window; it outlives every window.
struct SplashState {
  CPlandekSplashWnd* current = nullptr;
  std::u16string statusText;
  CRect statusRect;
  bool skipRequested = false;
  HWND parent = nullptr;  // of the last window created, for re-creation
  UINT bitmapId = 0;
  korvel::system::Clock* clock = &korvel::system::Clock::Real();
  std::optional<std::uint64_t> lastPump;  // none yet: the next text pumps
  UINT preparedId = 0;
  std::future<QImage> prepared;  // the picture preparedId, decoded on a thread of its own
};

SplashState& State() {
  static SplashState state;
  return state;
}

const korvel::resources::FileResource* PictureFile(UINT bitmapId) {
  const korvel::resources::FileResource* file = korvel::resources::FindFile(
      korvel::resources::kTypeBitmap, korvel::resources::ResId(static_cast<WORD>(bitmapId)));
  return file != nullptr && !file->data.empty() ? file : nullptr;
}

int WidthOf(const CPlandekSplashWnd* window) { return window != nullptr ? window->Picture().GetBitmapSize().cx : 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CPlandekSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_BN_CLICKED(IDC_SPLASH_SKIP, &CPlandekSplashWnd::OnSkip)
END_MESSAGE_MAP()

CPlandekSplashWnd::CPlandekSplashWnd(CWnd* parent, UINT bitmapId) {
  State().skipRequested = false;
  Create(parent, bitmapId);
}

CPlandekSplashWnd::~CPlandekSplashWnd() {
  if (State().current == this) State().current = nullptr;
}

BOOL CPlandekSplashWnd::Create(CWnd* parent, UINT bitmapId) {
  SplashState& state = State();
  state.parent = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  state.bitmapId = bitmapId;
  std::future<QImage> prepared = std::move(state.prepared);
  QImage picture;
  if (prepared.valid() && state.preparedId == bitmapId) {
    picture = prepared.get();
  } else if (const korvel::resources::FileResource* file = PictureFile(bitmapId); file != nullptr) {
    picture = CBitmap::DecodeData(file->data.data(), file->data.size());
  }
  if (!m_Bitmap.SetImage(std::move(picture))) return FALSE;
  const CSize size = m_Bitmap.GetBitmapSize();

  // Centred on the available area of the screen that shows the parent.
  korvel::ui::InitApplication();
  QScreen* screen = parent != nullptr && parent->GetWidget() != nullptr ? parent->GetWidget()->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, size.cx, size.cy);
  const int left = area.left() + (area.width() - size.cx) / 2, top = area.top() + (area.height() - size.cy) / 2;
  if (!CWnd::Create(nullptr, reinterpret_cast<LPCWSTR>(u"ProfPlandek initizlizing ..."), WS_POPUP,
                    CRect(left, top, left + size.cx, top + size.cy), parent, 0)) {
    m_Bitmap.Image() = QImage();
    return FALSE;
  }
  if (QWidget* widget = GetWidget()) {
    widget->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    widget->setFixedSize(size.cx, size.cy);
    // An opaque picture covers the whole window: painting its background first would only be painted over.
    widget->setAttribute(Qt::WA_OpaquePaintEvent, !m_Bitmap.Image().hasAlphaChannel());
    widget->show();
  }
  state.current = this;
  PumpMessages();
  return TRUE;
}

void CPlandekSplashWnd::PreparePicture(UINT bitmapId) {
  const korvel::resources::FileResource* file = PictureFile(bitmapId);
  if (file == nullptr) return;
  SplashState& state = State();
  state.preparedId = bitmapId;
  // The resource's bytes stay for the whole process.
  state.prepared =
      std::async(std::launch::async, [file] { return CBitmap::DecodeData(file->data.data(), file->data.size()); });
}

void CPlandekSplashWnd::DiscardPreparedPicture() {
  SplashState& state = State();
  if (state.prepared.valid()) state.prepared.wait();
  state.prepared = {};
  state.preparedId = 0;
}

int CPlandekSplashWnd::OnCreate(LPCREATESTRUCT create) {
  const int width = create != nullptr ? create->cx : 0;
  m_Skip.Create(reinterpret_cast<LPCWSTR>(ResourceString(IDS_SKIP).c_str()), WS_CHILD | kButtonVCenter,
                CRect(width - kSkipLeft, kStatusTop, width - kSkipRight, kStatusBottom), this, IDC_SPLASH_SKIP);
  m_Font.CreatePointFont(100, reinterpret_cast<LPCWSTR>(u"MS Shell Dlg 2"));
  m_Skip.SetFont(&m_Font);
  // Shown only during the scans; the status line takes its place meanwhile.
  m_Skip.ShowWindow(SW_HIDE);
  State().statusRect = CRect(kStatusLeft, kStatusTop, width - kRightWithoutSkip, kStatusBottom);
  return 0;
}

void CPlandekSplashWnd::OnPaint() {
  QWidget* widget = GetWidget();
  if (widget == nullptr) return;
  QPainter painter(widget);
  painter.drawImage(0, 0, m_Bitmap.Image());
  const SplashState& state = State();
  if (state.statusText.empty()) return;
  CDC dc;
  dc.AttachPainter(&painter);
  CFont font;
  font.CreatePointFont(100, reinterpret_cast<LPCWSTR>(u"MS Shell Dlg 2"));
  dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  CRect rect = state.statusRect;
  dc.DrawText(state.statusText, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void CPlandekSplashWnd::OnSkip() {
  SetStatusText(ResourceString(IDS_SEARCH_CANCELED));
  HideSkipButton();
  State().skipRequested = true;
}

void CPlandekSplashWnd::PostNcDestroy() {
  if (State().current == this) State().current = nullptr;
}

void CPlandekSplashWnd::PumpMessages() {
  State().lastPump = State().clock->Now();
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
}

void CPlandekSplashWnd::SetClock(korvel::system::Clock* clock) {
  State().clock = clock != nullptr ? clock : &korvel::system::Clock::Real();
  State().lastPump.reset();
}

void CPlandekSplashWnd::SetStatusText(const std::u16string& text) {
  SplashState& state = State();
  if (state.skipRequested) return;
  if (!text.empty()) state.statusText = text;
  if (state.current == nullptr) {
    CWnd* parent = state.parent != nullptr && ::IsWindow(state.parent) ? CWnd::FromHandle(state.parent) : nullptr;
    const bool skip = state.skipRequested;
    auto* splash = new CPlandekSplashWnd(parent, state.bitmapId);
    state.skipRequested = skip;
    if (!splash->IsCreated()) {
      delete splash;
      state.current = nullptr;
      return;
    }
  }
  // Only the status line is painted again, when the events are next processed. A scan sets a text per
  // folder, far more often than anyone can read; processing the events for each of them would cost more
  // than the scan itself. So the events (the paint, a click on Skip) are processed at most once per pump
  // interval; an empty text, the request to show the last text, processes them at once.
  CPlandekSplashWnd* current = state.current;
  if (!current->IsWindowVisible()) current->ShowWindow(SW_SHOW);
  current->InvalidateRect(&state.statusRect, FALSE);
  if (text.empty() || !state.lastPump ||
      state.clock->Now() - *state.lastPump >= static_cast<std::uint64_t>(kPumpInterval.count())) {
    current->PumpMessages();
  }
}

const std::u16string& CPlandekSplashWnd::GetStatusText() { return State().statusText; }

CRect CPlandekSplashWnd::GetStatusRect() { return State().statusRect; }

void CPlandekSplashWnd::SetSkipVisible(bool visible) {
  SplashState& state = State();
  CPlandekSplashWnd* current = state.current;
  if (current == nullptr) return;
  current->m_Skip.ShowWindow(visible ? SW_SHOW : SW_HIDE);
  state.statusRect.right = WidthOf(current) - (visible ? kRightWithSkip : kRightWithoutSkip);
  current->m_Skip.Invalidate();
  // Only the band of the status line and the button changes: the picture above it stays as painted.
  CRect band(kStatusLeft, kStatusTop, WidthOf(current) - kRightWithoutSkip, kStatusBottom);
  current->InvalidateRect(&band, FALSE);
}

void CPlandekSplashWnd::ShowSkipButton() { SetSkipVisible(true); }
void CPlandekSplashWnd::HideSkipButton() { SetSkipVisible(false); }
bool CPlandekSplashWnd::IsSkipRequested() { return State().skipRequested; }
void CPlandekSplashWnd::ResetSkipRequest() { State().skipRequested = false; }
CPlandekSplashWnd* CPlandekSplashWnd::Current() { return State().current; }

void CPlandekSplashWnd::CloseSplash() {
  SplashState& state = State();
  CPlandekSplashWnd* current = state.current;
  if (current == nullptr) return;
  state.current = nullptr;
  current->ShowWindow(SW_HIDE);
  current->PumpMessages();
  current->DestroyWindow();
  delete current;
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) app->m_pMainWnd->UpdateWindow();
}
