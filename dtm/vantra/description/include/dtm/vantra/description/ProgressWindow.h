#pragma once
// The progress window that a device description load reports to. The reader never touches a widget: it
// stores the texts in the window object and posts the window a message, which the window's own thread
// handles later (the load runs on a worker thread during the application adjustment).
#include <cstdint>
#include <string>

namespace korvel::description {
// Messages of the progress window, posted with their two parameters.
inline constexpr unsigned kProgressCaption = 1124;     // show the caption text
inline constexpr unsigned kProgressTitle = 1125;       // show the title text set before
inline constexpr unsigned kProgressProcessing = 1126;  // show the processing text set before
inline constexpr unsigned kProgressRange = 1127;       // bar range wParam .. lParam
inline constexpr unsigned kProgressPosition = 1128;    // bar position wParam
}  // namespace korvel::description

class IProgressWindow {
 public:
  virtual ~IProgressWindow() = default;
  // Overwrite the stored texts without showing them; the next matching message shows them.
  virtual void SetTitleText(const std::u16string& text) = 0;
  virtual void SetProcessingText(const std::u16string& text) = 0;
  // Queues the message for the window's thread and returns at once (never waits for the window).
  virtual void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};
