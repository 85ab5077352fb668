#pragma once
// Every message box of the system: a kind and up to five texts become a caption, a message, an icon and a
// set of buttons. Showing the box is the presenter's work. There is one presenter per process, whichever
// module installed it (platform/process): a process with the user-interface layer gets the layer's box
// when the layer starts, so a box asked for by any module of the process reaches the user; without a
// presenter the message goes to stderr and the answer is that no box could be shown (-1). Tests install
// a scripted presenter.
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "common/StdString.h"
#include "platform/process/per_process.h"

namespace korvel::common {

// Answers (button ids) and message-box styles (buttons in bits 0-3, icon in bits 4-7), with the values of
// the user-interface layer; kept in this namespace so that both sets of names can meet in one file.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
inline constexpr unsigned MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04, MB_ICONHAND = 0x10,
                          MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40, MB_TYPEMASK = 0x0F,
                          MB_ICONMASK = 0xF0;

// String resources of the box: default captions and button captions.
inline constexpr unsigned IDS_MSG_CAPTION_WARNING = 7425;
inline constexpr unsigned IDS_MSG_CAPTION_ERROR = 7426;
inline constexpr unsigned IDS_MSG_CAPTION_INFORMATION = 7427;
inline constexpr unsigned IDS_MSG_BUTTON_YES = 7428;
inline constexpr unsigned IDS_MSG_BUTTON_NO = 7429;
inline constexpr unsigned IDS_MSG_BUTTON_OK = 7430;
inline constexpr unsigned IDS_MSG_BUTTON_CANCEL = 7431;
inline constexpr unsigned IDS_MSG_CAPTION_QUESTION = 7447;

struct MessageBoxButton {
  int id = IDOK;
  CStdStr<WCHAR> caption;  // from the string table, with its '&' mnemonic
};

// Everything a presenter needs to show one box.
struct MessageBoxRequest {
  int kind = 0;
  CStdStr<WCHAR> caption;
  CStdStr<WCHAR> text;
  unsigned style = 0;
  std::vector<MessageBoxButton> buttons;  // in display order; the first is the default button

  unsigned Icon() const { return style & MB_ICONMASK; }
  // The answer of Escape and of the close box: Cancel when offered, OK for an OK box alone, and 0 (the
  // key does nothing, the close box is disabled) for Yes and No.
  int EscapeAnswer() const;
  // The box as the clipboard takes it on Control+C.
  CStdStr<WCHAR> ClipboardText() const;
};

class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  // Shows the box modally and returns the id of the button pressed; -1 when no box can be shown.
  virtual int Present(const MessageBoxRequest& request) = 0;
};

// Installs `presenter` as the process's presenter (null removes it) and returns what was installed
// before, for RestoreMessagePresenter. The object must outlive its installation.
korvel::process::MessagePresenterSlot SetMessagePresenter(MessagePresenter* presenter);
void RestoreMessagePresenter(korvel::process::MessagePresenterSlot previous);
// Presents through the process's presenter, wherever it was installed (stderr when there is none).
MessagePresenter* GetMessagePresenter();

// Answers boxes from a script and records every request, for tests. While installed (constructor to
// destructor) it replaces the process's presenter. With an empty script it answers the default button.
class ScriptedMessagePresenter : public MessagePresenter {
 public:
  ScriptedMessagePresenter();
  ~ScriptedMessagePresenter() override;
  ScriptedMessagePresenter(const ScriptedMessagePresenter&) = delete;
  ScriptedMessagePresenter& operator=(const ScriptedMessagePresenter&) = delete;

  void Answer(int buttonId);
  int Present(const MessageBoxRequest& request) override;
  std::vector<MessageBoxRequest> Requests() const;

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<MessageBoxRequest> requests_;
  korvel::process::MessagePresenterSlot previous_;
};

}  // namespace korvel::common

class CMessageDialog {
 public:
  CMessageDialog(int kind, const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& detail, const CStdStr<WCHAR>& hint,
                 const CStdStr<WCHAR>& question, const CStdStr<WCHAR>& caption);
  virtual ~CMessageDialog() = default;

  // Shows the box and returns the id of the button pressed (IDOK, IDCANCEL, IDYES, IDNO), -1 when no box
  // could be shown.
  int DoModal();

  // The parts of the box, as DoModal shows them.
  CStdStr<WCHAR> GetCaption() const;
  CStdStr<WCHAR> GetMessageText() const;
  unsigned GetStyle() const;
  korvel::common::MessageBoxRequest BuildRequest() const;

 private:
  int m_nKind;
  CStdStr<WCHAR> m_sCaption;
  CStdStr<WCHAR> m_sText;
  CStdStr<WCHAR> m_sDetail;
  CStdStr<WCHAR> m_sHint;
  CStdStr<WCHAR> m_sQuestion;
};

// Message kinds: 0 error, 1 and 2 warning, 3 information, 4 and 5 question.
int ShowMessageDialog(int kind, CStdStr<WCHAR> text, CStdStr<WCHAR> detail = CStdStr<WCHAR>(),
                      CStdStr<WCHAR> hint = CStdStr<WCHAR>(), CStdStr<WCHAR> question = CStdStr<WCHAR>(),
                      CStdStr<WCHAR> caption = CStdStr<WCHAR>());
