// The DTM catalog over test DTMs registered under the classes of the suite's three DTMs: which DTMs it
// holds, what it restricts, which device type serves a scanned device, and its entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostingTestSupport.h"
#include "fdt/documents/ScanIdentification.h"
#include "platform/com/runtime.h"
#include "platform/text/codec.h"

using namespace hosting_test;
using fdt_test::SetAnswer;
using fdt_test::SetText;

namespace {

std::vector<std::u16string> Ids(const std::vector<CDtmDeviceType*>& deviceTypes) {
  std::vector<std::u16string> ids;
  for (const CDtmDeviceType* deviceType : deviceTypes) ids.push_back(deviceType->GetDeviceTypeId());
  return ids;
}

std::vector<std::u16string> Layers(const CDtmDeviceType& deviceType, std::size_t category) {
  std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> layers;
  deviceType.GetBusCategories()->GetCategories().at(category)->GetPhysicalLayers(&layers);
  std::vector<std::u16string> ids;
  for (const auto& layer : layers) ids.push_back(layer.first);
  return ids;
}

std::unique_ptr<CScanIdentification> Scan(const std::u16string& values) {
  auto scan = std::make_unique<CScanIdentification>();
  const std::u16string text = u"<FDT xmlns:ident=\"x-schema:DTMIdentSchema.xml\"><ScanIdentification>" + values +
                              u"</ScanIdentification></FDT>";
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), scan.get()));
  return scan;
}

using Types = std::vector<std::u16string>;

TEST(DtmCatalog, HoldsTheThreeDtmsAndRestrictsTheUsbDtmToWhatTheDeviceDtmSupports) {
  auto defaults = CatalogDefaults();
  ScriptThreeDtms(defaults);
  HostingFrame frame;
  ASSERT_TRUE(frame.manager->Start());
  const CDtmCatalog& catalog = *frame.manager->GetCatalog();

  std::vector<CDtmDeviceType*> hardware{nullptr}, simulation, device;
  ASSERT_TRUE(frame.manager->GetHardwareCommDeviceTypes(&hardware));
  ASSERT_TRUE(frame.manager->GetSimulationCommDeviceTypes(&simulation));
  ASSERT_TRUE(catalog.GetDeviceDtmDeviceTypes(&device));
  EXPECT_EQ(Ids(hardware), Types{u"usb"});  // the caller's list was emptied first
  EXPECT_EQ(Ids(simulation), Types{u"pipe"});
  EXPECT_EQ(Ids(device), (Types{u"vantra-a", u"vantra-b", u"vantra-c"}));
  EXPECT_FALSE(catalog.GetDeviceDtmDeviceTypes(nullptr));

  // Every device type carries the class and the kind of the DTM that declared it.
  for (const auto& [list, clsid, kind] :
       {std::tuple{&hardware, CLSID_TrennickDtm, 1}, std::tuple{&simulation, CLSID_SaldrowDtm, 1},
        std::tuple{&device, CLSID_DtmVantraDtm, 2}}) {
    for (const CDtmDeviceType* deviceType : *list) {
      EXPECT_TRUE(IsEqualCLSID(deviceType->GetDtmClassId(), clsid)) << WideToUtf8(deviceType->GetDeviceTypeId());
      EXPECT_EQ(deviceType->GetDtmKind(), kind);
    }
  }

  // The USB DTM keeps the physical layers the device DTM supports, in document order; a category of which
  // it supports none ends empty; the simulation DTM keeps its own.
  EXPECT_EQ(Layers(*hardware[0], 0), (Types{u"USB", u"RS232"}));
  EXPECT_EQ(Layers(*hardware[0], 1), Types{});
  EXPECT_EQ(Layers(*simulation[0], 0), Types{u"Pipe"});
  EXPECT_TRUE(catalog.IsProtocolSupported(u"V2", u"USB"));
  EXPECT_FALSE(catalog.IsProtocolSupported(u"V2", u"RS485"));
  EXPECT_FALSE(catalog.IsProtocolSupported(u"v2", u"USB"));

  for (const CLSID& clsid : {CLSID_TrennickDtm, CLSID_SaldrowDtm, CLSID_DtmVantraDtm})
    EXPECT_TRUE(catalog.IsCatalogClass(clsid));
  EXPECT_FALSE(catalog.IsCatalogClass(CLSID_TestDeviceDtm));

  // Each DTM was created once, asked, released, and gave its references back; none is left running.
  EXPECT_TRUE(frame.manager->GetInstanceManager()->GetInstances().empty());
  std::vector<CStdStr<WCHAR>> tags{u"old"};
  EXPECT_TRUE(frame.manager->CollectSystemTags(tags));
  EXPECT_TRUE(tags.empty());
}

TEST(DtmCatalog, TheDeviceDtmAloneAndDtmsThatFailAStep) {
  const struct {
    const char* what;
    const char16_t* word;
    LONG answer;
  } failures[] = {
      {"no persistence", u"NoPersist", 1},
      {"environment refused", u"Environment", 0},
      {"no information interface", u"NoInformation", 1},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    auto defaults = CatalogDefaults();
    ScriptThreeDtms(defaults);
    SetAnswer(defaults, u"Trennick." + std::u16string(failure.word), failure.answer);
    SetAnswer(defaults, u"Saldrow." + std::u16string(failure.word), failure.answer);
    HostingFrame frame;
    ASSERT_TRUE(frame.manager->Start());
    const CDtmCatalog& catalog = *frame.manager->GetCatalog();
    // Without the information interface the DTM is created, but offers nothing.
    const bool entryKept = std::u16string(failure.word) == u"NoInformation";
    EXPECT_EQ(catalog.GetList(CDtmCatalog::kHardwareComm).size(), entryKept ? 1u : 0u);
    EXPECT_EQ(catalog.GetList(CDtmCatalog::kSimulationComm).size(), entryKept ? 1u : 0u);
    ASSERT_EQ(catalog.GetList(CDtmCatalog::kDevice).size(), 1u);
    std::vector<CDtmDeviceType*> hardware, device;
    frame.manager->GetHardwareCommDeviceTypes(&hardware);
    catalog.GetDeviceDtmDeviceTypes(&device);
    EXPECT_TRUE(hardware.empty());
    EXPECT_EQ(device.size(), 3u);
    EXPECT_FALSE(catalog.IsCatalogClass(CLSID_SaldrowDtm) && !entryKept);
  }
  // Nothing installed that answers: an empty catalog, and Build still succeeds.
  auto defaults = CatalogDefaults();
  for (const char16_t* dtm : {u"Trennick.", u"Saldrow.", u"DtmVantra."})
    SetAnswer(defaults, dtm + std::u16string(u"Environment"), 0);
  HostingFrame frame;
  EXPECT_TRUE(frame.manager->Start());
  std::vector<CDtmDeviceType*> device;
  frame.manager->GetCatalog()->GetDeviceDtmDeviceTypes(&device);
  EXPECT_TRUE(device.empty());
  EXPECT_FALSE(frame.manager->FindBestDeviceType(Scan(u"").get(), nullptr));
}

TEST(DtmCatalog, TheBestDeviceTypeForAScannedDeviceAndTiesKeepTheEarlier) {
  auto defaults = CatalogDefaults();
  ScriptThreeDtms(defaults);
  HostingFrame frame;
  ASSERT_TRUE(frame.manager->Start());
  CDtmDeviceType result;
  // a and b rate the manufacturer alike: the earlier one wins.
  ASSERT_TRUE(frame.manager->FindBestDeviceType(Scan(u"<IdManufacturer ident:value=\"0x1234\"/>").get(), &result));
  EXPECT_EQ(result.GetDeviceTypeId(), u"vantra-a");
  EXPECT_TRUE(IsEqualCLSID(result.GetDtmClassId(), CLSID_DtmVantraDtm));
  // With the type, c reaches a deeper level.
  ASSERT_TRUE(frame.manager->FindBestDeviceType(
      Scan(u"<IdManufacturer ident:value=\"0x1234\"/><IdTypeID ident:value=\"7\"/>").get(), &result));
  EXPECT_EQ(result.GetDeviceTypeId(), u"vantra-c");
  EXPECT_TRUE(frame.manager->FindBestDeviceType(Scan(u"<IdManufacturer ident:value=\"0x1299\"/>").get(), nullptr));
  // A device none serves.
  result.SetDeviceTypeId(u"unchanged");
  EXPECT_FALSE(frame.manager->FindBestDeviceType(Scan(u"<IdManufacturer ident:value=\"0x9999\"/>").get(), &result));
  EXPECT_EQ(result.GetDeviceTypeId(), u"unchanged");
  EXPECT_FALSE(frame.manager->FindBestDeviceType(nullptr, &result));
}

TEST(DtmCatalog, DeviceTypesNamedByADocumentText) {
  auto defaults = CatalogDefaults();
  ScriptThreeDtms(defaults);
  HostingFrame frame;
  ASSERT_TRUE(frame.manager->Start());
  const CDtmCatalog& catalog = *frame.manager->GetCatalog();
  const auto document = [](const std::u16string& id) {
    return u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"" + id +
           u"\"/></FDT>";
  };
  const CDtmDeviceType* pipe = catalog.FindDeviceType(document(u"pipe").c_str());
  ASSERT_NE(pipe, nullptr);
  EXPECT_TRUE(IsEqualCLSID(pipe->GetDtmClassId(), CLSID_SaldrowDtm));
  const CDtmDeviceType* vantra = catalog.FindDeviceType(document(u"vantra-b").c_str());
  ASSERT_NE(vantra, nullptr);
  EXPECT_EQ(vantra->GetDtmKind(), 2);
  EXPECT_EQ(catalog.FindDeviceType(document(u"unknown").c_str()), nullptr);
  // Texts that are no device type document find nothing, however little they would match.
  for (const char16_t* text : {u"", u"not xml", u"<FDT/>", u"<FDT><fdt:DtmDeviceType", u"<FDT><DtmInfo/></FDT>"})
    EXPECT_EQ(catalog.FindDeviceType(text), nullptr) << WideToUtf8(CStdStr<WCHAR>(text));
  EXPECT_EQ(catalog.FindDeviceType(static_cast<const WCHAR*>(nullptr)), nullptr);

  // A project's set clones the catalog: entries and device types of its own.
  auto project = frame.manager->Clone();
  std::vector<CDtmDeviceType*> original, copied;
  frame.manager->GetCatalog()->GetDeviceDtmDeviceTypes(&original);
  project->GetCatalog()->GetDeviceDtmDeviceTypes(&copied);
  ASSERT_EQ(Ids(copied), Ids(original));
  EXPECT_NE(copied[0], original[0]);
  EXPECT_TRUE(IsEqualCLSID(copied[0]->GetDtmClassId(), CLSID_DtmVantraDtm));
  EXPECT_TRUE(project->GetCatalog()->IsCatalogClass(CLSID_TrennickDtm));
}

TEST(DtmCatalogRecord, ArchivesProgIdAndClsidAndClonesItsKind) {
  CCommDtm record;
  record.m_Clsid = CLSID_TestCommDtm;
  record.m_sProgId = u"korvel.Test.Comm";
  record.m_pDtmInformation->AddDeviceType(new CDtmDeviceType);
  const auto bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { record.Serialize(ar); });
  CDeviceDtm loaded;
  ASSERT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }));
  EXPECT_TRUE(IsEqualCLSID(loaded.m_Clsid, CLSID_TestCommDtm));
  EXPECT_EQ(loaded.m_sProgId, u"korvel.Test.Comm");  // the registry knows no ProgID of the class

  auto clone = record.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetDtmKind(), 1);
  EXPECT_TRUE(IsEqualCLSID(clone->m_Clsid, CLSID_TestCommDtm));
  ASSERT_EQ(clone->m_pDtmInformation->GetDeviceTypes().size(), 1u);
  EXPECT_TRUE(clone->MarkDeviceTypes());
  EXPECT_EQ(clone->m_pDtmInformation->GetDeviceTypes()[0]->GetDtmKind(), 1);
  EXPECT_EQ(CDeviceDtm().GetDtmKind(), 2);
  EXPECT_EQ(CBaseDtm().Clone(), nullptr);
  EXPECT_FALSE(CBaseDtm().MarkDeviceTypes());
  EXPECT_FALSE(CBaseDtm().ReadDtmInformation());

  // The class from its registry text, with or without braces; a text that does not convert leaves it.
  CDeviceDtm entry;
  EXPECT_TRUE(entry.SetClsid(korvel::com::GuidToRpcString(CLSID_DtmVantraDtm)));
  EXPECT_TRUE(IsEqualCLSID(entry.m_Clsid, CLSID_DtmVantraDtm));
  EXPECT_TRUE(entry.SetClsid(u"not a class"));
  EXPECT_TRUE(IsEqualCLSID(entry.m_Clsid, CLSID_DtmVantraDtm));
  EXPECT_TRUE(entry.m_sProgId.empty());
}

}  // namespace
