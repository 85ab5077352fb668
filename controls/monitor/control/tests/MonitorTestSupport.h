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
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace monitor_test {

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

[[maybe_unused]] inline auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}, [] {
      CControllerMonitorUpdateThread::SetNameSuffixForTests(".control." + std::to_string(::getpid()));
    }));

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

class TestControl : public CComObjectRootEx<CComMultiThreadModel>, public IPrivateDtmActiveXControl {
 public:
  BEGIN_COM_MAP(TestControl)
  COM_INTERFACE_ENTRY(IPrivateDtmActiveXControl)
  END_COM_MAP()
  STDMETHOD(Connect)() override { return S_OK; }
  STDMETHOD(Disconnect)() override { return S_OK; }
  STDMETHOD(IsConnected)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(StartRefresh)() override { return S_OK; }
  STDMETHOD(SetRefreshRate)(ULONG) override { return S_OK; }
  STDMETHOD(GetRefreshRate)(ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(IsRefreshing)(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(StopRefresh)() override { return S_OK; }
  STDMETHOD(SetOnline)() override { return S_OK; }
  STDMETHOD(SetOffline)() override { return S_OK; }
  STDMETHOD(IsOnline)(VARIANT_BOOL*) override { return E_NOTIMPL; }
};

struct TestDevice {
  TestDevice() {
    EXPECT_EQ(dtm.CoCreateInstance(CLSID_TestDeviceDtm, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComPtr<IDtm> frameView;
    if (dtm) dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&frameView));
    VARIANT_BOOL accepted = VARIANT_FALSE;
    if (frameView) frameView->Environment(CComBSTR(std::u16string_view(u"device")), project.GetContainer(), &accepted);
    Text(u"DictionaryFile", korvel::text::Utf8ToUtf16(REFERENCE_DICTIONARY_IMAGE));
    CComObject<TestControl>* made = nullptr;
    EXPECT_EQ(CComObject<TestControl>::CreateInstance(&made), S_OK);
    shell = made;
  }
  void Answer(const std::u16string& word, LONG value) { fdt_test::SetAnswer(dtm, word, value); }
  void Text(const std::u16string& word, const std::u16string& text) { fdt_test::SetText(dtm, word, text); }
  std::vector<std::u16string> LogOf(const std::u16string& prefix) {
    std::vector<std::u16string> lines;
    for (const std::u16string& line : fdt_test::LogLines(dtm)) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  fdt_test::CFakeProject project;
  CComPtr<IUnknown> dtm;
  CComPtr<CComObject<TestControl>> shell;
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
    view.SetControlLogic(nullptr);
    if (logic) logic->PrepareToRelease();
    logic.reset();
    view.DestroyWindow();
    host.DestroyWindow();
  }
  bool Init(TestDevice& device) {
    logic->SetControlInterface(device.shell);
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
};

}  // namespace monitor_test
