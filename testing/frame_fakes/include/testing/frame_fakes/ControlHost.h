#pragma once
// The frame's own hosting of DTMs and their controls, for the tests of the hosting and of the controls: a
// container manager on a stepping clock with the recording doubles of the frame objects around its container
// (HostingFrame), and the framework as the frame's control windows see it (FakeWindowFramework: a shown MDI
// main window, the language and the options they read, and what their after-change steps asked).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdt/wrappers/DtmWrapper.h"
#include "frame/hosting/ControlWindows.h"
#include "frame/hosting/FdtContainerManager.h"
#include "platform/system/clock.h"
#include "platform/ui/frame.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace korvel::testing {

struct HostingFrame {
  // Every wait moves the clock on by its own pause.
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  std::unique_ptr<CFdtContainerManager> manager = std::make_unique<CFdtContainerManager>(clock);
  RecordingWindow window;
  FakeTopology topology{window.GetSafeHwnd()};
  FakeScanningManager scanning;
  FakeStatusManager status;
  FakeApplicationAdjustment pool;

  // Hands the doubles to the manager.
  void Wire();
  CFdtContainer& Container() { return *manager->GetContainerWrapper()->GetContainer(); }
  // A wrapper of the class in this set, not yet created.
  std::unique_ptr<CDtmWrapper> NewWrapper(const CLSID& clsid);
};

class FakeWindowFramework : public IControlWindowFramework {
 public:
  FakeWindowFramework();
  CMDIFrameWnd* GetMdiFrame() override { return &main; }
  bool AreTabsEnabled() override { return tabs; }
  CStdStr<WCHAR> GetActiveLanguage() override { return language; }
  CStdStr<WCHAR> GetOptionText(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name) override;
  void RefreshMenuBar() override { ++menuRefreshes; }
  void ShowDeveloperItems(bool developer) override { developerItems.push_back(developer); }

  CMDIFrameWnd main;
  bool tabs = true;
  CStdStr<WCHAR> language = u"de";
  std::map<std::u16string, std::u16string> options = {{u"Language/LanguageFolderFormat", u"Lang\\%s"},
                                                      {u"Language/LanguageResourceExtension", u"dll"}};
  int menuRefreshes = 0;
  std::vector<bool> developerItems;
};

}  // namespace korvel::testing
