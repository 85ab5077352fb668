#pragma once
// What the wrappers' tests share: the test server registered once, the user interface, the frame around
// the wrappers (an event manager on a stepping manual clock, the scripted container, view, control host,
// call context and instance list) and reading the sample documents.
#include <memory>
#include <string>

#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/system/clock.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace fdt_test {

// A sample document of tests/data as a text.
std::u16string ReadData(const std::string& name);
// A memory stream holding a DTM state the test DTM loads (its text), positioned at its start.
korvel::com::CComPtr<IStream> StateStream(const std::u16string& text);

struct Frame {
  // Every wait moves the clock on by its own pause: a one-second time-out passes in a hundred looks.
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CEventManager events{clock};
  CFakeContainer container{events};
  CFakeControlHost host;
  CFakeWrapperView view;
  CContextManager context;
  CInstanceManager instances;

  Frame() { view.controlHost = &host; }
  // A wrapper of the class with the frame's context, not yet created.
  std::unique_ptr<CDtmWrapper> NewWrapper(const CLSID& clsid);
  // Created, with its environment and loaded from a stored state, initialised and started (state 6);
  // `script` runs on the DTM before it is initialised.
  std::unique_ptr<CDtmWrapper> StartedWrapper(const CLSID& clsid,
                                              const std::function<void(IUnknown* dtm)>& script = nullptr);
};

}  // namespace fdt_test
