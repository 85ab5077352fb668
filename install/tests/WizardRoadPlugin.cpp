// A generic Qt plug-in the install tests load into the installed program (QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS=korvelwizardroad), so that the program is driven as a user drives it: by control id
// and by the messages a user's clicks produce, through the user-interface layer's own hooks (a module's copy
// of the layer reaches the process's windows and hooks as every in-process server's copy does).
//
// The road is a fresh user's first start: the first-start wizard's safety instructions are confirmed, the
// search on the cable finds nothing, "Use Virtual Controller" finds the simulated controller, Next connects
// it; the device DTM adjusts to its firmware (its user levels keep the default standard level) and the
// hand-over runs its startup wizard, which the user cancels, and Cancel ends the first-start wizard. What the
// main window then shows, the status bar's panes and the controller box, is written to the file
// $KORVEL_WIZARD_ROAD_REPORT (written to a temporary name, then renamed) as "name=value" lines, for the test
// to judge.
#include <QApplication>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "StartupWizardResource.h"
#include "platform/text/codec.h"
#include "platform/ui/frame.h"
#include "platform/ui/propsheet.h"
#include "platform/uitest/harness.h"

namespace {

using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

// The main window's status bar panes of the user level and of the online controller, and the controller
// box of its standard toolbar.
constexpr int kUserLevelPane = 1, kControllerPane = 2;
constexpr int kControllerBox = 121;
// The simulator's start, the device's first reading and its adjustment run in real time here (a few seconds
// in all); the whole road stays within the time a test may take, so that a road that gets stuck is reported.
constexpr int kSlowStepMs = 25000;

std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

// The window of the layer that a widget is, or null.
CWnd* WindowOf(const QWidget* widget) {
  const QVariant handle = widget->property("korvel.hwnd");
  return handle.isValid() ? CWnd::FromHandle(reinterpret_cast<HWND>(handle.value<quintptr>())) : nullptr;
}

class WizardRoad {
 public:
  explicit WizardRoad(std::string report) : report_(std::move(report)) {
    script_.OnDialog([this](Driver& d) { Wizard(d); });
    // The hand-over: the device DTM's startup wizard runs over the hidden first-start wizard; the user
    // cancels it there.
    script_.OnDialog([this](Driver& device) {
      Note("handover", Narrow(device.Window().GetWindowText()));
      device.Click(IDCANCEL);
    });
  }

 private:
  void Note(const std::string& name, const std::string& value) { lines_.push_back(name + "=" + value); }

  void Wizard(Driver& d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&d.Window());
    Note("wizard", sheet != nullptr ? "shown" : Narrow(d.Window().GetWindowText()));
    if (sheet == nullptr || sheet->GetActivePage() == nullptr) {
      d.Click(IDCANCEL);
      return Report();
    }
    Driver(*sheet->GetActivePage()).Check(IDC_CONFIRM_READ, true);
    d.Click(ID_WIZNEXT);
    Driver cable(*sheet->GetActivePage());
    WaitFor([&] { return cable.Text(IDC_SCAN_STATUS).starts_with(u"No controller found on a cable"); }, kSlowStepMs);
    Note("cable", Narrow(cable.Text(IDC_SCAN_STATUS)));
    cable.Check(IDC_USE_VIRTUAL_CONTROLLER, true);
    const auto nextEnabled = [&] {
      CWnd* next = d.Control(ID_WIZNEXT);
      return next != nullptr && next->IsWindowEnabled();
    };
    WaitFor([&] { return cable.Text(IDC_SCAN_FOUND) == u"Controller found." && nextEnabled(); }, kSlowStepMs);
    Note("found", Narrow(cable.Text(IDC_SCAN_FOUND)));
    if (nextEnabled()) d.Click(ID_WIZNEXT);
    // Connected and adjusted (the default user level kept, no password asked), the device's wizard
    // handed over and cancelled: the first-start wizard is cancelled too, unless it ended with it.
    WaitFor([&] { return script_.Pending() == 0; }, kSlowStepMs);
    if (IsWindow(sheet->GetSafeHwnd())) d.Click(IDCANCEL);
    // The main window once the start is over.
    QTimer::singleShot(0, qApp, [this] { MainWindow(); });
  }

  void MainWindow() {
    CFrameWnd* frame = nullptr;
    CWnd* box = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMainWindow*>(top) == nullptr) continue;
      frame = dynamic_cast<CFrameWnd*>(WindowOf(top));
      for (const QWidget* child : top->findChildren<QWidget*>()) {
        if (CWnd* window = WindowOf(child); window != nullptr && window->GetDlgCtrlID() == kControllerBox) box = window;
      }
    }
    if (frame == nullptr || box == nullptr) {
      Note("main", frame == nullptr ? "no main window" : "no controller box");
      return Report();
    }
    WaitFor([&] { return frame->GetPaneText(kControllerPane) == u"Controller Online"; }, kSlowStepMs);
    Note("controllerPane", Narrow(frame->GetPaneText(kControllerPane)));
    Note("userLevelPane", Narrow(frame->GetPaneText(kUserLevelPane)));
    Note("controllerBox", Narrow(box->GetWindowText()));
    Report();
  }

  void Report() {
    const std::string temporary = report_ + ".tmp";
    {
      std::ofstream file(temporary, std::ios::trunc);
      for (const std::string& line : lines_) file << line << '\n';
    }
    std::rename(temporary.c_str(), report_.c_str());
  }

  std::string report_;
  std::vector<std::string> lines_;
  korvel::uitest::UiScript script_;
  // The device DTM's adjustment shows its progress, which ends by itself.
  korvel::uitest::LetDialogsRun adjustmentProgress_{u"Application Adjustment"};
};

// Takes the road once the layer's process state is there (its first window made), before the first dialog.
class Starter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent*) override {
    if (road_ == nullptr && qApp->property("korvel.ui.state").isValid()) {
      const char* report = std::getenv("KORVEL_WIZARD_ROAD_REPORT");
      road_ = new WizardRoad(report != nullptr ? report : "wizard-road.txt");  // lives as long as the process
      qApp->removeEventFilter(this);
    }
    return false;
  }

 private:
  static inline WizardRoad* road_ = nullptr;
};

class KorvelWizardRoadPlugin : public QGenericPlugin {
 public:
  QObject* create(const QString& key, const QString&) override {
    if (key.compare(QStringLiteral("korvelwizardroad"), Qt::CaseInsensitive) != 0) return nullptr;
    // The road is the frame's only: the programs it starts (the simulator) take no plug-in.
    qunsetenv("QT_QPA_GENERIC_PLUGINS");
    auto* starter = new Starter;
    qApp->installEventFilter(starter);
    return starter;
  }
};

// The plug-in's metadata, as the plug-in loader reads it (CBOR: the interface, the class, the keys).
constexpr unsigned char kMetaData[] = {0xbf,
                                       // "IID"
                                       0x02, 0x78, 0x30, 'o', 'r', 'g', '.', 'q', 't', '-', 'p', 'r', 'o', 'j', 'e',
                                       'c', 't', '.', 'Q', 't', '.', 'Q', 'G', 'e', 'n', 'e', 'r', 'i', 'c', 'P', 'l',
                                       'u', 'g', 'i', 'n', 'F', 'a', 'c', 't', 'o', 'r', 'y', 'I', 'n', 't', 'e', 'r',
                                       'f', 'a', 'c', 'e',
                                       // "className"
                                       0x03, 0x76, 'K', 'o', 'r', 'v', 'e', 'l', 'W', 'i', 'z', 'a', 'r', 'd', 'R', 'o',
                                       'a', 'd', 'P', 'l', 'u', 'g', 'i', 'n',
                                       // "MetaData": {"Keys": ["korvelwizardroad"]}
                                       0x04, 0xa1, 0x64, 'K', 'e', 'y', 's', 0x81, 0x70, 'k', 'o', 'r', 'v', 'e', 'l',
                                       'w', 'i', 'z', 'a', 'r', 'd', 'r', 'o', 'a', 'd', 0xff};

}  // namespace

QT_MOC_EXPORT_PLUGIN_V2(KorvelWizardRoadPlugin, KorvelWizardRoadPlugin, kMetaData)
