#pragma once
// What the hosting tests share: the catalog's test DTMs registered into the test's own registry under the
// classes of the suite's three DTMs, their default script, DTM information texts, and the container manager
// on a stepping clock with the recording doubles of the frame objects (HostingFrame, testing/frame_fakes).
#include <memory>
#include <string>
#include <vector>

#include "fdt/wrappers/DtmWrapper.h"
#include "frame/hosting/FdtContainerManager.h"
#include "frame/hosting/Project.h"
#include "frame/options/OptionsProvider.h"
#include "platform/com/atl.h"
#include "platform/system/clock.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"
#include "testing/frame_fakes/ControlHost.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace hosting_test {

// The default script of the catalog's test DTMs ("Trennick.<word>", "Saldrow.<word>", "DtmVantra.<word>"),
// emptied for each test.
korvel::com::CComPtr<IUnknown> CatalogDefaults();

// A DTM information document: its name and its device types (the "fdt:DtmDeviceType" elements).
std::u16string Information(const std::u16string& name, const std::u16string& deviceTypes);
// A device type with the identifier and bus categories ("fdt:BusCategory" elements).
std::u16string DeviceType(const std::u16string& id, const std::u16string& categories);
// A bus category of the protocol with the physical layers.
std::u16string Category(const std::u16string& protocol, const std::vector<std::u16string>& layers);

// The three DTMs' information as the catalog tests script them: Trennick with a serial V2 category on USB,
// RS485 and RS232 and a CAN category, Saldrow with serial V2 on a pipe, DtmVantra with three device types
// on serial V2 (USB, RS232) and two protocols of their own for the identifications.
void ScriptThreeDtms(IUnknown* defaults);

// The bytes of a hex file of the test data (comments after "#").
std::vector<BYTE> HexFile(const std::string& name);

// A picture of a window for review, in KORVEL_UI_REVIEW_DIR/frame when it names a folder.
void GrabForReview(CWnd& window, const std::string& name);

// The catalog's DTMs with a communication DTM whose first channel takes `children` devices of the
// protocols V2, Ia and Ib (path "usb/1") and whose second, internal one takes none (path "usb/2"); the
// communication DTM offers its configuration, the device DTM a tools group and two functions.
void ScriptNetwork(IUnknown* defaults, int children);
// The channel parameters document of one channel.
std::u16string ChannelParameters(const std::u16string& id, bool internal, int children);
// The device type of the identifier among the manager's communication and device DTMs.
const CDtmDeviceType& DeviceTypeOf(const CFdtContainerManager& manager, const std::u16string& id);

using korvel::testing::HostingFrame;

// A started template container manager over the catalog's test DTMs (the network of ScriptNetwork), the
// framework with the default options and a project manager given everything a project needs.
struct Projects {
  korvel::com::CComPtr<IUnknown> defaults = CatalogDefaults();
  HostingFrame frame;
  COptionsProvider options{&frame.pool};
  korvel::testing::RecordingNoticeBoard board;
  korvel::testing::FakeNetworkFramework framework;
  fdt_test::CFakeControlHost controls;
  CSyncObject frameLock;
  CProjectManager manager;

  Projects();
  ~Projects();
  CProject& Project() { return *manager.GetProject(); }
  CNetworkTopology& Topology() { return *Project().GetTopology(); }
  // A DTM item of the device type below the parent.
  CNetworkDtmItem* Add(CNetworkItem* parent, const std::u16string& type);
  IUnknown* Dtm(CNetworkItem* item);
};

}  // namespace hosting_test
