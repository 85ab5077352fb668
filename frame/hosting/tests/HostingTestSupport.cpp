#include "HostingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text/codec.h"
#include "platform/uitest/harness.h"

namespace hosting_test {

korvel::com::CComPtr<IUnknown> CatalogDefaults() {
  korvel::com::CComPtr<IUnknown> defaults;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCatalogDefaults, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&defaults)),
            S_OK);
  fdt_test::RaiseEvent(defaults, u"Reset", u"");
  return defaults;
}

std::u16string Information(const std::u16string& name, const std::u16string& deviceTypes) {
  return u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmInfo><FDTVersion major=\"1\" minor=\"2\"/>"
         u"<fdt:VersionInformation name=\"" +
         name + u"\" vendor=\"Korvel\" version=\"1.0\"/><DtmDeviceTypes>" + deviceTypes +
         u"</DtmDeviceTypes></DtmInfo></FDT>";
}

std::u16string DeviceType(const std::u16string& id, const std::u16string& categories) {
  return u"<fdt:DtmDeviceType deviceTypeId=\"" + id + u"\"><fdt:VersionInformation name=\"" + id +
         u"\" vendor=\"Korvel\"/><fdt:BusCategories>" + categories + u"</fdt:BusCategories></fdt:DtmDeviceType>";
}

std::u16string Category(const std::u16string& protocol, const std::vector<std::u16string>& layers) {
  std::u16string text = u"<fdt:BusCategory busCategory=\"" + protocol + u"\" busCategoryName=\"" + protocol + u"\">";
  for (const auto& layer : layers) text += u"<fdt:PhysicalLayer physicalLayer=\"" + layer + u"\"/>";
  return text + u"</fdt:BusCategory>";
}

void ScriptThreeDtms(IUnknown* defaults) {
  using fdt_test::SetAnswer;
  using fdt_test::SetText;
  SetText(defaults, u"Trennick.Information",
          Information(u"Trennick",
                      DeviceType(u"usb", Category(u"V2", {u"USB", u"RS485", u"RS232"}) + Category(u"CAN", {u"CAN"}))));
  SetText(defaults, u"Saldrow.Information", Information(u"Saldrow", DeviceType(u"pipe", Category(u"V2", {u"Pipe"}))));
  SetText(defaults, u"DtmVantra.Information",
          Information(u"DtmVantra", DeviceType(u"vantra-a", Category(u"V2", {u"USB", u"RS232"}) + Category(u"Ia", {})) +
                                        DeviceType(u"vantra-b", Category(u"Ib", {})) +
                                        DeviceType(u"vantra-c", Category(u"Ic", {}))));
  // The identifications: a and b rate a manufacturer 0x12... alike; c also asks for the type 7.
  const std::u16string manufacturer =
      u"<IdManufacturer ident:value=\"\"><ident:RegExpr match=\"0x12\"/></IdManufacturer>";
  const auto identification = [](const std::u16string& values) {
    return u"<FDT xmlns:ident=\"x-schema:DTMIdentSchema.xml\"><DeviceIdentifications><DeviceIdentification>" + values +
           u"</DeviceIdentification></DeviceIdentifications></FDT>";
  };
  SetAnswer(defaults, u"DtmVantra.Information2", 1);
  SetText(defaults, u"DtmVantra.Identifications.Ia", identification(manufacturer));
  SetText(defaults, u"DtmVantra.Identifications.Ib", identification(manufacturer));
  SetText(defaults, u"DtmVantra.Identifications.Ic", identification(manufacturer + u"<IdTypeID ident:value=\"7\"/>"));
}

std::vector<BYTE> HexFile(const std::string& name) {
  std::ifstream file(std::string(HOSTING_TEST_DATA) + "/" + name);
  EXPECT_TRUE(file.good()) << name;
  std::vector<BYTE> bytes;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) bytes.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
  }
  return bytes;
}

void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == '\0') return;
  const std::filesystem::path folder = std::filesystem::path(dir) / "frame";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(korvel::uitest::GrabToPng(window, (folder / (name + ".png")).string()));
}

std::u16string ChannelParameters(const std::u16string& id, bool internal, int children) {
  const std::string number = std::to_string(children);
  return u"<FDT><FDTChannel fdt:id=\"" + id + u"\" fdt:tag=\"" + id + u"\" description=\"\" internal=\"" +
         (internal ? u"True" : u"False") + u"\" maxNbOfChilds=\"" + std::u16string(number.begin(), number.end()) +
         u"\"/></FDT>";
}

namespace {

constexpr char16_t kCommFunctions[] =
    u"<FDT><Functions fdt:name=\"Comm\"><StandardFunction fdt:name=\"Configuration\" functionId=\"33554432\">"
    u"<appId:ApplicationId applicationId=\"fdtConfiguration\"/></StandardFunction></Functions></FDT>";
constexpr char16_t kDeviceFunctions[] =
    u"<FDT><Functions fdt:name=\"Vantra\"><Functions label=\"Tools\" fdt:name=\"Tools\">"
    u"<Function label=\"Tuning\" fdt:name=\"tuning\" functionId=\"100\" hasGUI=\"1\"/></Functions>"
    u"<Function label=\"Monitor\" fdt:name=\"monitor\" functionId=\"102\" hasGUI=\"1\"/>"
    u"<Function label=\"Reset\" fdt:name=\"reset\" functionId=\"110\" hasGUI=\"0\"/></Functions></FDT>";

}  // namespace

void ScriptNetwork(IUnknown* defaults, int children) {
  using fdt_test::SetAnswer;
  using fdt_test::SetText;
  ScriptThreeDtms(defaults);
  SetAnswer(defaults, u"Trennick.Channels", 2);
  SetText(defaults, u"Trennick.Channel1.Protocols",
          u"<FDT><fdt:BusCategories><fdt:BusCategory busCategory=\"V2\"/><fdt:BusCategory busCategory=\"Ia\"/>"
          u"<fdt:BusCategory busCategory=\"Ib\"/></fdt:BusCategories></FDT>");
  for (const char16_t* protocol : {u"V2", u"Ia", u"Ib"})
    SetText(defaults, u"Trennick.Channel1.Parameters." + std::u16string(protocol),
            ChannelParameters(u"USB0", false, children));
  SetText(defaults, u"Trennick.Channel1.Path", u"usb/1");
  SetText(defaults, u"Trennick.Channel2.Protocols",
          u"<FDT><fdt:BusCategories><fdt:BusCategory busCategory=\"V2\"/></fdt:BusCategories></FDT>");
  SetText(defaults, u"Trennick.Channel2.Parameters.V2", ChannelParameters(u"USB1", true, 0));
  SetText(defaults, u"Trennick.Channel2.Path", u"usb/2");
  SetText(defaults, u"Trennick.Functions", kCommFunctions);
  SetText(defaults, u"DtmVantra.Functions", kDeviceFunctions);
}

const CDtmDeviceType& DeviceTypeOf(const CFdtContainerManager& manager, const std::u16string& id) {
  std::vector<CDtmDeviceType*> types, devices;
  manager.GetHardwareCommDeviceTypes(&types);
  manager.GetCatalog()->GetDeviceDtmDeviceTypes(&devices);
  types.insert(types.end(), devices.begin(), devices.end());
  for (const CDtmDeviceType* type : types) {
    if (type->GetDeviceTypeId() == id) return *type;
  }
  ADD_FAILURE() << "no device type " << korvel::text::Utf16ToUtf8(id);
  static const CDtmDeviceType none;
  return none;
}

Projects::Projects() {
  ScriptNetwork(defaults, 4);
  EXPECT_TRUE(frame.manager->Start());
  CXmlReader settings;
  settings.AddElement(u"Container");
  EXPECT_TRUE(options.GetOptionsManager().WriteOptions(settings));
  EXPECT_TRUE(options.LoadOptions(settings));
  framework.options = &options;
  manager.SetFramework(&framework);
  manager.SetDocumentManager(&controls);
  manager.SetStatusManager(&frame.status, &board);
  manager.SetTemplateContainerManager(frame.manager.get());
  manager.SetFrameLock(&frameLock);
  manager.SetVersionFilePool(&frame.pool);
}

Projects::~Projects() {
  if (!manager.HasProject()) return;
  manager.GetProject()->DisconnectAll();
  manager.CloseProject();
}

CNetworkDtmItem* Projects::Add(CNetworkItem* parent, const std::u16string& type) {
  CNetworkDtmItem* created = nullptr;
  EXPECT_TRUE(
      Topology().AddDtmItem(parent, DeviceTypeOf(*Project().GetContainerManager(), type), -1, nullptr, &created));
  return created;
}

IUnknown* Projects::Dtm(CNetworkItem* item) {
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(item);
  return dtmItem && dtmItem->GetDtmWrapper() ? dtmItem->GetDtmWrapper()->GetDtm() : nullptr;
}

}  // namespace hosting_test
