#pragma once
// The main window's two layouts, normal and full screen: each mode keeps its own saved arrangement of the
// bars (below the application's profile, "BarPos-Normal" and "BarPos-FullScreen"), the mode itself is
// kept as "Full-Screen-Mode" of "Full-Screen-Settings", and a mode without a readable saved arrangement
// gets the default one, which depends on the screen size. Full-screen mode is the window system's
// full-screen state of the main window; leaving it gives back the placement the window had before.
#include <functional>
#include <string>

#include "platform/ui/frame.h"

class CToolbars;

namespace korvel::frame {

struct ScreenGeometry {
  int width = 0, height = 0;  // the display's current mode, in pixels
  RECT desktop{};             // the desktop's rectangle
};
using ScreenQuery = std::function<ScreenGeometry()>;
// The screen of the frame, from the layer's screen query unless a test set its own.
ScreenGeometry QueryScreen();
// Sets the screen query (an empty one: the layer's again); the one it replaces.
ScreenQuery SetScreenQuery(ScreenQuery query);

// The process-wide full-screen flag (the check mark of the full-screen command).
bool IsFullScreenMode();

// The bars the layouts arrange, by their ids in the main window.
struct LayoutBars {
  UINT statusWindowBar = 0, toolsBar = 0, dynamicHelpBar = 0;
};

class CFrameLayout {
 public:
  void SetFrame(CFrameWnd* frame, CToolbars* toolbars, const LayoutBars& bars) {
    m_pFrame = frame;
    m_pToolbars = toolbars;
    m_Bars = bars;
  }
  // The application's profile name; the mode layouts are kept below it.
  void SetProfileName(const std::u16string& profile) { m_Profile = profile; }

  // Enters or leaves full-screen mode; with `saveLayout` the layout of the mode left is saved first.
  // False without main window.
  bool ToggleFullScreen(bool saveLayout);
  // Saves or loads a mode's layout; a layout that cannot be loaded gives the default one. With
  // `keepPlacement` a loaded placement stays pending for the window's activation.
  bool SaveOrLoadModeLayout(bool fullScreen, bool save, bool keepPlacement);
  // The default layout of a mode; false unless the main window and all its bars exist.
  bool ApplyDefaultLayout(bool fullScreen);
  // At start: enters full-screen mode when it was kept, else loads the normal layout.
  void RestoreFullScreenState();
  // At the end: keeps the mode and saves the current mode's layout.
  void SaveFullScreenState();

  // The general bar state of the main window with its placement, under `section`; loading leaves the
  // placement pending until ApplyLoadedPlacement.
  bool SaveBarState(const std::u16string& section);
  bool LoadBarState(const std::u16string& section);
  // Applies a pending placement; false when none is pending.
  bool ApplyLoadedPlacement();

  // The status window's docked size set by the last default layout (0 x 0: left as it was).
  SIZE GetStatusWindowDockedSize() const { return m_StatusDockedSize; }
  const WINDOWPLACEMENT& GetPlacementBeforeFullScreen() const { return m_BeforeFullScreen; }

 private:
  void ShowModeToolbars(bool fullScreen);

  CFrameWnd* m_pFrame = nullptr;
  CToolbars* m_pToolbars = nullptr;
  LayoutBars m_Bars;
  std::u16string m_Profile;
  WINDOWPLACEMENT m_BeforeFullScreen{};
  WINDOWPLACEMENT m_LoadedPlacement{};
  bool m_bPlacementPending = false;
  SIZE m_StatusDockedSize{0, 0};
};

}  // namespace korvel::frame
