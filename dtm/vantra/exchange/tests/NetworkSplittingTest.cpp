// A Tovix-like DCF (the controller and its two CAN networks in one dictionary) converted into the
// controller's XDC description: the copy rules, the one-byte network settings, the process variables and
// their direct addresses, the PDO mappings re-pointed per network, and the whole conversion through the
// manager with its report.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "ExchangeRoadSupport.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/FileConversions.h"
#include "dtm/vantra/exchange/NetworkDictionarySplitting.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "testing/exchange/FakeCommunicationModel.h"

using namespace korvel::testing;
using namespace korvel::exchange;

namespace {

using Target = std::optional<ObjectAddress>;
constexpr Target kNowhere = std::nullopt;
Target At(std::uint16_t index, std::uint8_t subIndex) { return ObjectAddress{index, subIndex}; }

std::unique_ptr<CObjectEntry> Entry(std::uint16_t index, std::uint8_t subIndex, std::int32_t type,
                                    std::int32_t access = kAccessRW, std::int32_t pdo = 0) {
  auto entry = std::make_unique<CObjectEntry>();
  entry->SetIndex(index);
  entry->SetSubIndex(subIndex);
  entry->SetDataTypeFromCode(type);
  entry->SetAccessType(access);
  entry->SetPdoMapping(pdo);
  CStdStr<WCHAR> name;
  name.Format(u"Object %.4X sub %i", static_cast<unsigned>(index), static_cast<int>(subIndex));
  entry->SetName(name);
  return entry;
}

void SetU32(CObjectEntry& entry, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  entry.SetValueData(4, bytes);
}

// The entry's value as an unsigned little-endian number; nullopt without entry or value.
std::optional<std::uint64_t> ValueOf(CObjectDictionary& dictionary, std::uint16_t index, std::uint8_t subIndex) {
  CObjectEntry* entry = dictionary.FindEntry(index, subIndex);
  if (entry == nullptr || !entry->HasValue()) return std::nullopt;
  std::uint64_t value = 0;
  for (std::uint32_t i = entry->GetValueSize(); i-- > 0;) value = value << 8 | entry->GetValue()[i];
  return value;
}

// A process variable (PDO-mappable, read only) of the given object.
void AddVariable(CObjectDictionary& dictionary, std::uint16_t index, std::uint8_t subIndex, std::int32_t type) {
  dictionary.AddEntry(Entry(index, subIndex, type, kAccessRO, 1).get());
}

void AddMapping(CObjectDictionary& dictionary, std::uint16_t index, std::uint8_t subIndex, std::uint32_t code) {
  auto entry = Entry(index, subIndex, kTypeUInt32);
  SetU32(*entry, code);
  dictionary.AddEntry(entry.get());
}

std::string Line(const CParameterExportImportDirectAddressConversion& c) {
  CStdStr<WCHAR> line;
  line.Format(u"%s %.4X/%i %s -> %s %.4X/%i %s", c.oldName.c_str(), static_cast<unsigned>(c.oldIndex),
              static_cast<int>(c.oldSubIndex), c.oldAddress.c_str(), c.newName.c_str(),
              static_cast<unsigned>(c.newIndex), static_cast<int>(c.newSubIndex), c.newAddress.c_str());
  return Narrow(line);
}

std::vector<std::string> Conversions(const CParameterExportImportReportHandling& report, const std::string& network) {
  std::vector<std::string> lines;
  for (const auto& section : report.GetNetworks()) {
    if (Narrow(section->name) != network) continue;
    for (const auto& conversion : section->directAddressConversions) lines.push_back(Line(*conversion));
  }
  return lines;
}

}  // namespace

TEST(NetworkSplitting, EachDcfObjectGoesWhereItsProfileKeepsIt) {
  struct Case {
    std::uint16_t index;
    std::uint8_t subIndex;
    Target device, slave, internal;
  };
  const Case cases[] = {
      {0x1000, 0, At(0x1000, 0), kNowhere, kNowhere},
      {0x1018, 2, At(0x1018, 2), kNowhere, kNowhere},
      {0x1008, 0, At(0x1008, 0), kNowhere, kNowhere},
      {0x5003, 2, At(0x2003, 2), kNowhere, kNowhere},
      {0x5004, 1, At(0x2004, 1), kNowhere, kNowhere},
      {0x5005, 3, At(0x2005, 3), kNowhere, kNowhere},
      {0x4F51, 7, At(0x1F51, 7), kNowhere, kNowhere},
      {0x5280, 1, At(0x5280, 1), kNowhere, kNowhere},
      {0x529F, 1, At(0x529F, 1), kNowhere, kNowhere},
      {0x5280, 2, kNowhere, kNowhere, kNowhere},
      {0x52A0, 1, kNowhere, kNowhere, kNowhere},
      {0x6040, 0, kNowhere, kNowhere, kNowhere},
      // Heartbeats: subindexes 1 to 127 are the slave network's, 0x80 the internal network's.
      {0x1016, 0, kNowhere, kNowhere, kNowhere},
      {0x1016, 5, kNowhere, At(0x1016, 5), kNowhere},
      {0x1016, 127, kNowhere, At(0x1016, 127), kNowhere},
      {0x1016, 0x80, kNowhere, kNowhere, At(0x1016, 1)},
      {0x1016, 0x81, kNowhere, kNowhere, kNowhere},
      {0x1F81, 0, kNowhere, kNowhere, kNowhere},
      {0x1F81, 1, kNowhere, At(0x1F81, 1), kNowhere},
      {0x1F81, 128, kNowhere, kNowhere, At(0x1F81, 1)},
      {0x1F81, 255, kNowhere, kNowhere, At(0x1F81, 128)},
      {0x1F26, 3, kNowhere, At(0x1F26, 3), kNowhere},
      {0x1F88, 200, kNowhere, kNowhere, At(0x1F88, 73)},
      {0x1017, 0, kNowhere, At(0x1017, 0), kNowhere},
      {0x5017, 0, kNowhere, kNowhere, At(0x1017, 0)},
      {0x1005, 0, kNowhere, At(0x1005, 0), At(0x1005, 0)},
      {0x1F80, 0, kNowhere, At(0x1F80, 0), At(0x1F80, 0)},
      {0x5000, 2, kNowhere, At(0x5000, 2), kNowhere},
      // SDO clients: 0x1280 is the internal network's, 0x1281 ... the slave network's from 0x1280 on.
      {0x1280, 1, kNowhere, kNowhere, At(0x1280, 1)},
      {0x1281, 1, kNowhere, At(0x1280, 1), kNowhere},
      {0x12FF, 3, kNowhere, At(0x12FE, 3), kNowhere},
      // PDOs: the slave network's under the standard indexes, the internal network's 0x100 higher.
      {0x1400, 1, kNowhere, At(0x1400, 1), kNowhere},
      {0x161F, 2, kNowhere, At(0x161F, 2), kNowhere},
      {0x1620, 2, kNowhere, kNowhere, kNowhere},
      {0x1A1F, 1, kNowhere, At(0x1A1F, 1), kNowhere},
      {0x1500, 1, kNowhere, kNowhere, At(0x1400, 1)},
      {0x1503, 1, kNowhere, kNowhere, At(0x1403, 1)},
      {0x1504, 1, kNowhere, kNowhere, kNowhere},
      {0x1700, 3, kNowhere, kNowhere, At(0x1600, 3)},
      {0x1903, 0, kNowhere, kNowhere, At(0x1803, 0)},
      {0x1B00, 1, kNowhere, kNowhere, At(0x1A00, 1)},
      {0xA000, 1, kNowhere, kNowhere, kNowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.index << " sub " << static_cast<int>(c.subIndex));
    EXPECT_EQ(DeviceDictionaryTarget(c.index, c.subIndex), c.device);
    EXPECT_EQ(SlaveNetworkTarget(c.index, c.subIndex), c.slave);
    EXPECT_EQ(InternalNetworkTarget(c.index, c.subIndex), c.internal);
  }
}

TEST(NetworkSplitting, OneByteNetworkSettingsTakeTheirTwoByteForm) {
  struct Case {
    std::uint8_t value;
    std::int32_t type;
    std::uint32_t size;
    std::uint16_t result;
  };
  const Case cases[] = {
      {5, kTypeUInt16, 2, 0x0205}, {1, kTypeUInt16, 2, 0x0201},   {127, kTypeUInt16, 2, 0x027F},
      {0, kTypeUInt16, 2, 0x0101}, {255, kTypeUInt16, 2, 0x0000}, {128, kTypeUInt8, 1, 128},
      {200, kTypeUInt8, 1, 200},   {254, kTypeUInt8, 1, 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    auto entry = Entry(0x5280, 1, kTypeUInt8);
    entry->SetValueData(1, &c.value);
    EXPECT_EQ(ConvertToUInt16(*entry), 1);
    EXPECT_EQ(entry->GetDataType(), c.type);
    ASSERT_EQ(entry->GetValueSize(), c.size);
    std::uint16_t value = entry->GetValue()[0];
    if (c.size == 2) value = static_cast<std::uint16_t>(value | entry->GetValue()[1] << 8);
    EXPECT_EQ(value, c.result);
  }
  // Other types stay as they are; a UInt8 without a readable byte is refused.
  auto wide = Entry(0x5280, 1, kTypeUInt16);
  const std::uint8_t two[2] = {5, 0};
  wide->SetValueData(2, two);
  EXPECT_EQ(ConvertToUInt16(*wide), 1);
  EXPECT_EQ(wide->GetDataType(), kTypeUInt16);
  auto empty = Entry(0x5280, 1, kTypeUInt8);
  EXPECT_EQ(ConvertToUInt16(*empty), 0);
  auto writeOnly = Entry(0x5280, 1, kTypeUInt8, kAccessWO);
  writeOnly->SetValueData(1, two);
  EXPECT_EQ(ConvertToUInt16(*writeOnly), 0);
  EXPECT_EQ(writeOnly->GetDataType(), kTypeUInt8);
}

TEST(NetworkSplitting, MappingCodesAndDirectAddresses) {
  struct Code {
    std::int32_t type;
    std::int32_t access;
    std::int32_t pdo;
    std::uint32_t code;
  };
  const Code codes[] = {
      {kTypeBoolean, kAccessRO, 1, 0xA0000308}, {kTypeInt8, kAccessRW, 1, 0xA0000308},
      {kTypeUInt16, kAccessRWR, 1, 0xA0000310}, {kTypeFloat, kAccessRWW, 1, 0xA0000320},
      {kTypeUInt64, kAccessWO, 1, 0xA0000340},  {kTypeString, kAccessRO, 1, 0xA0000300},
      {kTypeUInt32, kAccessConst, 1, 0},        {kTypeUInt32, kAccessRO, 0, 0},
  };
  for (const Code& c : codes) {
    EXPECT_EQ(MappingCode(*Entry(0xA000, 3, c.type, c.access, c.pdo)), c.code) << c.type << " " << c.access;
  }

  const ProcessVariableList dcf = {0xA0000108, 0xA0000208, 0xA1000110};
  const ProcessVariableList network = {0xA0000108, 0xA1000110, 0xA1000210};
  const ProcessVariableList outputs = {0xA4C00108, 0xA4C00208, 0xA8800140, 0xA8800240};
  struct Address {
    const ProcessVariableList* list;
    std::uint32_t code;
    std::string oldText;
    std::string newText;
  };
  const Address addresses[] = {
      {&dcf, 0xA0000108, "%IB 0.0: SINT;", "%IB 1.0.0.0: SINT;"},
      {&dcf, 0xA0000208, "%IB 1.0: SINT;", "%IB 1.0.1.0: SINT;"},
      {&dcf, 0xA1000110, "%IW 2.0: UINT;", "%IW 1.1.0.0: UINT;"},
      {&network, 0xA1000210, "%IW 3.0: UINT;", "%IW 1.1.2.0: UINT;"},
      {&outputs, 0xA4C00208, "%QB 1.0: USINT;", "%QB 1.0.1.0: USINT;"},
      {&outputs, 0xA8800240, "%QL 10.0: LINT;", "%QL 1.1.8.0: LINT;"},
      {&network, 0xA0000308, "Unknown", "Unknown"},
      {&dcf, 0x60400010, "Unknown", "Unknown"},
  };
  for (const Address& a : addresses) {
    SCOPED_TRACE(testing::Message() << std::hex << a.code);
    EXPECT_EQ(Narrow(GetOldAddressText(*a.list, a.code, nullptr)), a.oldText);
    EXPECT_EQ(Narrow(GetNewAddressText(*a.list, 1, a.code, nullptr)), a.newText);
  }
  // A variable of a list that is not a process variable object is not named; neither is one of a stopped walk.
  EXPECT_EQ(Narrow(GetOldAddressText({0x60400010}, 0x60400010, nullptr)), "Unknown");
  RunningFlag stopped{FALSE};
  EXPECT_EQ(Narrow(GetOldAddressText(dcf, 0xA1000110, &stopped)), "Unknown");
  EXPECT_EQ(Narrow(GetNewAddressText(network, 65535, 0xA1000210, nullptr)), "%IW 65535.1.2.0: UINT;");

  // Process variables in walk order, members of structured objects included; other objects passed over.
  CObjectDictionary dictionary;
  CStructuredObjectEntry record;
  record.SetIndex(0xA4C0);
  record.AddSubEntry(Entry(0xA4C0, 0, kTypeUInt8, kAccessRO).get());
  record.AddSubEntry(Entry(0xA4C0, 1, kTypeUInt8, kAccessRW, 1).get());
  dictionary.AddEntry(&record);
  AddVariable(dictionary, 0xA100, 1, kTypeUInt16);
  AddVariable(dictionary, 0x6041, 0, kTypeUInt16);
  AddVariable(dictionary, 0xA000, 2, kTypeInt8);
  ProcessVariableList inputs;
  ProcessVariableList outputsFound;
  ASSERT_EQ(CollectProcessVariables(&dictionary, nullptr, inputs, outputsFound), 1);
  EXPECT_EQ(inputs, (ProcessVariableList{0xA1000110, 0xA0000208}));
  EXPECT_EQ(outputsFound, (ProcessVariableList{0xA4C00108}));
  EXPECT_EQ(CollectProcessVariables(nullptr, nullptr, inputs, outputsFound), 0);
  EXPECT_EQ(CollectProcessVariables(&dictionary, &stopped, inputs, outputsFound), 0);
}

TEST(NetworkSplitting, MappingsTakeTheNetworksFreeVariablesInWalkOrder) {
  // The DCF's inputs 0xA000 sub 1 to 3; the network has subindexes 1 and 2 of 0xA000 and 0xA100 sub 1.
  CObjectDictionary dcf;
  for (std::uint8_t sub = 1; sub <= 3; ++sub) AddVariable(dcf, 0xA000, sub, kTypeInt8);
  AddVariable(dcf, 0xA100, 1, kTypeUInt16);
  AddVariable(dcf, 0xA480, 1, kTypeInt8);
  ProcessVariableList dcfInputs;
  ProcessVariableList dcfOutputs;
  ASSERT_EQ(CollectProcessVariables(&dcf, nullptr, dcfInputs, dcfOutputs), 1);

  CObjectDictionary network;
  AddVariable(network, 0xA000, 1, kTypeInt8);
  AddVariable(network, 0xA000, 2, kTypeInt8);
  AddVariable(network, 0xA100, 1, kTypeUInt16);
  AddMapping(network, 0x1600, 1, 0xA0000308);  // a variable the network lacks: the first free one
  AddMapping(network, 0x1600, 2, 0xA1000110);  // a variable both have: kept and reported as it is
  AddMapping(network, 0x1600, 3, 0xA0000308);  // the second free one
  AddMapping(network, 0x1601, 1, 0xA0000308);  // none left: kept, not reported
  AddMapping(network, 0x1601, 2, 0x60400010);  // not a DCF variable: left alone
  AddMapping(network, 0x1A00, 1, 0xA4800108);  // an output the network lacks, with no output to take
  auto writeOnly = Entry(0x1601, 3, kTypeUInt32, kAccessWO);
  SetU32(*writeOnly, 0xA0000308);
  network.AddEntry(writeOnly.get());

  CParameterExportImportReportHandling report;
  ASSERT_EQ(RemapNetwork({nullptr, &report}, &network, 1, dcf, dcfInputs, dcfOutputs), 1);
  EXPECT_EQ(ValueOf(network, 0x1600, 1), 0xA0000108u);
  EXPECT_EQ(ValueOf(network, 0x1600, 2), 0xA1000110u);
  EXPECT_EQ(ValueOf(network, 0x1600, 3), 0xA0000208u);
  EXPECT_EQ(ValueOf(network, 0x1601, 1), 0xA0000308u);
  EXPECT_EQ(ValueOf(network, 0x1601, 2), 0x60400010u);
  EXPECT_EQ(ValueOf(network, 0x1A00, 1), 0xA4800108u);
  EXPECT_EQ(Conversions(report, ""),
            (std::vector<std::string>{
                "Object A000 sub 3 A000/3 %IB 2.0: SINT; -> Object A000 sub 1 A000/1 %IB 1.0.0.0: SINT;",
                "Object A100 sub 1 A100/1 %IW 3.0: UINT; -> Object A100 sub 1 A100/1 %IW 1.1.0.0: UINT;",
                "Object A000 sub 3 A000/3 %IB 2.0: SINT; -> Object A000 sub 2 A000/2 %IB 1.0.1.0: SINT;"}));

  // A DCF without process variables changes nothing; a missing network or a stopped walk fails.
  CObjectDictionary plain;
  AddMapping(plain, 0x1600, 1, 0xA0000308);
  CParameterExportImportReportHandling quiet;
  EXPECT_EQ(RemapNetwork({nullptr, &quiet}, &plain, 2, dcf, {}, {}), 1);
  EXPECT_EQ(ValueOf(plain, 0x1600, 1), 0xA0000308u);
  EXPECT_TRUE(quiet.GetNetworks().empty() || !quiet.GetNetworks()[0]->HasRecords());
  EXPECT_EQ(RemapNetwork({nullptr, &quiet}, nullptr, 2, dcf, dcfInputs, dcfOutputs), 0);
  RunningFlag stopped{FALSE};
  EXPECT_EQ(RemapNetwork({&stopped, &quiet}, &plain, 2, dcf, dcfInputs, dcfOutputs), 0);
}

TEST(NetworkSplitting, SplittingFailsWithoutANetworkOrOnAStringForANetwork) {
  CDcfToXdcParameterConversion conversion;
  conversion.GetRunningFlag()->store(TRUE);
  CObjectDictionary dcf;
  auto heartbeat = Entry(0x1016, 5, kTypeUInt32);
  SetU32(*heartbeat, 0x000A00C8);
  dcf.AddEntry(heartbeat.get());
  CObjectDictionary xdc;
  auto makeNetwork = [] {
    auto network = std::make_unique<CObjectDictionary>();
    network->AddEntry(Entry(0x1016, 5, kTypeUInt32).get());
    network->AddEntry(Entry(0x1F26, 1, kTypeString).get());
    return network;
  };
  CDcfToXdcParameterConversion::NodeDictionaries nodes;
  nodes.push_back(makeNetwork());
  // Only the internal network: the slave network's copy has no dictionary.
  EXPECT_EQ(conversion.SplitDictionary(nodes, dcf, xdc), 0);
  nodes.push_back(makeNetwork());
  EXPECT_EQ(conversion.SplitDictionary(nodes, dcf, xdc), 1);
  EXPECT_EQ(ValueOf(*nodes[1], 0x1016, 5), 0x000A00C8u);
  EXPECT_EQ(ValueOf(*nodes[0], 0x1016, 5), std::nullopt);
  // A network copy takes the data type's size, which a string does not have.
  auto name = Entry(0x1F26, 1, kTypeString);
  name->SetValueFromText(u"Axis");
  dcf.AddEntry(name.get());
  EXPECT_EQ(conversion.SplitDictionary(nodes, dcf, xdc), 0);
  // A stopped walk copies nothing more and keeps its answer.
  SetU32(*dcf.FindEntry(0x1016, 5), 7);
  conversion.GetRunningFlag()->store(FALSE);
  EXPECT_EQ(conversion.SplitDictionary(nodes, dcf, xdc), 1);
  EXPECT_EQ(ValueOf(*nodes[1], 0x1016, 5), 0x000A00C8u);
}

namespace {

// The Tovix-like controller whose description has an internal and a slave network.
class TovixSplitRoad : public ExchangeRoad {
 protected:
  TovixSplitRoad() {
    description = ReadFile(DataFile("tovix_networks.xdc"));
    CXdcParameterFile file;
    EXPECT_TRUE(LoadBytes(file, description));
    model.Controller().nodeId = 1;
    ServeDescribedController(file, description, u"LIRAK2 P");
  }

  // The report followed by the process texts of the run.
  std::string ReportAndTexts() {
    std::string text = Report();
    CStdStr<WCHAR> process;
    for (std::uint32_t id = 1; manager.GetExportImportProcessText(id, process); ++id) text += Narrow(process + u"\n");
    return text;
  }

  std::string description;
};

}  // namespace

TEST_F(TovixSplitRoad, ATovixDcfIsSplitIntoTheControllerAndItsNetworks) {
  const std::string target = folder.File("networks.xdc");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Convert(DataFile("tovix_networks.dcf"), target), (Notice{Notice::End, 1, 0})) << ReportAndTexts();
    CXdcParameterFile written;
    ASSERT_TRUE(LoadBytes(written, ReadFile(target)));
    CObjectDictionary controller;
    ASSERT_TRUE(ReadAllObjects(written, controller));
    CObjectDictionary networks[2];
    for (int node = 0; node < 2; ++node) {
      networks[node].filter.allowInternal = 1;
      ASSERT_TRUE(written.ReadNodeObjectDictionary(nullptr, node, &networks[node], nullptr));
    }
    struct Value {
      CObjectDictionary* dictionary;
      std::uint16_t index;
      std::uint8_t subIndex;
      std::uint64_t value;
    };
    CObjectDictionary& internal = networks[0];
    CObjectDictionary& slave = networks[1];
    const Value values[] = {
        // The controller: identity, the version object under 0x2003, the network settings in their two-byte
        // form (5 -> 0x0205, 255 -> 0, 0 -> 0x0101; subindex 2 keeps the description's value), its own
        // objects as described.
        {&controller, 0x1000, 0, 0x195},
        {&controller, 0x1018, 2, 0x01050000},
        {&controller, 0x2003, 1, 0x0105},
        {&controller, 0x2003, 2, 0x7001},
        {&controller, 0x5280, 1, 0x0205},
        {&controller, 0x5280, 2, 1},
        {&controller, 0x5281, 1, 0},
        {&controller, 0x5282, 1, 0x0101},
        {&controller, 0x6040, 0, 15},
        // The internal network: the heartbeat of 0x1016 sub 0x80 and 0x5017, the SDO client, the PDOs from
        // 0x1500/0x1700/0x1B00, the assignments of 0x1F81 sub 128 and 255, and its mappings re-pointed.
        {&internal, 0x1016, 1, 0x00020032},
        {&internal, 0x1017, 0, 150},
        {&internal, 0x1280, 1, 0x605},
        {&internal, 0x1400, 1, 0x201},
        {&internal, 0x1400, 2, 254},
        {&internal, 0x1600, 0, 3},
        {&internal, 0x1600, 1, 0xA0000108},
        {&internal, 0x1600, 2, 0xA0000208},
        {&internal, 0x1600, 3, 0xA0000308},
        {&internal, 0x1A00, 1, 0xA4C00108},
        {&internal, 0x1F81, 1, 5},
        {&internal, 0x1F81, 128, 9},
        {&internal, 0x1F81, 0, 128},
        // The slave network: the standard indexes, 0x1281 as 0x1280, mappings of variables it has kept.
        {&slave, 0x1016, 1, 0x00050064},
        {&slave, 0x1016, 5, 0x000A00C8},
        {&slave, 0x1017, 0, 250},
        {&slave, 0x1280, 1, 0x607},
        {&slave, 0x1600, 0, 2},
        {&slave, 0x1600, 1, 0xA0000108},
        {&slave, 0x1600, 2, 0xA1000110},
        {&slave, 0x1F81, 1, 1},
        {&slave, 0x1F81, 0, 1},
    };
    for (const Value& v : values) {
      EXPECT_EQ(ValueOf(*v.dictionary, v.index, v.subIndex), v.value)
          << (v.dictionary == &controller ? "controller "
              : v.dictionary == &internal ? "internal "
                                          : "slave ")
          << std::hex << v.index << " sub " << static_cast<int>(v.subIndex);
    }
    // The networks keep their own commissioning.
    CDeviceCommissioning commissioning;
    ASSERT_TRUE(written.ReadNodeDeviceCommissioning(1, &commissioning, nullptr));
    EXPECT_EQ(Narrow(commissioning.NetworkName), "Slave Network");

    const CParameterExportImportReportHandling& report = *manager.GetReportHandling();
    EXPECT_EQ(Conversions(report, "Internal Network"),
              (std::vector<std::string>{
                  "Input SINT 3 A000/3 %IB 2.0: SINT; -> Network Input SINT 1 A000/1 %IB 1.0.0.0: SINT;",
                  "Input SINT 3 A000/3 %IB 2.0: SINT; -> Network Input SINT 2 A000/2 %IB 1.0.1.0: SINT;",
                  "Output USINT 2 A4C0/2 %QB 1.0: USINT; -> Network Output USINT 1 A4C0/1 %QB 1.0.0.0: USINT;"}));
    EXPECT_EQ(Conversions(report, "Slave Network"),
              (std::vector<std::string>{
                  "Input SINT 1 A000/1 %IB 0.0: SINT; -> Slave Input SINT 1 A000/1 %IB 2.0.0.0: SINT;",
                  "Input UINT 1 A100/1 %IW 3.0: UINT; -> Slave Input UINT 1 A100/1 %IW 2.1.0.0: UINT;"}));
    for (const auto& network : report.GetNetworks()) {
      if (!network->directAddressConversions.empty()) {
        EXPECT_EQ(network->oldVersion, 0x0105);
      }
    }
    CStdStr<WCHAR> plain;
    report.BuildPlainText(plain);
    EXPECT_NE(Narrow(plain).find("%IB 2.0: SINT; -> Network Input SINT 1 %IB 1.0.0.0: SINT;"), std::string::npos)
        << Narrow(plain);
  }
  EXPECT_TRUE(model.Writes().empty());
}

TEST_F(TovixSplitRoad, TheVersionObjectDecidesBetweenSplittingAndThePlainCopy) {
  // Hardware 0x6001 is no Tovix layout: the plain copy seeks every DCF object in the description, which
  // lacks the DCF's own indexes (0x5003 ...), so nothing is written.
  std::string dcf = ReadFile(DataFile("tovix_networks.dcf"));
  const std::size_t hardware = dcf.find("ParameterValue=0x7001");
  ASSERT_NE(hardware, std::string::npos);
  dcf.replace(hardware, 21, "ParameterValue=0x6001");
  const std::string target = folder.File("plain.xdc");
  EXPECT_EQ(Convert(folder.Write("plain.dcf", dcf), target), (Notice{Notice::End, 0, 0}));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(ObjectErrors(*manager.GetReportHandling()).empty());

  // A description without interconnection profiles has no networks to split into: no file either.
  std::string flat = description;
  for (const char* name : {"fileName=\"internal.xdc\"", "fileName=\"slave.xdc\""}) {
    const std::size_t body = flat.find(name);
    const std::size_t begin = flat.rfind("<ISO15745Profile>", body);
    const std::size_t end = flat.find("</ISO15745Profile>", body) + std::strlen("</ISO15745Profile>");
    flat.erase(begin, end - begin);
  }
  adjustment.Serve(1,
                   {model.Controller().versions[0], model.Controller().versions[1], model.Controller().versions[2],
                    model.Controller().versions[3]},
                   flat);
  EXPECT_EQ(Convert(DataFile("tovix_networks.dcf"), target), (Notice{Notice::End, 0, 0}));
  EXPECT_FALSE(std::filesystem::exists(target));
}
