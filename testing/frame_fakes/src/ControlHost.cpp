/*
 * Connects the recording doubles to a container manager and gives control windows a shown main
 * window; Wire must run before the manager can reach the doubles.
 */
#include "testing/frame_fakes/ControlHost.h"

#include <gtest/gtest.h>

namespace korvel::testing {

void HostingFrame::Wire() {
  manager->SetTopology(&topology);
  manager->SetScanningManager(&scanning);
  manager->SetStatusManager(&status);
  manager->SetVersionFilePool(&pool);
}

std::unique_ptr<CDtmWrapper> HostingFrame::NewWrapper(const CLSID& clsid) {
  // The wrapper takes its container and its helper managers from the one container manager, so
  // they belong together.
  auto wrapper = std::make_unique<CDtmWrapper>();
  wrapper->SetContainer(manager->GetContainerWrapper());
  wrapper->SetUserContext(manager->GetContextManager());
  wrapper->SetEventManager(manager->GetEventManager());
  wrapper->SetInstanceManager(manager->GetInstanceManager());
  wrapper->SetClsid(clsid);
  return wrapper;
}

FakeWindowFramework::FakeWindowFramework() {
  EXPECT_TRUE(main.Create(u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700)));
  main.ShowWindow(SW_SHOW);
}

CStdStr<WCHAR> FakeWindowFramework::GetOptionText(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name) {
  // Keys are group and name joined by a slash; an unknown option gives an empty text.
  const auto found = options.find(group + u"/" + name);
  return found == options.end() ? CStdStr<WCHAR>() : CStdStr<WCHAR>(found->second);
}

}  // namespace korvel::testing
