// The device type's object access on a controller reached through the parent channel: the plain and checked
// forms, the named reads, the statusword test, and what a broken or missing parent does to them.
#include <cstring>
#include <map>

#include "comm/virtual/ServoCatalog.h"
#include "dtm/vantra/core/ParameterConnections.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "testing/parameter_fixture/ParameterFixture.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace vantra_core_tests {
namespace {

using korvel::dtm_vantra::kErrorNotEnabled;
using korvel::dtm_vantra::kErrorShortTransfer;
using korvel::testing::CParentChannel;

// Versions, a statusword with the controller enabled, a one-byte error state, a two-byte parameter.
const char kController[] =
    "5002/01=2:0102\n5002/02=2:0304\n5002/03=2:0506\n5002/04=2:0708\n"
    "2001/00=2:0237\n2003/01=1:05\n3000/00=2:1234\n";

using DeviceAccess = CoreRig;

TEST_F(DeviceAccess, ReadsCopyWhatCameAndTheCheckedFormsInsistOnTheSize) {
  Start(kController);
  if (HasFatalFailure()) return;
  struct Row {
    WORD index;
    BYTE sub;
    DWORD asked;
    bool plain;              // ReadObject's answer
    DWORD count;             // the count the device reported
    std::vector<BYTE> data;  // the buffer afterwards (prefilled with 0xAA)
    bool checked;            // ReadObjectChecked's answer
    DWORD checkedCode;
  };
  const Row rows[] = {
      {0x3000, 0, 2, true, 2, {0x34, 0x12}, true, 0},
      // More asked than the object holds: the device's two bytes, then zeros.
      {0x3000, 0, 8, true, 2, {0x34, 0x12, 0, 0, 0, 0, 0, 0}, false, kErrorShortTransfer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.index << "/" << int{row.sub} << " asked " << row.asked);
    std::vector<BYTE> buffer(row.asked, 0xAA);
    DWORD read = 99;
    DWORD code = 99;
    EXPECT_EQ(Device().ReadObject(row.index, row.sub, buffer.data(), row.asked, &read, &code, 0), row.plain);
    EXPECT_EQ(read, row.count);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(buffer, row.data);
    std::fill(buffer.begin(), buffer.end(), 0xAA);
    EXPECT_EQ(Device().ReadObjectChecked(row.index, row.sub, buffer.data(), row.asked, &code, 0), row.checked);
    EXPECT_EQ(code, row.checkedCode);
  }
  // An object the controller does not have: the device's refusal, not a short transfer.
  BYTE value[2] = {};
  DWORD code = 0;
  EXPECT_FALSE(Device().ReadObjectChecked(0x6000, 0, value, 2, &code, 0));
  EXPECT_NE(code, 0u);
  EXPECT_NE(code, kErrorShortTransfer);
}

TEST_F(DeviceAccess, NamedReadsAndTheEnabledTest) {
  Start(kController);
  if (HasFatalFailure()) return;
  WORD words[4] = {};
  DWORD code = 99;
  ASSERT_TRUE(Device().ReadVersions(&words[0], &words[1], &words[2], &words[3], &code));
  EXPECT_EQ(std::vector<WORD>(words, words + 4), (std::vector<WORD>{0x0102, 0x0304, 0x0506, 0x0708}));
  WORD word = 0;
  EXPECT_TRUE(Device().ReadHardwareVersion(&word, &code));
  EXPECT_EQ(word, 0x0304);
  EXPECT_TRUE(Device().ReadApplicationNumber(&word, &code));
  EXPECT_EQ(word, 0x0506);
  DWORD high = 0;
  EXPECT_TRUE(Device().ReadStatuswordHighByte(&high, &code));
  EXPECT_EQ(high, 0x0200u);
  EXPECT_FALSE(Device().ReadHardwareVersion(nullptr, &code));

  struct Row {
    WORD statusword;
    bool enabled;
    DWORD code;
  };
  for (const Row& row : {Row{0x0237, true, 0}, Row{0x0037, false, kErrorNotEnabled}, Row{0x0200, true, 0}}) {
    SCOPED_TRACE(row.statusword);
    const BYTE bytes[2] = {static_cast<BYTE>(row.statusword & 0xFF), static_cast<BYTE>(row.statusword >> 8)};
    ASSERT_TRUE(Device().WriteObjectChecked(0x2001, 0, bytes, 2, &code, 0));
    code = 0;
    EXPECT_EQ(Device().IsNotDisabled(&code), row.enabled);
    EXPECT_EQ(code, row.code);
  }
  EXPECT_FALSE(Device().IsNotDisabled(nullptr));
}

// A model that answers the SERVO object reads from a table, as a device whose answers are shorter than
// asked would (the serial protocol V2 pads expedited answers, so the table stands in for the device).
class ScriptedModel : public CCommunicationModel {
 public:
  struct Object {
    std::vector<BYTE> data;  // the returned data parameter (may be empty)
    DWORD count;             // the count the device reports
  };
  std::map<std::pair<WORD, BYTE>, Object> objects;
  int executed = 0;

  bool ExecuteCommand(CCommandRoot* command, std::int32_t) override {
    ++executed;
    WORD index = 0;
    BYTE sub = 0;
    command->GetParameterInfo()->GetParameterData(0, &index, 2);
    command->GetParameterInfo()->GetParameterData(1, &sub, 1);
    const auto found = objects.find({index, sub});
    if (command->GetCommandId() != korvel::comm::kVcsServoGetObject || found == objects.end()) {
      CErrorInfo error;
      error.SetErrorCode(0x06020000);
      command->SetStatus(false, &error);
      return false;
    }
    command->SetReturnParameterData(0, found->second.data.data(),
                                    static_cast<std::uint32_t>(found->second.data.size()));
    command->SetReturnParameterData(1, &found->second.count, 4);
    command->SetStatus(true, nullptr);
    return true;
  }
};

class ScriptedDevice : public CDtmVantraDeviceTypeImpl {
 public:
  ScriptedModel* model = nullptr;

 protected:
  std::unique_ptr<CCommunicationModel> NewCommunicationModel() override {
    auto made = std::make_unique<ScriptedModel>();
    model = made.get();
    return made;
  }
};

TEST(DeviceAccessScripted, OneByteWhereTwoWereAskedFailsEveryCheckedRead) {
  ScriptedDevice device;
  ASSERT_TRUE(device.CreateCommunicationModel());
  for (BYTE sub = 1; sub <= 4; ++sub) device.model->objects[{0x5002, sub}] = {{sub}, 1};
  device.model->objects[{0x2001, 0}] = {{0x37}, 1};
  device.model->objects[{0x3000, 0}] = {{}, 0};  // an empty data parameter

  WORD word = 0;
  DWORD code = 0;
  EXPECT_FALSE(device.ReadVersions(&word, &word, &word, &word, &code));
  EXPECT_EQ(code, kErrorShortTransfer);
  EXPECT_EQ(device.model->executed, 1);  // the sequence ends at the first short read
  using Read = bool (CDtmVantraDeviceTypeImpl::*)(WORD*, DWORD*);
  for (Read read : {&CDtmVantraDeviceTypeImpl::ReadHardwareVersion, &CDtmVantraDeviceTypeImpl::ReadApplicationNumber,
                    &CDtmVantraDeviceTypeImpl::ReadStatusword}) {
    code = 0;
    EXPECT_FALSE((device.*read)(&word, &code));
    EXPECT_EQ(code, kErrorShortTransfer);
  }
  code = 0;
  EXPECT_FALSE(device.IsNotDisabled(&code));
  EXPECT_EQ(code, kErrorShortTransfer);

  // The plain read succeeds with the device's count; the buffer holds what came and zeros, never more.
  struct Row {
    WORD index;
    BYTE sub;
    DWORD asked;
    DWORD count;
    std::vector<BYTE> data;
  };
  for (const Row& row :
       {Row{0x5002, 2, 2, 1, {0x02, 0x00}}, Row{0x3000, 0, 4, 0, {0, 0, 0, 0}}, Row{0x5002, 3, 1, 1, {0x03}}}) {
    SCOPED_TRACE(row.index);
    std::vector<BYTE> buffer(row.asked, 0xAA);
    DWORD read = 99;
    EXPECT_TRUE(device.ReadObject(row.index, row.sub, buffer.data(), row.asked, &read, &code, 0));
    EXPECT_EQ(read, row.count);
    EXPECT_EQ(buffer, row.data);
  }
  // A device that returns more than the buffer holds never writes past it (the sanitizer build sees it).
  device.model->objects[{0x3001, 0}] = {std::vector<BYTE>(64, 0x11), 64};
  BYTE small[2] = {};
  DWORD read = 0;
  EXPECT_TRUE(device.ReadObject(0x3001, 0, small, 2, &read, &code, 0));
  EXPECT_EQ(read, 64u);
  EXPECT_EQ(small[1], 0x11);
}

TEST(DeviceAccessScripted, WithoutModelOrBufferNothingRuns) {
  ScriptedDevice device;
  BYTE buffer[2] = {};
  DWORD code = 0;
  EXPECT_FALSE(device.ReadObject(0x3000, 0, buffer, 2, nullptr, &code, 0));
  ASSERT_TRUE(device.CreateCommunicationModel());
  EXPECT_FALSE(device.ReadObject(0x3000, 0, nullptr, 2, nullptr, &code, 0));
  EXPECT_EQ(device.model->executed, 0);
  // Without addressing the node id is 255.
  device.SetDeviceAddressing(nullptr);
  WORD node = 0;
  EXPECT_TRUE(device.GetNodeId(&node));
  EXPECT_EQ(node, 255);
}

TEST_F(DeviceAccess, WritesReportTheCountAndTheCheckedFormItsShortfall) {
  Start(kController);
  if (HasFatalFailure()) return;
  const BYTE value[2] = {0x78, 0x56};
  DWORD written = 0;
  DWORD code = 99;
  ASSERT_TRUE(Device().WriteObject(0x3000, 0, value, 2, &written, &code, 0));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(code, 0u);
  BYTE back[2] = {};
  ASSERT_TRUE(Device().ReadObjectChecked(0x3000, 0, back, 2, &code, 0));
  EXPECT_EQ(std::memcmp(back, value, 2), 0);
  // A refused write keeps the device's code.
  EXPECT_FALSE(Device().WriteObjectChecked(0x6000, 0, value, 2, &code, 0));
  EXPECT_NE(code, 0u);
  EXPECT_FALSE(Device().WriteObject(0x3000, 0, nullptr, 2, &written, &code, 0));
}

TEST_F(DeviceAccess, ANullBufferExecutesNothing) {
  Start(kController);
  if (HasFatalFailure()) return;
  const int before = Channel().ExecuteCount();
  DWORD read = 0;
  DWORD code = 0;
  EXPECT_FALSE(Device().ReadObject(0x3000, 0, nullptr, 2, &read, &code, 0));
  EXPECT_EQ(Channel().ExecuteCount(), before);
}

TEST_F(DeviceAccess, AParentThatAnswersBadlyFailsTheReadCleanly) {
  Start(kController);
  if (HasFatalFailure()) return;
  struct Row {
    CParentChannel::Answer answer;
    const char* name;
    DWORD code;  // 0: any non-zero code
  };
  const Row rows[] = {
      {CParentChannel::Answer::kNull, "null", 0x10000021},
      {CParentChannel::Answer::kTruncated, "truncated", 0x10000021},
      {CParentChannel::Answer::kOversized, "oversized", 0},
      {CParentChannel::Answer::kFailedStatus, "status 2", 0x0A000001},
      {CParentChannel::Answer::kNoAnswer, "no answer", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Channel().SetAnswer(row.answer);
    BYTE buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    DWORD read = 99;
    DWORD code = 0;
    EXPECT_FALSE(Device().ReadObject(0x3000, 0, buffer, 4, &read, &code, 0));
    if (row.code != 0) {
      EXPECT_EQ(code, row.code);
    }
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), std::vector<BYTE>(4, 0));
    Channel().SetAnswer(CParentChannel::Answer::kNormal);
    // The road is usable again at once.
    BYTE value[2] = {};
    EXPECT_TRUE(Device().ReadObjectChecked(0x3000, 0, value, 2, &code, 0));
  }
}

TEST_F(DeviceAccess, WithoutParentNothingCrossesAndTheStackIsAskedByNameOrOpened) {
  Start(kController, false);
  if (HasFatalFailure()) return;
  BYTE value[2] = {};
  DWORD code = 0;
  EXPECT_FALSE(Device().ReadObjectChecked(0x3000, 0, value, 2, &code, 0));
  EXPECT_EQ(Channel().ExecuteCount(), 0);

  // Bound without the keep flag: the parent's open stack by its name.
  ASSERT_TRUE(Device().SetParentChannel(static_cast<IPrivateCommunication*>(&Channel()), false));
  EXPECT_EQ(Channel().GetProtocolStackCount(), 1);
  EXPECT_EQ(Channel().OpenProtocolStackCount(), 0);
  EXPECT_EQ(Channel().LastOpened(), u"KORVEL SERIAL V2");
  EXPECT_EQ(Device().GetProtocolStackName(), u"KORVEL SERIAL V2");
  EXPECT_TRUE(Device().ReadObjectChecked(0x3000, 0, value, 2, &code, 0));

  // Released with the keep flag and bound again with it: the saved interface and port are opened.
  ASSERT_TRUE(Device().ReleaseParentChannel(true));
  EXPECT_TRUE(Device().GetProtocolStackName().empty());
  EXPECT_FALSE(Device().IsVirtualDeviceOpen());
  ASSERT_TRUE(Device().SetParentChannel(static_cast<IPrivateCommunication*>(&Channel()), true));
  EXPECT_EQ(Channel().OpenProtocolStackCount(), 1);
  EXPECT_EQ(Channel().LastOpened(), u"KORVEL SERIAL V2|IPC|" + Channel().OpenPort());
  EXPECT_TRUE(Device().ReadObjectChecked(0x3000, 0, value, 2, &code, 0));

  // An object that is no channel binds nothing.
  ASSERT_TRUE(Device().ReleaseParentChannel(false));
  EXPECT_FALSE(Device().SetParentChannel(project_.GetContainer(), false));
  EXPECT_FALSE(Device().IsVirtualDeviceOpen());
}

}  // namespace
}  // namespace vantra_core_tests

namespace vantra_core_tests {
namespace {

// The DTM's parameter connections watch the controller's four version words: once a dictionary that holds
// them is given, the firmware check finds the words the controller reports without reading them again.
TEST_F(DeviceAccess, TheParameterConnectionsCacheTheControllersVersionWords) {
  Start(kController);
  if (HasFatalFailure()) return;
  CParameterConnectionManager* connections = Device().GetParameterConnections();
  ASSERT_NE(connections, nullptr);
  EXPECT_TRUE(connections->IsVersionWatchEnabled());
  CParameterVersionUpdate* watch = connections->GetVersionWatch();
  ASSERT_NE(watch, nullptr);
  WORD w[4] = {};
  EXPECT_FALSE(watch->GetVersion(w[0], w[1], w[2], w[3])) << "no dictionary yet";

  CParameterDictionary dictionary;
  parameter_fixture::BuildPlain(dictionary, 1);
  const CParameterSimpleDataType uint16 = parameter_fixture::Simple(u"UINT");
  for (std::uint8_t sub = 1; sub <= 4; ++sub) {
    CParameterEntry entry =
        parameter_fixture::Plain(u"Version" + std::u16string(1, char16_t(u'0' + sub)), 0x5002, sub, uint16, u"0");
    entry.SetAccess(korvel::parameters::kAccessRead);
    dictionary.AddEntryCopy(&entry);
  }
  dictionary.ResolveReferences();
  ASSERT_TRUE(connections->SetParameterDictionary(&dictionary));
  WORD direct[4] = {};
  ASSERT_TRUE(Device().ReadVersions(&direct[0], &direct[1], &direct[2], &direct[3], nullptr));
  ASSERT_TRUE(watch->GetVersion(w[0], w[1], w[2], w[3]));
  EXPECT_EQ(std::vector<WORD>(w, w + 4), std::vector<WORD>(direct, direct + 4));
  EXPECT_EQ(connections->GetConnectedParameterCount(), 4u);
  ASSERT_TRUE(connections->SetParameterDictionary(nullptr));
  EXPECT_EQ(connections->GetConnectedParameterCount(), 0u) << "released with the dictionary";
  EXPECT_FALSE(watch->GetVersion(w[0], w[1], w[2], w[3])) << "the check then reads the controller";
}

}  // namespace
}  // namespace vantra_core_tests
