#include "common/MessageDialog.h"

#include <atomic>
#include <cstdio>

namespace korvel::common {

namespace {

// Without a user interface no box can be shown: the message goes to stderr, so that it is not lost.
class StderrPresenter : public MessagePresenter {
 public:
  int Present(const MessageBoxRequest& request) override {
    const CStdStr<char> text = WideToUtf8(request.ClipboardText());
    std::fwrite(text.data(), 1, text.size(), stderr);
    return -1;
  }
};

StderrPresenter g_stderrPresenter;
std::atomic<MessagePresenter*> g_presenter{nullptr};

CStdStr<WCHAR> WithoutMnemonics(CStdStr<WCHAR> caption) {
  caption.Replace(u"&", u"");
  return caption;
}

}  // namespace

int MessageBoxRequest::EscapeAnswer() const {
  switch (style & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
      return IDCANCEL;
    default:
      return 0;
  }
}

CStdStr<WCHAR> MessageBoxRequest::ClipboardText() const {
  const CStdStr<WCHAR> rule(std::u16string(27, u'-'));
  CStdStr<WCHAR> out = rule + u"\r\n" + caption + u"\r\n" + rule + u"\r\n" + text + u"\r\n" + rule + u"\r\n";
  for (const MessageBoxButton& button : buttons) out += WithoutMnemonics(button.caption) + u"   ";
  out += u"\r\n" + rule + u"\r\n";
  return out;
}

MessagePresenter* SetMessagePresenter(MessagePresenter* presenter) {
  MessagePresenter* previous = g_presenter.exchange(presenter);
  return previous == nullptr ? &g_stderrPresenter : previous;
}

MessagePresenter* GetMessagePresenter() {
  MessagePresenter* presenter = g_presenter.load();
  return presenter == nullptr ? &g_stderrPresenter : presenter;
}

ScriptedMessagePresenter::ScriptedMessagePresenter() : previous_(SetMessagePresenter(this)) {}

ScriptedMessagePresenter::~ScriptedMessagePresenter() {
  SetMessagePresenter(previous_ == &g_stderrPresenter ? nullptr : previous_);
}

void ScriptedMessagePresenter::Answer(int buttonId) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(buttonId);
}

int ScriptedMessagePresenter::Present(const MessageBoxRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return request.buttons.empty() ? IDOK : request.buttons.front().id;
}

std::vector<MessageBoxRequest> ScriptedMessagePresenter::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace korvel::common

using korvel::common::IDCANCEL;
using korvel::common::IDNO;
using korvel::common::IDOK;
using korvel::common::IDYES;
using korvel::common::MB_ICONASTERISK;
using korvel::common::MB_ICONEXCLAMATION;
using korvel::common::MB_ICONHAND;
using korvel::common::MB_ICONQUESTION;
using korvel::common::MB_OK;
using korvel::common::MB_OKCANCEL;
using korvel::common::MB_TYPEMASK;
using korvel::common::MB_YESNO;
using korvel::common::MB_YESNOCANCEL;
using korvel::common::MessageBoxButton;
using korvel::common::MessageBoxRequest;

CMessageDialog::CMessageDialog(int kind, const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& detail,
                               const CStdStr<WCHAR>& hint, const CStdStr<WCHAR>& question,
                               const CStdStr<WCHAR>& caption)
    : m_nKind(kind), m_sCaption(caption), m_sText(text), m_sDetail(detail), m_sHint(hint), m_sQuestion(question) {}

CStdStr<WCHAR> CMessageDialog::GetCaption() const {
  if (!m_sCaption.empty()) return m_sCaption;
  switch (m_nKind) {
    case 0:
      return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_ERROR);
    case 1:
    case 2:
      return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_WARNING);
    case 3:
      return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_INFORMATION);
    case 4:
    case 5:
      return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_QUESTION);
    default:
      return CStdStr<WCHAR>();
  }
}

CStdStr<WCHAR> CMessageDialog::GetMessageText() const {
  CStdStr<WCHAR> message = m_sText;
  const auto append = [&message](const CStdStr<WCHAR>& part, const char16_t* separator) {
    if (part.empty()) return;
    if (!message.empty()) message += separator;
    message += part;
  };
  append(m_sDetail, u"\n");
  append(m_sHint, u"\n\n");
  append(m_sQuestion, u"\n\n");
  return message;
}

unsigned CMessageDialog::GetStyle() const {
  const bool question = !m_sQuestion.empty();
  switch (m_nKind) {
    case 0:
      return MB_ICONHAND | MB_OK;
    case 1:
      return MB_ICONEXCLAMATION | (question ? MB_YESNO : MB_OKCANCEL);
    case 2:
      return MB_ICONEXCLAMATION | MB_YESNOCANCEL;
    case 3:
      return MB_ICONASTERISK | (question ? MB_YESNO : MB_OK);
    case 4:
      return MB_ICONQUESTION | (question ? MB_YESNO : MB_OKCANCEL);
    case 5:
      return MB_ICONQUESTION | MB_YESNOCANCEL;
    default:
      return MB_OK;
  }
}

MessageBoxRequest CMessageDialog::BuildRequest() const {
  MessageBoxRequest request;
  request.kind = m_nKind;
  request.caption = GetCaption();
  request.text = GetMessageText();
  request.style = GetStyle();
  const auto button = [](int id, unsigned captionId) {
    return MessageBoxButton{id, CStdStr<WCHAR>(captionId)};
  };
  const MessageBoxButton ok = button(IDOK, korvel::common::IDS_MSG_BUTTON_OK);
  const MessageBoxButton cancel = button(IDCANCEL, korvel::common::IDS_MSG_BUTTON_CANCEL);
  const MessageBoxButton yes = button(IDYES, korvel::common::IDS_MSG_BUTTON_YES);
  const MessageBoxButton no = button(IDNO, korvel::common::IDS_MSG_BUTTON_NO);
  switch (request.style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      request.buttons = {ok, cancel};
      break;
    case MB_YESNOCANCEL:
      request.buttons = {yes, no, cancel};
      break;
    case MB_YESNO:
      request.buttons = {yes, no};
      break;
    default:
      request.buttons = {ok};
      break;
  }
  return request;
}

int CMessageDialog::DoModal() { return korvel::common::GetMessagePresenter()->Present(BuildRequest()); }

int ShowMessageDialog(int kind, CStdStr<WCHAR> text, CStdStr<WCHAR> detail, CStdStr<WCHAR> hint,
                      CStdStr<WCHAR> question, CStdStr<WCHAR> caption) {
  CMessageDialog dialog(kind, text, detail, hint, question, caption);
  return dialog.DoModal();
}
