#pragma once
// What the items' tests share: the test server registered once, the user interface, and a network: the
// frame around a host item (event manager on a stepping manual clock, the scripted container, the view
// with its observer and options, control host, call context, instance list, scan request, tree lock) with
// communication driver and device items whose test DTMs start from a script.
#include <memory>
#include <string>

#include "fdt/items/ItemCommands.h"
#include "fdt/items/NetworkItems.h"
#include "platform/system/clock.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeNetworkView.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace fdt_test {

// A sample of tests/data as a text.
std::u16string ReadItemsData(const std::string& name);
// The script new test DTMs start with ("CommDtm.<word>", "DeviceDtm.<word>"), emptied first.
korvel::com::CComPtr<IUnknown> NewDtmScript();
// What the tests' DTMs start with: a communication DTM with two channels (the first taking one device over
// the serial protocol V2, the second internal and taking none) and functions; a device DTM with functions.
void ScriptNetworkDtms();
// A stored DTM state stream.
korvel::com::CComPtr<IStream> StoredState();

struct Network {
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CEventManager events{clock};
  CFakeContainer container{events};
  CFakeControlHost host;
  CFakeNetworkView view;
  CContextManager context;
  CInstanceManager instances;
  CScanRequest scan;
  CSyncObject lock;
  std::unique_ptr<CNetworkHost> root;

  Network();
  ~Network();
  // A driver item below the host whose DTM is created from its stored state (state 6); null on failure.
  CCommDriverItem* AddDriver();
  // A device item below the channel item whose DTM is created (state 6); null on failure.
  CDeviceItem* AddDevice(CNetworkFdtChannelItem* channel);
  CNetworkFdtChannelItem* Channel(CNetworkItem* dtmItem, std::size_t index);
};

}  // namespace fdt_test
