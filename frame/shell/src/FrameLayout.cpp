/*
 * Arranges the frame's dock bars, menu bar and toolbars for normal and full-screen mode and keeps
 * each mode's arrangement in a profile section of its own. ToggleFullScreen can save the mode
 * being left and then loads the other one through SaveOrLoadModeLayout, which falls back on
 * ApplyDefaultLayout when nothing is stored. A window placement read by LoadBarState is not
 * applied at once but stays pending until ApplyLoadedPlacement uses it or a mode change drops it.
 * The mode flag is shared by all CFrameLayout objects of the process.
 */
#include "frame/shell/FrameLayout.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <cstring>
#include <vector>

#include "frame/shell/Toolbars.h"

namespace korvel::frame {
namespace {

bool g_bFullScreen = false;

ScreenQuery& CurrentQuery() {
  static ScreenQuery query;
  return query;
}

ScreenGeometry LayerScreen() {
  ScreenGeometry screen;
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    const QRect size = primary->geometry();
    const QRect desktop = primary->virtualGeometry();
    screen.width = size.width();
    screen.height = size.height();
    // QRect::right() and bottom() name the last pixel inside, RECT the first one outside: a
    // desktop 1920 wide from 0 has right() 1919 and is stored as 1920.
    screen.desktop = RECT{desktop.left(), desktop.top(), desktop.right() + 1, desktop.bottom() + 1};
  }
  return screen;
}

QDockWidget* DockOf(const CFrameWnd* frame, UINT id) {
  QMainWindow* window = frame != nullptr ? frame->GetMainWindow() : nullptr;
  return window != nullptr ? window->findChild<QDockWidget*>(QStringLiteral("bar-%1").arg(id)) : nullptr;
}

constexpr char16_t kFullScreenSection[] = u"Full-Screen-Settings";
constexpr char16_t kFullScreenEntry[] = u"Full-Screen-Mode";
constexpr char16_t kPlacementEntry[] = u"Placement";

}  // namespace

ScreenGeometry QueryScreen() { return CurrentQuery() ? CurrentQuery()() : LayerScreen(); }

// Returns the query used until now, so that a caller can put it back; an empty query brings back
// LayerScreen.
ScreenQuery SetScreenQuery(ScreenQuery query) {
  ScreenQuery previous = std::move(CurrentQuery());
  CurrentQuery() = std::move(query);
  return previous;
}

bool IsFullScreenMode() { return g_bFullScreen; }

bool CFrameLayout::ApplyDefaultLayout(bool fullScreen) {
  QMainWindow* window = m_pFrame != nullptr ? m_pFrame->GetMainWindow() : nullptr;
  QDockWidget* status = DockOf(m_pFrame, m_Bars.statusWindowBar);
  QDockWidget* tools = DockOf(m_pFrame, m_Bars.toolsBar);
  QDockWidget* help = DockOf(m_pFrame, m_Bars.dynamicHelpBar);
  // Everything is checked before the first change, so a false result leaves the arrangement as it
  // was.
  if (window == nullptr || status == nullptr || tools == nullptr || help == nullptr) return false;
  const ScreenGeometry screen = QueryScreen();
  // The status window's docked size on small screens.
  m_StatusDockedSize = SIZE{0, 0};
  // A height of 720 gives 280 x 114, 768 gives 280 x 140. For 1080 the size stays 0 x 0 and the
  // status bar's height is not set below.
  if (screen.height <= 720) {
    m_StatusDockedSize = SIZE{280, 114};
  } else if (screen.height <= 768) {
    m_StatusDockedSize = SIZE{280, 140};
  }
  window->menuBar()->show();
  if (m_pToolbars != nullptr) m_pToolbars->ArrangeForFullScreen(fullScreen);
  // The tools bar docked left, the dynamic help below it; docked vertically 184 wide.
  for (QDockWidget* dock : {tools, help, status}) dock->setFloating(false);
  window->addDockWidget(Qt::BottomDockWidgetArea, status);
  window->addDockWidget(Qt::LeftDockWidgetArea, tools);
  // Splitting needs the tools bar to be docked already, so this has to follow its addDockWidget.
  window->splitDockWidget(tools, help, Qt::Vertical);
  for (QDockWidget* dock : {tools, help, status}) dock->show();
  window->resizeDocks({tools, help}, {184, 184}, Qt::Horizontal);
  if (m_StatusDockedSize.cy != 0) window->resizeDocks({status}, {m_StatusDockedSize.cy}, Qt::Vertical);
  // The bars are docked first in full-screen mode too, so that they have their place when they are
  // shown again.
  if (fullScreen) {
    window->menuBar()->hide();
    for (QDockWidget* dock : {status, tools, help}) dock->hide();
  } else {
    // A 1024 x 600 screen starts without any of the three bars, a 1280 x 720 screen with all of
    // them.
    if (screen.width <= 1024) {
      tools->hide();
      help->hide();
    }
    if (screen.height <= 600) status->hide();
  }
  return true;
}

void CFrameLayout::ShowModeToolbars(bool fullScreen) {
  if (m_pToolbars != nullptr) m_pToolbars->ShowFullScreenToolbar(fullScreen);
}

// With keepPlacement a load changes only bars and menu bar: a pending placement stays pending and
// the mode's toolbars are not switched. A load that finds nothing stored and uses the default
// arrangement still returns true.
bool CFrameLayout::SaveOrLoadModeLayout(bool fullScreen, bool save, bool keepPlacement) {
  if (m_pFrame == nullptr || m_pFrame->GetSafeHwnd() == nullptr) return false;
  const std::u16string section = m_Profile + u"\\" + (fullScreen ? u"BarPos-FullScreen" : u"BarPos-Normal");
  const auto* name = reinterpret_cast<LPCWSTR>(section.c_str());
  if (save) {
    m_pFrame->SaveBarState(name);
    return true;
  }
  if (!m_pFrame->LoadBarState(name)) {
    ApplyDefaultLayout(fullScreen);
    if (!keepPlacement) {
      m_bPlacementPending = false;
      ShowModeToolbars(fullScreen);
    }
    return true;
  }
  // The menu bar is not part of a saved arrangement: full-screen mode goes without it.
  if (QMainWindow* window = m_pFrame->GetMainWindow()) window->menuBar()->setVisible(!fullScreen);
  if (!keepPlacement) {
    // A pending placement describes the normal window, so full-screen mode drops it without
    // applying it.
    if (!fullScreen) {
      ApplyLoadedPlacement();
      m_pFrame->RedrawWindow();
    }
    m_bPlacementPending = false;
    ShowModeToolbars(fullScreen);
  }
  return true;
}

bool CFrameLayout::ToggleFullScreen(bool saveLayout) {
  if (m_pFrame == nullptr || m_pFrame->GetSafeHwnd() == nullptr) return false;
  QWidget* widget = m_pFrame->GetWidget();
  if (!g_bFullScreen) {
    // Must be read before the window changes: leaving full-screen mode puts this placement back,
    // and SaveBarState stores it in the meantime.
    m_pFrame->GetWindowPlacement(&m_BeforeFullScreen);
    g_bFullScreen = true;
    if (saveLayout) SaveOrLoadModeLayout(false, true, false);
    SaveOrLoadModeLayout(true, false, false);
    // The window system's full-screen state: caption and borders are off the screen.
    widget->showFullScreen();
  } else {
    g_bFullScreen = false;
    if (saveLayout) SaveOrLoadModeLayout(true, true, false);
    // The order matters: the window leaves the full-screen state, then gets its old placement, and
    // only then are the bars loaded into a window of normal size.
    widget->showNormal();
    m_pFrame->SetWindowPlacement(&m_BeforeFullScreen);
    SaveOrLoadModeLayout(false, false, false);
  }
  m_pFrame->RedrawWindow();
  return true;
}

void CFrameLayout::RestoreFullScreenState() {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return;
  if (app->GetProfileInt(reinterpret_cast<LPCWSTR>(kFullScreenSection), reinterpret_cast<LPCWSTR>(kFullScreenEntry),
                         0) != 0) {
    // Expects normal mode, since the call toggles. Nothing is saved, because the bars on screen at
    // this point would overwrite the stored normal arrangement.
    ToggleFullScreen(false);
  } else {
    SaveOrLoadModeLayout(false, false, true);
  }
}

void CFrameLayout::SaveFullScreenState() {
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileInt(reinterpret_cast<LPCWSTR>(kFullScreenSection), reinterpret_cast<LPCWSTR>(kFullScreenEntry),
                         g_bFullScreen ? 1 : 0);
  }
  SaveOrLoadModeLayout(g_bFullScreen, true, false);
}

bool CFrameLayout::SaveBarState(const std::u16string& section) {
  CWinApp* app = AfxGetApp();
  if (m_pFrame == nullptr || m_pFrame->GetSafeHwnd() == nullptr || app == nullptr) return false;
  const auto* name = reinterpret_cast<LPCWSTR>(section.c_str());
  // The bars are stored first and stay stored even if the placement cannot be read or written
  // afterwards.
  m_pFrame->SaveBarState(name);
  // In full-screen mode the placement to keep is the one before it.
  WINDOWPLACEMENT placement{};
  if (g_bFullScreen) {
    placement = m_BeforeFullScreen;
  } else if (!m_pFrame->GetWindowPlacement(&placement)) {
    return false;
  }
  return app->WriteProfileBinary(name, reinterpret_cast<LPCWSTR>(kPlacementEntry),
                                 reinterpret_cast<const BYTE*>(&placement), sizeof(placement)) != FALSE;
}

bool CFrameLayout::LoadBarState(const std::u16string& section) {
  CWinApp* app = AfxGetApp();
  if (m_pFrame == nullptr || app == nullptr) return false;
  const auto* name = reinterpret_cast<LPCWSTR>(section.c_str());
  // The result speaks for the bars alone; a valid placement becomes pending even when no bar state
  // was found.
  const bool loaded = m_pFrame->LoadBarState(name) != FALSE;
  std::vector<BYTE> data;
  // A placement of another size or with an empty rectangle is no placement.
  if (app->GetProfileBinary(name, reinterpret_cast<LPCWSTR>(kPlacementEntry), data) &&
      data.size() == sizeof(WINDOWPLACEMENT)) {
    WINDOWPLACEMENT placement{};
    // The bytes are copied because a byte vector does not promise the alignment of the structure.
    std::memcpy(&placement, data.data(), sizeof(placement));
    const RECT& r = placement.rcNormalPosition;
    if (r.right > r.left && r.bottom > r.top && placement.showCmd != SW_HIDE && placement.showCmd <= SW_RESTORE) {
      m_LoadedPlacement = placement;
      m_bPlacementPending = true;
    }
  }
  return loaded;
}

bool CFrameLayout::ApplyLoadedPlacement() {
  if (m_pFrame == nullptr || m_pFrame->GetSafeHwnd() == nullptr || !m_bPlacementPending) return false;
  m_pFrame->SetWindowPlacement(&m_LoadedPlacement);
  // A loaded placement is applied once; a second call returns false until LoadBarState has read
  // another.
  m_bPlacementPending = false;
  return true;
}

}  // namespace korvel::frame
