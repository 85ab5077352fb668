// Vantra Plandek: its arguments are the command line of the application object.
//
// SIGTERM (the end of the user's session, a service manager) and SIGINT close the program as File > Exit
// does once its start is over: the network is saved and the simulators the named-pipe driver started are
// ended. A modal dialog that is open then (the first-start wizard, a message) is cancelled first, as its
// Cancel button would, and so is every one that opens afterwards; a request that comes while the program
// starts is served once the start is over. A second request while the first is still being served ends the
// program at once.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <string>

#include "frame/shell/PlandekApp.h"
#include "platform/system/process.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"

namespace {

constexpr UINT kFileExit = 57665;  // File > Exit
// How often the end asked for looks again whether the cancelled modal windows have gone.
constexpr int kModalEndLookMs = 50;

// Ends the program the way the signal would have without its handling.
[[noreturn]] void EndAtOnce(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so every thread inherits the block and the requests are read on the
  // user-interface thread only.
  const int signalDescriptor = korvel::system::TakeEndRequests();

  korvel::ui::InitApplication(argc, argv);
  std::u16string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (!commandLine.empty()) commandLine += u' ';
    commandLine += korvel::text::Utf8ToUtf16(argv[i]);
  }
  CVantraPlandekApp app;
  app.SetCommandLine(commandLine);

  bool running = false;
  bool endAsked = false;
  // File > Exit runs once no modal window is open any more (the cancelled ones end in their own loops).
  QTimer whileModal;
  whileModal.setSingleShot(true);
  whileModal.setInterval(kModalEndLookMs);
  const auto close = [&app, &whileModal] {
    if (korvel::ui::IsModalWindowOpen()) {
      whileModal.start();
      return;
    }
    if (CMainFrame* frame = app.GetMainFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
      frame->PostMessage(WM_COMMAND, kFileExit, 0);
  };
  QObject::connect(&whileModal, &QTimer::timeout, close);
  std::unique_ptr<QSocketNotifier> notifier;
  if (signalDescriptor >= 0) {
    notifier = std::make_unique<QSocketNotifier>(signalDescriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&, signalDescriptor] {
      signalfd_siginfo info{};
      while (::read(signalDescriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (endAsked) EndAtOnce(static_cast<int>(info.ssi_signo));
        endAsked = true;
        korvel::ui::CancelModalWindows();
        if (running) close();
      }
    });
  }

  if (app.InitInstance()) {
    running = true;
    if (endAsked) close();
    app.Run();
  }
  notifier.reset();
  if (signalDescriptor >= 0) ::close(signalDescriptor);
  return app.ExitInstance();
}
