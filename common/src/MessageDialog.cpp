/*
 * Turns a message kind and its text parts into a message box request and takes it to whatever can
 * show it. CMessageDialog builds the request, and DoModal passes it to the forwarder returned by
 * GetMessagePresenter. The forwarder reads the process's presenter slot at each call and falls
 * back to stderr when the slot is empty. Between modules a request travels as plain pointers and
 * counts, and PresentWithObject rebuilds it on the receiving side. ScriptedMessagePresenter
 * occupies the slot while it lives, records requests and gives prepared answers.
 */
#include "common/MessageDialog.h"

#include <atomic>
#include <cstdio>

namespace korvel::common {

namespace {

// Without a user interface no box can be shown: the message goes to stderr, so that it is not lost.
class StderrPresenter : public MessagePresenter {
 public:
  // Nobody can answer here, so the result is -1 instead of the id of one of the request's buttons.
  int Present(const MessageBoxRequest& request) override {
    const CStdStr<char> text = WideToUtf8(request.ClipboardText());
    std::fwrite(text.data(), 1, text.size(), stderr);
    return -1;
  }
};

StderrPresenter g_stderrPresenter;

// The request as plain data for the process's presenter, which may live in another module.
class PlainBox {
 public:
  // Stores only pointers into the request, so the request must outlive this object. The button
  // array's address is taken after the loop, because push_back may move the vector's storage.
  explicit PlainBox(const MessageBoxRequest& request) {
    for (const MessageBoxButton& button : request.buttons) buttons_.push_back({button.id, button.caption.c_str()});
    data_ = {request.kind,  request.caption.c_str(), request.text.c_str(),
             request.style, buttons_.data(),         buttons_.size()};
  }
  const korvel::process::MessageBoxData& Data() const { return data_; }

 private:
  // data_ points into this vector, so it must not change once the constructor has filled data_.
  std::vector<korvel::process::MessageBoxButtonData> buttons_;
  korvel::process::MessageBoxData data_{};
};

// Constructing a string from a null pointer is undefined, so null is read as empty text.
CStdStr<WCHAR> TextOf(const char16_t* text) { return CStdStr<WCHAR>(text == nullptr ? u"" : text); }

// The entry through which the process's presenter slot reaches a presenter object of this module.
int PresentWithObject(void* context, const korvel::process::MessageBoxData& box) {
  // The texts are copied, so a presenter may keep the request after the sender's pointers have
  // gone.
  MessageBoxRequest request;
  request.kind = box.kind;
  request.caption = TextOf(box.caption);
  request.text = TextOf(box.text);
  request.style = box.style;
  for (std::size_t i = 0; i < box.buttonCount; ++i)
    request.buttons.push_back(MessageBoxButton{box.buttons[i].id, TextOf(box.buttons[i].caption)});
  // The context was stored as a MessagePresenter pointer and must be cast back to exactly that
  // type.
  return static_cast<MessagePresenter*>(context)->Present(request);
}

// Hands every request to the process's presenter.
class ProcessPresenter : public MessagePresenter {
 public:
  int Present(const MessageBoxRequest& request) override {
    // One copy of the slot serves the whole call, so that the function and its context belong
    // together.
    const korvel::process::MessagePresenterSlot slot = korvel::process::GetMessagePresenter();
    if (!slot) return g_stderrPresenter.Present(request);
    // This function is local to the module, so a match proves that the context is one of its own
    // presenters; it can take the request without the plain copy.
    if (slot.present == &PresentWithObject) return static_cast<MessagePresenter*>(slot.context)->Present(request);
    const PlainBox box(request);
    return slot.present(slot.context, box.Data());
  }
};

// Its address is also the mark by which SetMessagePresenter recognises the forwarder.
ProcessPresenter g_processPresenter;

// Works on its own copy, so the request's caption keeps its marks: "&Yes" comes back as "Yes".
CStdStr<WCHAR> WithoutMnemonics(CStdStr<WCHAR> caption) {
  caption.Replace(u"&", u"");
  return caption;
}

}  // namespace

// The answer for a box closed without a button. The mask removes the icon bits first. A Yes/No box
// has no button that means closing, so it gives 0.
int MessageBoxRequest::EscapeAnswer() const {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    default: return 0;
  }
}

// The layout is a rule of 27 hyphens, the caption, a rule, the text, a rule, the button row and a
// last rule. Each button is followed by three spaces, so "&Yes" and "&No" give "Yes   No   ".
CStdStr<WCHAR> MessageBoxRequest::ClipboardText() const {
  const CStdStr<WCHAR> rule(std::u16string(27, u'-'));
  CStdStr<WCHAR> out = rule + u"\r\n" + caption + u"\r\n" + rule + u"\r\n" + text + u"\r\n" + rule + u"\r\n";
  for (const MessageBoxButton& button : buttons) out += WithoutMnemonics(button.caption) + u"   ";
  out += u"\r\n" + rule + u"\r\n";
  return out;
}

// Null empties the slot, which sends requests to stderr. The presenter is not owned and must stay
// alive as long as it is installed. Keep the returned slot for RestoreMessagePresenter.
korvel::process::MessagePresenterSlot SetMessagePresenter(MessagePresenter* presenter) {
  korvel::process::MessagePresenterSlot slot;
  // The forwarder stands for whatever is installed; installing it would make it call itself.
  if (presenter == &g_processPresenter) return korvel::process::GetMessagePresenter();
  if (presenter != nullptr) slot = {&PresentWithObject, presenter};
  return korvel::process::SetMessagePresenter(slot);
}

// Takes a slot and not an object, so that a presenter of another module can be put back too.
void RestoreMessagePresenter(korvel::process::MessagePresenterSlot previous) {
  korvel::process::SetMessagePresenter(previous);
}

// The pointer stays the same whatever is installed, so callers may keep it; a later change of the
// slot still takes effect.
MessagePresenter* GetMessagePresenter() { return &g_processPresenter; }

// Each instance puts back the slot it found, so nested instances must end in reverse order of
// their creation.
ScriptedMessagePresenter::ScriptedMessagePresenter() : previous_(SetMessagePresenter(this)) {}

ScriptedMessagePresenter::~ScriptedMessagePresenter() { RestoreMessagePresenter(previous_); }

void ScriptedMessagePresenter::Answer(int buttonId) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(buttonId);
}

// Queued answers are used up in order, one per request, without a check against the request's
// buttons. After a single Answer(IDNO), the first request gets IDNO and the second its own first
// button.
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

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// presenting.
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

// Any kind is accepted here; one outside 0 to 5 later gets an empty default caption and a plain OK
// box.
CMessageDialog::CMessageDialog(int kind, const CStdStr<WCHAR>& text, const CStdStr<WCHAR>& detail,
                               const CStdStr<WCHAR>& hint, const CStdStr<WCHAR>& question,
                               const CStdStr<WCHAR>& caption)
    : m_nKind(kind), m_sCaption(caption), m_sText(text), m_sDetail(detail), m_sHint(hint), m_sQuestion(question) {}

// A caption given by the caller wins over the kind's own. Kinds 1 and 2, like 4 and 5, share a
// caption because they differ only in their buttons.
CStdStr<WCHAR> CMessageDialog::GetCaption() const {
  if (!m_sCaption.empty()) return m_sCaption;
  switch (m_nKind) {
    case 0: return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_ERROR);
    case 1:
    case 2: return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_WARNING);
    case 3: return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_INFORMATION);
    case 4:
    case 5: return CStdStr<WCHAR>(korvel::common::IDS_MSG_CAPTION_QUESTION);
    default: return CStdStr<WCHAR>();
  }
}

CStdStr<WCHAR> CMessageDialog::GetMessageText() const {
  CStdStr<WCHAR> message = m_sText;
  // An empty part adds no separator either, and no separator is written before the first text.
  // With text "A", hint "C" and no detail the result is "A", a blank line, "C".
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

// A question turns kinds 1, 3 and 4 into Yes/No boxes; the buttons of the other kinds are fixed.
unsigned CMessageDialog::GetStyle() const {
  const bool question = !m_sQuestion.empty();
  switch (m_nKind) {
    case 0: return MB_ICONHAND | MB_OK;
    case 1: return MB_ICONEXCLAMATION | (question ? MB_YESNO : MB_OKCANCEL);
    case 2: return MB_ICONEXCLAMATION | MB_YESNOCANCEL;
    case 3: return MB_ICONASTERISK | (question ? MB_YESNO : MB_OK);
    case 4: return MB_ICONQUESTION | (question ? MB_YESNO : MB_OKCANCEL);
    case 5: return MB_ICONQUESTION | MB_YESNOCANCEL;
    default: return MB_OK;
  }
}

MessageBoxRequest CMessageDialog::BuildRequest() const {
  MessageBoxRequest request;
  request.kind = m_nKind;
  request.caption = GetCaption();
  request.text = GetMessageText();
  request.style = GetStyle();
  const auto button = [](int id, unsigned captionId) { return MessageBoxButton{id, CStdStr<WCHAR>(captionId)}; };
  const MessageBoxButton ok = button(IDOK, korvel::common::IDS_MSG_BUTTON_OK);
  const MessageBoxButton cancel = button(IDCANCEL, korvel::common::IDS_MSG_BUTTON_CANCEL);
  const MessageBoxButton yes = button(IDYES, korvel::common::IDS_MSG_BUTTON_YES);
  const MessageBoxButton no = button(IDNO, korvel::common::IDS_MSG_BUTTON_NO);
  // The buttons follow from the style and not from the kind, so the two cannot disagree. Their
  // order matters: a scripted presenter without a prepared answer picks the first.
  switch (request.style & MB_TYPEMASK) {
    case MB_OKCANCEL: request.buttons = {ok, cancel}; break;
    case MB_YESNOCANCEL: request.buttons = {yes, no, cancel}; break;
    case MB_YESNO: request.buttons = {yes, no}; break;
    default: request.buttons = {ok}; break;
  }
  return request;
}

// The result is whatever the presenter returns, which is -1 when the message went to stderr.
int CMessageDialog::DoModal() { return korvel::common::GetMessagePresenter()->Present(BuildRequest()); }

int ShowMessageDialog(int kind, CStdStr<WCHAR> text, CStdStr<WCHAR> detail, CStdStr<WCHAR> hint,
                      CStdStr<WCHAR> question, CStdStr<WCHAR> caption) {
  CMessageDialog dialog(kind, text, detail, hint, question, caption);
  return dialog.DoModal();
}
