#pragma once
// The splash window shown while the frame starts and while it closes: a frameless window with the splash
// picture, one line of status text and, during the installation scan, a "Skip" button that cancels the
// scan. At most one exists per process; the status text, its rectangle and the Skip flag are the
// process's and outlive the window. User-interface thread only.
#include <chrono>
#include <string>

#include "platform/system/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

class CPlandekSplashWnd : public CWnd {
 public:
  // Clears the Skip flag and creates the window at once (IsCreated tells whether that worked).
  CPlandekSplashWnd(CWnd* parent, UINT bitmapId);
  ~CPlandekSplashWnd() override;

  // Loads the picture, centres a window of its size on the available area of the parent's screen and
  // shows it on top; false when the picture cannot be loaded or the window cannot be made.
  BOOL Create(CWnd* parent, UINT bitmapId);
  // Starts decoding the picture `bitmapId` on a thread of its own; the next window created with that
  // picture takes the result (waiting for the rest of the decoding) instead of decoding it then.
  static void PreparePicture(UINT bitmapId);
  // Waits for a prepared picture no window took and lets it go (before the program ends: the decoding
  // must not outlive the application).
  static void DiscardPreparedPicture();
  bool IsCreated() const { return GetSafeHwnd() != nullptr; }

  // A non-empty text becomes the status text, an empty one repaints the last. Without a current splash
  // window one is created again (with the parent and picture of the last one). Ignored while the Skip
  // flag is set. The pending events (the status line's paint, a click on Skip) are processed at once for
  // an empty text and for the first text after kPumpInterval since they were last processed; texts
  // coming faster only replace the one the next processing paints.
  static void SetStatusText(const std::u16string& text);
  static constexpr std::chrono::milliseconds kPumpInterval{40};
  // The clock of the pump interval (null: the real clock); the next text processes the events.
  static void SetClock(korvel::system::Clock* clock);
  static const std::u16string& GetStatusText();
  // The status line in client coordinates: right edge W - 142 while Skip shows, W - 4 otherwise.
  static CRect GetStatusRect();
  static void ShowSkipButton();
  static void HideSkipButton();
  static bool IsSkipRequested();
  static void ResetSkipRequest();
  // Destroys the current splash window, if any, and updates the program's main window.
  static void CloseSplash();
  // The splash window now shown; null when none.
  static CPlandekSplashWnd* Current();

  CButton& SkipButton() { return m_Skip; }
  const CBitmap& Picture() const { return m_Bitmap; }

  DECLARE_MESSAGE_MAP()

 protected:
  int OnCreate(LPCREATESTRUCT create);
  void OnPaint();
  void OnSkip();
  void PostNcDestroy() override;

 private:
  static void SetSkipVisible(bool visible);
  void PumpMessages();

  CBitmap m_Bitmap;
  CButton m_Skip;
  CFont m_Font;
};
