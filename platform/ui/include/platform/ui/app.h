#pragma once
// Start-up of the user interface: the Qt application with the fixed look every dialog is laid out for
// (Fusion style, Liberation Sans at 10 px for the dialog font, "C" number formatting).
#include <QFont>
#include <functional>
#include <string_view>
#include <thread>

#include "platform/ui/types.h"

class QApplication;

namespace korvel::ui {

// Creates the application object once (argc/argv may be empty) and applies the fixed look; later calls
// return the existing one. Call on the thread that runs the user interface.
QApplication* InitApplication(int argc = 0, char** argv = nullptr);
// True on the thread that runs the user interface.
bool IsUiThread();

// Prepares on threads of its own what the first windows of a start would otherwise do themselves, while the
// user-interface thread goes on building them: the font database (filled; the first text measured finds it
// filled, or waits under the database's lock only for the rest) and the image plug-ins (loaded; the first
// image read without a known format loads them all). Qt does each once per process under its own lock. A
// thread that cannot start leaves its part to the first window that needs it. Create it after
// InitApplication; it waits for its threads when it goes.
class StartUpLoader {
 public:
  StartUpLoader();
  ~StartUpLoader();
  StartUpLoader(const StartUpLoader&) = delete;
  StartUpLoader& operator=(const StartUpLoader&) = delete;
  // Waits until both are done.
  void Wait();

 private:
  std::thread m_fonts;
  std::thread m_imagePlugIns;
};

// Processes pending events until `done` is true or `timeoutMs` passed; returns `done()`. A time-out of 0
// (or less) processes what is pending once, without waiting for more, then answers `done()`.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs);

// The font of a dialog template: the dialog faces ("MS Shell Dlg 2", "MS Shell Dlg") become the fixed
// dialog font; other faces keep their name at the point size's pixel height.
QFont DialogFont(std::u16string_view face = u"MS Shell Dlg 2", int pointSize = 8);

// Dialog units of templates to pixels (fixed base units: x * 6 / 4, y * 13 / 8, rounded halves away from
// zero); position and size convert separately.
CRect DialogUnitsToPixels(const RECT& dlu);

}  // namespace korvel::ui

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};
