#include "common/about/StaticLink.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/shell.h"

namespace {

CStaticLink::Opener& TheOpener() {
  static CStaticLink::Opener opener;
  return opener;
}

}  // namespace

bool IsShellOpenTarget(const std::u16string& target) {
  if (target.empty()) return false;
  if (target.front() == u'/') return true;
  const std::size_t colon = target.find(u':');
  if (colon == std::u16string::npos) return false;
  std::u16string scheme = target.substr(0, colon);
  for (char16_t& c : scheme) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  // A scheme always has its "//": "http:evil" or "file:relative" are not addresses a link names.
  const bool slashes = target.compare(colon, 3, u"://") == 0;
  return slashes && (scheme == u"http" || scheme == u"https" || scheme == u"file");
}

bool OpenWithShell(const std::u16string& target) {
  if (!IsShellOpenTarget(target)) return false;
  if (const CStaticLink::Opener& opener = TheOpener()) return opener(target);
  return korvel::ui::ShellOpen(target);
}

// Takes the left clicks of the control's widget: a static control does not report them otherwise.
struct CStaticLink::Filter : QObject {
  explicit Filter(CStaticLink& link) : link_(link) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      link_.OnClick();
      return true;
    }
    return false;
  }
  CStaticLink& link_;
};

CStaticLink::CStaticLink(LPCWSTR target, bool autoDelete) : m_AutoDelete(autoDelete) {
  if (target != nullptr) m_Target = reinterpret_cast<const char16_t*>(target);
}

CStaticLink::~CStaticLink() {
  if (QWidget* widget = GetWidget(); widget != nullptr && m_Filter) widget->removeEventFilter(m_Filter.get());
}

CStaticLink::Opener CStaticLink::SetOpener(Opener opener) {
  Opener previous = std::move(TheOpener());
  TheOpener() = std::move(opener);
  return previous;
}

void CStaticLink::PreSubclassWindow() {
  QWidget* widget = GetWidget();
  if (widget == nullptr) return;
  m_Filter = std::make_unique<Filter>(*this);
  widget->installEventFilter(m_Filter.get());
  // The desktop's own hand pointer (a static control otherwise shows the arrow).
  widget->setCursor(Qt::PointingHandCursor);
  ApplyLook();
}

void CStaticLink::ApplyLook() {
  // Only text statics (left, centred, right) look like a link; frames and pictures keep their look.
  if ((GetStyle() & 0xFF) > SS_RIGHT) return;
  if (QWidget* widget = GetWidget()) {
    QFont font = widget->font();
    font.setUnderline(true);
    widget->setFont(font);
  }
  SetControlColors(m_Color, CLR_NONE);
}

void CStaticLink::OnClick() {
  std::u16string target = m_Target.empty() ? GetWindowText() : m_Target;
  if (target.empty()) return;
  if (OpenWithShell(target)) {
    m_Color = kVisitedLinkColor;
    ApplyLook();
    Invalidate();
  } else {
    QApplication::beep();
  }
}

void CStaticLink::PostNcDestroy() {
  m_Filter.reset();
  if (m_AutoDelete) delete this;
}
