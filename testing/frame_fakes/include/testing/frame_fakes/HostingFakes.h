#pragma once
// Recording doubles of what the FDT container reaches: the network topology (items known by system tag, the
// notifications sent or posted to a main window as the real topology does), the network scanning manager,
// and a main window that records the messages it receives. Each records its calls in order, "<Operation>
// <arguments>".
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdt/documents/DtmDeviceType.h"
#include "frame/hosting/HostingServices.h"
#include "frame/hosting/NetworkView.h"
#include "platform/ui/wnd.h"
#include "testing/frame_fakes/FrameFakes.h"

namespace korvel::testing {

// A window that records every message it receives.
class RecordingWindow : public CWnd {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Creates the window (top level, hidden).
  RecordingWindow();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<Message> messages;
};

class FakeTopology : public INetworkTopology {
 public:
  // A DTM item of the tag: its address is what the messages carry.
  struct Item final : FakeNetworkDtmItem {
    std::u16string systemTag;
    bool functionsStale = false;
    std::map<std::u16string, bool> staleChannels;
    int stateUpdates = 0;
    std::uint16_t versions[4] = {};
    int adjust = -1;
    std::unique_ptr<CDtmDeviceType> replacement;
    std::map<int, std::pair<std::u16string, std::u16string>> parameterChanges;  // key -> (name, value text)
  };

  // The window the notifications go to (null: none, the notifications fail).
  explicit FakeTopology(HWND mainWindow = nullptr) : mainWindow(mainWindow) {}
  Item& AddItem(const std::u16string& systemTag);
  Item* Find(const std::u16string& systemTag);

  INetworkDtmItem* FindNetworkDtmItem(const std::u16string& systemTag) override;
  bool MarkFunctionsChanged(const std::u16string& systemTag) override;
  bool MarkChannelFunctionsChanged(const std::u16string& systemTag, const std::u16string& channelId) override;
  bool UpdateItemState(const std::u16string& systemTag) override;
  bool OpenUserInterface(const std::u16string& systemTag, const std::u16string& functionCall) override;
  bool GetParentListXml(const std::u16string& systemTag, std::u16string& text) override;
  bool GetChildListXml(const std::u16string& systemTag, const std::u16string& channelPath,
                       std::u16string& text) override;
  bool AddDtmItem(const CDtmDeviceType& deviceType, const std::u16string& channelPath,
                  std::u16string& systemTag) override;
  bool RemoveItem(const std::u16string& systemTag) override;
  bool MoveItem(const std::u16string& systemTag, const std::u16string& channelPath) override;
  bool PostParameterChange(const std::u16string& systemTag, const std::u16string& name, const VARIANT& value) override;
  bool SendItemIdentification(const std::u16string& systemTag, std::uint16_t softwareVersion,
                              std::uint16_t hardwareVersion, std::uint16_t applicationNumber,
                              std::uint16_t applicationVersion, int adjust) override;
  bool PostItemCatalogDtm(const std::u16string& systemTag, const CDtmDeviceType& deviceType) override;
  bool PostStartRefresh(const std::u16string& systemTag) override;
  bool PostStopRefresh(const std::u16string& systemTag) override;
  bool PostCloseNonValidControls(const std::u16string& systemTag) override;

  HWND mainWindow;
  // The channel paths under which children may be created or moved.
  std::vector<std::u16string> channels;
  // Items that refuse to be removed.
  std::vector<std::u16string> keep;
  std::vector<std::unique_ptr<Item>> items;
  std::vector<std::string> calls;

 private:
  bool Post(const std::u16string& systemTag, UINT message, LPARAM lParam = 0);
  int nextKey_ = 1;
  int created_ = 0;
};

class FakeScanningManager : public INetworkScanningManager {
 public:
  bool OnScanResponse(const std::u16string& invokeId, const std::u16string& response) override;
  bool FindDeviceType(const CDtmDeviceType& deviceType, const CScanIdentification& scan, CDtmDeviceType& found,
                      bool& foundAny) override;

  bool accept = true;
  // What FindDeviceType finds (null: nothing) and whether it is the one asked for.
  const CDtmDeviceType* best = nullptr;
  bool equal = true;
  std::vector<std::pair<std::u16string, std::u16string>> responses;
  std::vector<std::u16string> scannedProtocols;
};

// The status manager's notice board as the network feeds it: "Added <parent> <item>", "Removed <parent>
// <item>" (the item's text, "-" for no parent), "State <item> <state>", "Text <item>".
class RecordingNoticeBoard : public INetworkNoticeBoard {
 public:
  void ItemAdded(CNetworkItem* parent, CNetworkItem* item) override;
  void ItemRemoved(CNetworkItem* parent, CNetworkItem* item) override;
  void ControllerStateChanged(CNetworkItem* item, LONG state) override;
  void ItemTextChanged(CNetworkItem* item) override;
  // The entries that begin with `prefix`.
  std::vector<std::string> Entries(const std::string& prefix) const;

  std::vector<std::string> log;
};

// The framework as the network asks it: an options provider, the tools bar, and a busy section that
// counts its entries and refuses when told.
class FakeNetworkFramework : public INetworkFramework {
 public:
  bool GetOptionsProvider(COptionsProvider*& provider) override;
  bool HasToolsBar() override { return toolsBar; }
  bool EnterBusySection() override;
  void LeaveBusySection() override { --busy; }
  HWND GetMainWindow() override { return mainWindow; }
  void ControllerChanged() override { ++controllerChanges; }

  COptionsProvider* options = nullptr;
  HWND mainWindow = nullptr;
  bool toolsBar = true;
  bool refuseBusy = false;
  int busy = 0;
  int busyEntries = 0;
  int controllerChanges = 0;
  // Run on the entering thread each time the busy section is entered.
  std::function<void()> onBusyEntered;
};

}  // namespace korvel::testing
