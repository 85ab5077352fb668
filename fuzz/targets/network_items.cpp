// The network section of a project as the frame loads it, and the device parameter texts that the frame's
// scripts hand to a device item: the first byte picks which, the rest is the text. The network is loaded
// into a host item whose view allows no DTM class, so that nothing is created; what loaded is saved and
// loaded again.
#include <cstdint>
#include <memory>
#include <string>

#include "common/XmlReader.h"
#include "fdt/items/NetworkItems.h"
#include "fdt_fuzz.h"
#include "fuzz_util.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"
#include "testing/fake_frame/FakeNetworkView.h"

namespace {

using namespace korvel::fuzz;

// A host item in its frame; the view refuses every class.
struct Network {
  korvel::system::ManualClock clock{0};
  CEventManager events{clock};
  CInstanceManager instances;
  CContextManager context;
  CScanRequest scan;
  CSyncObject lock;
  fdt_test::CFakeNetworkView view;
  std::unique_ptr<CNetworkHost> root = std::make_unique<CNetworkHost>();

  Network() {
    root->SetContext({&events, &instances, &context, &scan, nullptr});
    root->SetOwner(&lock);
    root->SetView(&view);
  }
  bool Load(const std::u16string& text) {
    CXmlReader reader;
    if (!reader.GetDocument()->ParseText(korvel::text::Utf16ToUtf8(text))) return false;
    reader.GotoRootElement();
    return root->Load(0, &reader, true);
  }
  bool Save(CStdStr<WCHAR>& text) {
    CXmlReader out;
    out.AddElement(u"Container");
    return root->Save(&out) && out.GetDocument()->GetXmlText(text);
  }
};

void NetworkSection(const std::u16string& text) {
  Network network;
  (void)network.Load(text);
  CStdStr<WCHAR> saved;
  if (!network.Save(saved)) return;
  Network again;
  (void)again.Load(saved);
}

void DeviceParameters(const std::u16string& text) {
  CDeviceItem device;
  (void)device.ParseDeviceParameterValue(text);
  (void)device.ReadDeviceParameterValue(text);
  (void)device.WriteDeviceParameters(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::u16string text = Wide(data + 1, size - 1);
  switch (data[0] % kFdtNetworkKinds) {
    case kNetworkSection: NetworkSection(text); break;
    case kDeviceParameters: DeviceParameters(text); break;
  }
  return 0;
}
