#pragma once
// What the monitor control's tests share: the test device DTM in the frame of a CFakeProject serving the
// reference description's dictionary, the control's interface the DTM registers, and a monitor made of its
// view (in a host window, on the manual clock) and its logic, wired as the control's window wires them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/framework/FrameworkResources.h"
#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/monitor/control/ControllerMonitorControlImpl.h"
#include "controls/monitor/control/ControllerMonitorView.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/control_rig/ControlRig.h"

namespace monitor_test {

using framework_test::CComBSTR;
using framework_test::CComPtr;

// The suspend event and the objects' mutex under names of this program's own, set before any monitor is
// made, so that test programs running side by side share neither.
[[maybe_unused]] inline const bool g_ownNames = [] {
  CControllerMonitorUpdateThread::SetNameSuffixForTests(".control." + std::to_string(::getpid()));
  return true;
}();

// The script's key of an object ("<word><index>.<subindex>", decimal).
inline std::u16string Key(const char16_t* word, WORD index, BYTE subIndex) {
  return word + korvel::text::Utf8ToUtf16(std::to_string(index) + "." + std::to_string(subIndex));
}

inline std::vector<std::uint8_t> ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A dictionary file for the test DTM: the reference dictionary changed by `edit`.
class DictionaryFile {
 public:
  template <class Edit>
  explicit DictionaryFile(Edit&& edit) {
    CParameterDictionary dictionary;
    EXPECT_TRUE(LoadDictionaryImage(ReadBytes(REFERENCE_DICTIONARY_IMAGE), dictionary));
    edit(dictionary);
    path_ = (std::filesystem::temp_directory_path() /
             ("monitor_dictionary_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) + ".image"))
                .string();
    const std::vector<std::uint8_t> image = StoreDictionaryImage(dictionary);
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  }
  ~DictionaryFile() { std::filesystem::remove(path_); }
  std::u16string Path() const { return korvel::text::Utf8ToUtf16(path_); }

 private:
  std::string path_;
  static inline int count_ = 0;
};

// The shared test device DTM, serving the reference description's dictionary.
struct TestDevice : framework_test::TestDevice {
  TestDevice() { Text(u"DictionaryFile", korvel::text::Utf8ToUtf16(REFERENCE_DICTIONARY_IMAGE)); }
};

// A few rounds of the window thread's events.
inline void Pump() {
  int rounds = 0;
  korvel::uitest::WaitFor([&] { return ++rounds > 3; });
}

// The view in a host window and its logic, wired to each other; the view's worker and the update thread on
// manual clocks.
struct Monitor {
  explicit Monitor(bool withLogic = true) {
    korvel::uitest::EnsureApplication();
    EXPECT_TRUE(host.Create(nullptr, u"monitor", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1100, 800), nullptr, 0));
    if (withLogic) {
      logic = std::make_unique<CControllerMonitorControlImpl>();
      logic->GetUpdateThread()->SetClock(&threadClock);
      logic->SetMonitorView(&view);
      view.SetControlLogic(logic.get());
      view.SetControlLock(&lock);
    }
    view.SetClock(&clock);
    view.SetHostFrameHeightSource([this] { return hostHeight; });
    EXPECT_TRUE(view.Create(IDD_CONTROLLERMONITOR_VIEW, &host));
    view.MoveWindow(0, 0, 1000, 760, TRUE);
    view.ShowWindow(SW_SHOW);
    // The worker's first pass is done and it pauses.
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return view.GetWorkerPasses() == 1 && clock.Waiters() == 1; }));
  }
  ~Monitor() {
    if (control) control->Forget();
    view.SetControlLogic(nullptr);
    if (logic) logic->PrepareToRelease();
    logic.reset();
    view.DestroyWindow();
    host.DestroyWindow();
  }
  bool Init(TestDevice& device) {
    control = framework_test::TestControl::Make(*logic);
    CComBSTR call;
    return logic->Init(u"monitor", &call, device.dtm);
  }
  // The view's next timer: it ends a suspension once the controller's state is shown.
  void Tick() { view.SendMessage(WM_TIMER, korvel::monitor::kDeferredTimer, 0); }
  // One pass of the worker: its pause ends, it walks the queue (the sends handled here), and pauses again.
  void WorkerPass() {
    const int before = view.GetWorkerPasses();
    clock.Advance(1000);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return view.GetWorkerPasses() > before && clock.Waiters() == 1; }));
    Pump();
  }

  korvel::system::ManualClock clock{1000};
  korvel::system::ManualClock threadClock{1000};
  int hostHeight = 600;
  korvel::CRecursiveMutex lock;
  CWnd host;
  CControllerMonitorView view;
  std::unique_ptr<CControllerMonitorControlImpl> logic;
  CComPtr<framework_test::TestControl::Object> control;
};

}  // namespace monitor_test
