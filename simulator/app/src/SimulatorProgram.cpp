#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/process.h"
#include "platform/ui/app.h"
#include "simulator/app/SimulatorDialog.h"
#include "simulator/core/CommandLine.h"

namespace korvel::simulator {

int RunSimulatorProgram(int argc, char** argv) {
  // SIGTERM (the named-pipe driver's end) and SIGINT are read from a descriptor on the user-interface
  // thread and end the dialog there. They are blocked before any thread starts, so every thread of the
  // program inherits the block and none is interrupted by them.
  const int signalDescriptor = korvel::system::TakeEndRequests();
  // The program ends with the process that started it: the named-pipe driver ends it when the frame
  // ends, and this covers a start through a launcher, whose own end would leave it running with the pipe
  // and the file. One whose starter is already gone serves nobody.
  int starterEnd = -1;
  if (korvel::system::WatchParentEnd(starterEnd) == korvel::system::Status::ProcessExited) {
    if (signalDescriptor >= 0) ::close(signalDescriptor);
    return 0;
  }

  const SimulatorArguments arguments =
      ParseSimulatorArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // Without any display the controller is still served: the dialog then lives offscreen, where it
  // would otherwise end the program before the pipe could be served.
  auto unset = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
  };
  if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  korvel::ui::InitApplication(argc, argv);

  {
    CVantraSimulatorDlg dialog;
    dialog.SetConnection(arguments.pipePath, arguments.simulationFile);
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QSocketNotifier> starterNotifier;
    if (starterEnd >= 0) {
      starterNotifier = std::make_unique<QSocketNotifier>(starterEnd, QSocketNotifier::Read);
      QObject::connect(starterNotifier.get(), &QSocketNotifier::activated, [&dialog, &starterNotifier] {
        starterNotifier->setEnabled(false);  // readable for good: asked once
        if (dialog.GetSafeHwnd() != nullptr) dialog.RequestClose();
      });
    }
    if (signalDescriptor >= 0) {
      notifier = std::make_unique<QSocketNotifier>(signalDescriptor, QSocketNotifier::Read);
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [&dialog, signalDescriptor] {
        signalfd_siginfo info;
        while (::read(signalDescriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        if (dialog.GetSafeHwnd() != nullptr) dialog.RequestClose();
      });
    }
    // Started minimised, as the driver that starts it asks; the window system decides what that shows.
    dialog.SetStartMinimised(true);
    dialog.DoModal();
    notifier.reset();
    starterNotifier.reset();
  }  // the dialog's end ends the controller: no more requests, then the queued stores
  if (signalDescriptor >= 0) ::close(signalDescriptor);
  if (starterEnd >= 0) ::close(starterEnd);
  return 0;
}

}  // namespace korvel::simulator
