// The generic communication model: the walk over a device type document's physical layers that declares
// interfaces and USB devices on a protocol stack manager, and the tracing file in the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/XmlReader.h"
#include "dtm/core/communication/CommCommunicationModel.h"

namespace {

using Layers = std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>>;
using Walk = CDtmCommCommunicationModel::LayerWalk;

constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";

// One declaration as the walk makes it: "stack|interface|filter".
std::vector<std::u16string> Record(const CDtmDeviceType* document, Walk* result, int refuseAt = -1) {
  std::vector<std::u16string> declared;
  *result = CDtmCommCommunicationModel::WalkPhysicalLayers(
      document, [&](const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& filter) {
        // Recorded before the answer is worked out, so a refused declaration is in the list too.
        declared.push_back(stack + u"|" + interfaceName + u"|" + filter);
        return static_cast<int>(declared.size()) - 1 != refuseAt;
      });
  return declared;
}

std::unique_ptr<CDtmDeviceType> Document(const std::vector<SBusCategoryData>& categories) {
  auto document = std::make_unique<CDtmDeviceType>();
  document->Fill({.vendor = u"Korvel", .name = u"USB", .version = u"0x0001", .descriptor = u"d"}, categories, 106);
  return document;
}

// Layers get the ids "id0", "id1" and so on; the single digit limits a category to ten layers.
SBusCategoryData Category(const CStdStr<WCHAR>& name, const std::vector<CStdStr<WCHAR>>& layerNames) {
  SBusCategoryData category;
  category.busCategory = u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6";
  category.busCategoryName = name;
  int id = 0;
  for (const auto& layer : layerNames)
    category.physicalLayers.emplace_back(u"id" + CStdStr<WCHAR>(std::u16string(1, u'0' + id++)), layer);
  return category;
}

TEST(CommunicationModelLayers, EachLayerIsSplitAtItsFirstBlankIntoInterfaceAndDeviceFilter) {
  struct Case {
    const char* what;
    std::vector<SBusCategoryData> categories;
    Walk walk;
    std::vector<std::u16string> declared;
  };
  // Only the first blank separates: "USB  x" gives the interface "USB" and the filter " x", with
  // the second blank kept. An empty layer name fails the walk but leaves earlier declarations in
  // place, so "USB" is recorded and "RS232" is never reached. An empty category list is a finished
  // walk, whereas a category without layers is a failure.
  const std::vector<Case> cases = {
      {"the three built-in devices",
       {Category(kV2, {u"USB FTD2xx VID_0403&PID_D6F8", u"USB HID VID_2F4A&PID_1C01", u"USB MCP VID_2F4A&PID_2D01"})},
       Walk::kDone,
       {u"KORVEL SERIAL V2|USB|FTD2xx VID_0403&PID_D6F8", u"KORVEL SERIAL V2|USB|HID VID_2F4A&PID_1C01",
        u"KORVEL SERIAL V2|USB|MCP VID_2F4A&PID_2D01"}},
      {"an interface alone", {Category(kV2, {u"USB"})}, Walk::kDone, {u"KORVEL SERIAL V2|USB|"}},
      {"a filter that starts with a blank", {Category(kV2, {u"USB  x"})}, Walk::kDone, {u"KORVEL SERIAL V2|USB| x"}},
      {"an empty bus category list", {}, Walk::kDone, {}},
      {"a category without layers", {Category(kV2, {})}, Walk::kFailed, {}},
      {"an empty layer name ends the walk",
       {Category(kV2, {u"USB", u"", u"RS232"})},
       Walk::kFailed,
       {u"KORVEL SERIAL V2|USB|"}},
      {"an empty category name", {Category(u"", {u"USB"})}, Walk::kFailed, {}},
      {"two categories in order",
       {Category(kV2, {u"USB"}), Category(u"CANopen", {u"CAN IXXAT"})},
       Walk::kDone,
       {u"KORVEL SERIAL V2|USB|", u"CANopen|CAN|IXXAT"}},
  };
  for (const Case& c : cases) {
    auto document = Document(c.categories);
    // No case expects kNoList, so a result left unset would show up as a mismatch.
    Walk walk = Walk::kNoList;
    // Record fills walk, so this check has to come before the one on walk.
    EXPECT_EQ(Record(document.get(), &walk), c.declared) << c.what;
    EXPECT_EQ(walk, c.walk) << c.what;
  }
  Walk walk = Walk::kDone;
  // A null document answers kNoList, unlike a document with an empty category list, which answers
  // kDone.
  EXPECT_TRUE(Record(nullptr, &walk).empty());
  EXPECT_EQ(walk, Walk::kNoList);
}

TEST(CommunicationModelLayers, ARefusedDeclarationStopsTheWalk) {
  auto document = Document({Category(kV2, {u"USB A", u"USB B", u"USB C"})});
  Walk walk = Walk::kDone;
  // Index 1 is "USB B": "USB A" is accepted, "USB B" is recorded and refused, and "USB C" is never
  // offered, which leaves two entries.
  EXPECT_EQ(Record(document.get(), &walk, 1).size(), 2u);
  EXPECT_EQ(walk, Walk::kFailed);
  // Without a manager nothing can be declared.
  CDtmCommCommunicationModel model(document.get());
  EXPECT_FALSE(model.DeclarePhysicalLayers());
  EXPECT_FALSE(model.RegisterDevices());
}

TEST(CommunicationModelSettings, TheTracingFileIsWrittenOnlyWhenSetAndReadBack) {
  CDtmCommCommunicationModel written(nullptr);
  CXmlReader document;
  ASSERT_TRUE(document.AddElement(u"DeviceTypeSettings"));
  // Having nothing to write is still a success, so the answer alone does not tell whether an
  // element was added.
  EXPECT_TRUE(written.WriteCommunicationSettings(&document));
  EXPECT_FALSE(document.HasChild(u"Communication")) << "no path, no element";
  written.SetTracingFile(u"/tmp/trace one.txt");
  ASSERT_TRUE(written.WriteCommunicationSettings(&document));
  // The earlier write without a path left nothing behind, so exactly one element is expected.
  EXPECT_EQ(document.CountChildren(u"Communication"), 1);

  CDtmCommCommunicationModel read(nullptr);
  // A path set beforehand shows that reading replaces the old value instead of only filling an
  // empty one.
  read.SetTracingFile(u"old");
  ASSERT_TRUE(read.ReadCommunicationSettings(&document));
  EXPECT_EQ(read.GetTracingFile(), u"/tmp/trace one.txt");
  // The path is set by now, so the false answer comes from the null document alone.
  EXPECT_FALSE(written.WriteCommunicationSettings(nullptr));
  EXPECT_FALSE(read.ReadCommunicationSettings(nullptr));

  // Without "Communication" the path stays; with it but without "TracingFile" the path becomes empty.
  CXmlReader other;
  ASSERT_TRUE(other.AddElement(u"DeviceTypeSettings"));
  // A missing element is no error: the read answers true and the path from the previous document
  // survives.
  EXPECT_TRUE(read.ReadCommunicationSettings(&other));
  EXPECT_EQ(read.GetTracingFile(), u"/tmp/trace one.txt");
  ASSERT_TRUE(other.AddElement(u"Communication"));
  // Adding an element moves the cursor onto it; the read looks for "Communication" below
  // "DeviceTypeSettings", so the cursor has to go back up first.
  ASSERT_TRUE(other.GotoParent());
  EXPECT_TRUE(read.ReadCommunicationSettings(&other));
  EXPECT_TRUE(read.GetTracingFile().empty());
}

TEST(CommunicationModelSettings, TheProxyProgIdIsKeptAsGiven) {
  CDtmCommCommunicationModel model(nullptr);
  // Starts non-empty to prove that the getter overwrites the text even when no ProgID has been
  // set.
  CStdStr<WCHAR> progId = u"x";
  ASSERT_TRUE(model.GetProxyProgId(&progId));
  EXPECT_TRUE(progId.empty());
  EXPECT_TRUE(model.SetProxyProgId(u"Vendor.Server.1"));
  ASSERT_TRUE(model.GetProxyProgId(&progId));
  EXPECT_EQ(progId, u"Vendor.Server.1");
  // A null out answers false even though a ProgID is stored.
  EXPECT_FALSE(model.GetProxyProgId(nullptr));
  // The base model has no driver information and no proxy: the proxy operations answer true.
  CStdStr<WCHAR> name, version;
  // The driver query answers 0 here, while the proxy operations below succeed with nothing to do.
  EXPECT_EQ(model.PS_GetDriverInfo(&name, &version), 0);
  EXPECT_TRUE(model.RegisterProxyDevices());
  EXPECT_TRUE(model.SuspendCommunication());
}

}  // namespace
