#include "platform/ui/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

#include "platform/ui/wnd.h"
#include "window_impl.h"

namespace korvel::ui {
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  return EnsureState().presenter.Set(std::move(presenter));
}

int PresentMessageBox(const MessageBoxRequest& request) {
  ProcessState& state = EnsureState();
  return state.presenter ? state.presenter.Get()(request) : ShowPlainMessageBox(request);
}

int ShowPlainMessageBox(const MessageBoxRequest& request) {
  QWidget* owner = nullptr;
  if (CWnd* w = CWnd::FromHandle(request.owner)) owner = w->GetWidget();
  QMessageBox box(owner ? owner->window() : nullptr);
  box.setWindowTitle(ToQ(request.caption));
  box.setText(ToQ(request.text));
  switch (request.style & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::vector<MessageBoxButton> buttons = request.buttons;
  std::size_t def = request.buttons.empty() ? (request.style & MB_DEFMASK) >> 8 : 0;
  if (buttons.empty()) {
    switch (request.style & MB_TYPEMASK) {
      case MB_OKCANCEL: buttons = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}; break;
      case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}}; break;
      case MB_YESNOCANCEL: buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}}; break;
      case MB_YESNO: buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}}; break;
      case MB_RETRYCANCEL: buttons = {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}}; break;
      default: buttons = {{IDOK, u"OK"}}; break;
    }
  }
  std::vector<std::pair<QAbstractButton*, int>> map;
  for (const MessageBoxButton& b : buttons) {
    QMessageBox::ButtonRole role = b.id == IDCANCEL ? QMessageBox::RejectRole
                                   : b.id == IDNO   ? QMessageBox::NoRole
                                   : b.id == IDYES  ? QMessageBox::YesRole
                                                    : QMessageBox::AcceptRole;
    map.emplace_back(box.addButton(ToQ(b.caption), role), b.id);
  }
  if (def < map.size()) box.setDefaultButton(static_cast<QPushButton*>(map[def].first));
  // Escape answers Cancel where there is one, and OK for a box with OK alone; otherwise it does nothing.
  for (auto& [button, id] : map)
    if (id == IDCANCEL || (map.size() == 1 && id == IDOK)) box.setEscapeButton(button);
  box.exec();
  for (auto& [button, id] : map)
    if (box.clickedButton() == button) return id;
  return map.size() == 1 ? map[0].second : IDCANCEL;
}

}  // namespace korvel::ui

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  korvel::ui::MessageBoxRequest req;
  if (CWnd* main = AfxGetMainWnd()) req.owner = main->m_hWnd;
  req.text = text ? text : u"";
  req.style = type;
  return korvel::ui::PresentMessageBox(req);
}
