#include "platform/ui/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <system_error>

#include "platform/ui/msgbox.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {
int g_argc = 1;
char g_arg0[] = "korvel";
char* g_argv[] = {g_arg0, nullptr};

bool IsDialogFace(std::u16string_view face) {
  return face == u"MS Shell Dlg 2" || face == u"MS Shell Dlg" || face.empty();
}

// MulDiv rounding: halves round away from zero.
int MulDivRound(int v, int mul, int div) {
  long long p = static_cast<long long>(v) * mul;
  long long q = (p >= 0 ? p + div / 2 : p - div / 2) / div;
  return static_cast<int>(q);
}
}  // namespace

QApplication* InitApplication(int argc, char** argv) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  static int storedArgc = 0;
  if (argc > 0 && argv) {
    storedArgc = argc;
  }
  auto* app = argc > 0 && argv ? new QApplication(storedArgc, argv) : new QApplication(g_argc, g_argv);
  // Number text is always in the "C" locale; Qt took the environment's locale.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(DialogFont());
  QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
  // From now on every module's message boxes reach the user through this layer's box.
  InstallProcessMessagePresenter();
  return app;
}

namespace {
// A thread running `load`; none when it cannot be started.
std::thread StartLoader(void (*load)()) {
  try {
    return std::thread(load);
  } catch (const std::system_error&) {
    return {};
  }
}
}  // namespace

StartUpLoader::StartUpLoader() {
  // Fonts are filled only under a graphical application object: without one the database has no platform
  // to fill it from.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    m_fonts = StartLoader([] { (void)QFontDatabase::families(); });
  }
  // Asking for the format of a PNG signature makes each image plug-in look at it, which loads them all.
  m_imagePlugIns = StartLoader([] {
    QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QBuffer device(&signature);
    device.open(QIODevice::ReadOnly);
    (void)QImageReader(&device).format();
  });
}

StartUpLoader::~StartUpLoader() { Wait(); }

void StartUpLoader::Wait() {
  if (m_fonts.joinable()) m_fonts.join();
  if (m_imagePlugIns.joinable()) m_imagePlugIns.join();
}

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  if (timeoutMs <= 0) {
    // One pass over what is pending, without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
  }
  QElapsedTimer clock;
  clock.start();
  // Between events the loop sleeps (a pass with a time limit never waits for events, so it would spin and
  // take the processor from the threads the condition waits for). The condition may change on another
  // thread without an event, so a short timer wakes the loop to look at it again.
  // A thread without an event dispatcher has no events to wait for and keeps the pass with a time limit.
  const bool dispatches = QAbstractEventDispatcher::instance() != nullptr;
  QTimer look;
  if (dispatches) {
    look.setTimerType(Qt::PreciseTimer);
    look.start(1);
  }
  while (!done()) {
    if (clock.elapsed() >= timeoutMs) return done();
    if (dispatches) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

QFont DialogFont(std::u16string_view face, int pointSize) {
  QFont f;
  if (IsDialogFace(face)) {
    f.setFamily(QStringLiteral("Liberation Sans"));
    f.setPixelSize(10);
  } else {
    f.setFamily(ToQ(face));
    f.setPixelSize(std::max(1, MulDivRound(pointSize, 96, 72)));
  }
  f.setStyleHint(QFont::SansSerif);
  return f;
}

int DluToPixelsX(int x) { return MulDivRound(x, 6, 4); }
int DluToPixelsY(int y) { return MulDivRound(y, 13, 8); }

CRect DialogUnitsToPixels(const RECT& r) {
  // Position and size convert separately, as the dialog manager of the original platform does.
  int x = DluToPixelsX(r.left), y = DluToPixelsY(r.top);
  return CRect(x, y, x + DluToPixelsX(r.right - r.left), y + DluToPixelsY(r.bottom - r.top));
}

}  // namespace korvel::ui

CWaitCursor::CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
CWaitCursor::~CWaitCursor() { Restore(); }
void CWaitCursor::Restore() {
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
