// The download wrapper on a communication model whose open device is played by the test: which command
// each operation runs, with which parameters, and how the answers count.
#include "dtm/vantra/firmware/VantraDownloadCommunicationWrapper.h"

#include <gtest/gtest.h>

#include <map>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "dtm/vantra/firmware/DownloadObjects.h"
#include "dtm/vantra/firmware/VantraCommunicationModel.h"

namespace {

using korvel::comm::CommandReader;
using korvel::comm::CommandWriter;
using Bytes = std::vector<BYTE>;

struct Sent {
  std::uint32_t layer = 0;
  std::uint32_t id = 0;
  Bytes parameters;  // every parameter's bytes, one after the other
  int node = -1;     // the device-layer "NodeId" the command carried
};

CLayerParameterStack NodeStack(BYTE node) {
  CLayerParameterSet set(3);
  set.AddEntryWithValue(u"NodeId", &node, 1, korvel::comm::kTypeUInt8);
  CLayerParameterStack stack;
  stack.Push(set);
  return stack;
}

// The device DTM's model with the open device played here: objects from a table, a segment taking what
// `taken` says, the "RS232" transfers answering `serialCount` bytes.
class Model : public CVantraCommunicationModel {
 public:
  using CVantraCommunicationModel::ExecuteCommand;
  using CVantraCommunicationModel::GetInterfaceName;
  using CVantraCommunicationModel::GetProtocolStackSettings;
  using CVantraCommunicationModel::SetProtocolStackSettings;
  bool GetHandle(std::uint32_t* handle) const override {
    if (handle == nullptr || !open) return false;
    *handle = 7;
    return true;
  }
  bool GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo*) override {
    EXPECT_EQ(handle, 7u);
    *name = interfaceName;
    return true;
  }
  bool GetProtocolStackSettings(std::uint32_t, std::uint32_t* rate, std::uint32_t* time, CErrorInfo*) override {
    *rate = baud;
    *time = timeout;
    return true;
  }
  bool SetProtocolStackSettings(std::uint32_t, std::uint32_t rate, std::uint32_t time, bool changedOnly,
                                CErrorInfo*) override {
    EXPECT_TRUE(changedOnly);
    settings.push_back({rate, time});
    baud = rate;
    timeout = time;
    return true;
  }
  bool GetLayerParameter(std::int32_t layer, std::uint32_t, CStdStr<WCHAR> name, void* data, std::uint32_t length,
                         CErrorInfo*) override {
    if (!handleNode || layer != 3 || name != u"NodeId" || length != 1) return false;
    *static_cast<BYTE*>(data) = *handleNode;
    return true;
  }
  bool GetDeviceAddressing(CLayerParameterStack* stack) override {
    if (!addressingNode) return false;
    *stack = NodeStack(*addressingNode);
    return true;
  }
  bool SetTimeout(std::uint32_t value, bool backup) override {
    channelTimeouts.push_back({value, backup});
    return true;
  }
  bool RestoreTimeout() override {
    ++channelRestores;
    return true;
  }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t) override {
    EXPECT_EQ(handle, 7u);
    Sent sent{command->GetLayerCode(), command->GetCommandId(), {}, -1};
    CommandReader in(*command);
    for (std::uint32_t i = 0; in.Has(i); ++i) {
      const std::span<const BYTE> bytes = in.Bytes(i);
      sent.parameters.insert(sent.parameters.end(), bytes.begin(), bytes.end());
    }
    BYTE node = 0;
    if (command->GetLayerParameterData(3, u"NodeId", &node, 1, nullptr)) sent.node = node;
    log.push_back(sent);
    CommandWriter out = CommandWriter::Returns(*command);
    switch (sent.id) {
      case 0x10001: {  // GetObject
        const WORD index = CommandReader(*command).Get<WORD>(0);
        const auto found = objects.find(index);
        if (found == objects.end()) return false;
        out.Bytes(0, found->second).Set<DWORD>(1, static_cast<DWORD>(found->second.size()));
        return true;
      }
      case 0x10002: out.Set<DWORD>(0, CommandReader(*command).Get<DWORD>(3)); return true;
      case 0x40015: out.Set<BYTE>(1, taken); return true;
      case 1: out.Set<DWORD>(0, serialCount); return true;
      case 2:
        out.Bytes(0, Bytes(serialCount, 0x79));
        {
          CErrorInfo error;
          error.SetErrorCode(0x1234);
          command->SetStatus(true, &error);
        }
        return true;
      default: return true;
    }
  }

  bool open = true;
  CStdStr<WCHAR> interfaceName = u"USB";
  std::uint32_t baud = 1000000;
  std::uint32_t timeout = 500;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> settings;
  std::optional<BYTE> handleNode;
  std::optional<BYTE> addressingNode;
  std::vector<std::pair<std::uint32_t, bool>> channelTimeouts;
  int channelRestores = 0;
  std::map<WORD, Bytes> objects{{0x2001, {0x40, 0x00}}, {0x5002, {0x50, 0x01}}, {0x5003, {0x01}}};
  BYTE taken = 255;
  DWORD serialCount = 0;
  std::vector<Sent> log;
};

struct Rig {
  Rig() { wrapper.SetCommunicationModel(&model); }
  Model model;
  CVantraDownloadCommunicationWrapper wrapper;
};

TEST(DownloadWrapper, ObjectsGoThroughServoWithTheirWidths) {
  Rig rig;
  rig.model.addressingNode = 3;
  BYTE word[2] = {};
  ASSERT_EQ(rig.wrapper.ReadObject(0x5002, 5, word, 2), 1);
  EXPECT_EQ(word[0], 0x50);
  ASSERT_EQ(rig.model.log.size(), 1u);
  EXPECT_EQ(rig.model.log[0].layer, 4u);
  EXPECT_EQ(rig.model.log[0].id, 0x10001u);
  EXPECT_EQ(rig.model.log[0].parameters, (Bytes{0x02, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00}));
  EXPECT_EQ(rig.model.log[0].node, 3);
  // A short answer fails instead of leaving stale bytes that look like a value.
  EXPECT_EQ(rig.wrapper.ReadObject(0x5003, 0, word, 2), 0);
  // The statusword answers: the firmware runs, whatever its value.
  EXPECT_EQ(rig.wrapper.CheckCommunication(), 1);
  rig.model.objects.erase(0x2001);
  EXPECT_EQ(rig.wrapper.CheckCommunication(), 0);

  const BYTE data[3] = {1, 2, 3};
  rig.model.log.clear();
  ASSERT_EQ(rig.wrapper.WriteObject(0x5FFF, 1, data, 3), 1);
  EXPECT_EQ(rig.model.log[0].id, 0x10002u);
  EXPECT_EQ(rig.model.log[0].parameters, (Bytes{0xFF, 0x5F, 0x01, 1, 2, 3, 0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(rig.wrapper.ReadObject(0x5002, 5, nullptr, 2), 0);
}

TEST(DownloadWrapper, TheNodeIdOfTheSegmentedWrite) {
  struct Case {
    const char* what;
    std::optional<BYTE> own, addressing, handle;
    BYTE node;
  } cases[] = {
      {"the wrapper's own stack", 9, 3, 5, 9},
      {"the device addressing", std::nullopt, 3, 5, 3},
      {"the handle's device parameter", std::nullopt, std::nullopt, 5, 5},
      {"nothing anywhere", std::nullopt, std::nullopt, std::nullopt, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    if (c.own) rig.wrapper.GetLayerParameterStack() = NodeStack(*c.own);
    rig.model.addressingNode = c.addressing;
    rig.model.handleNode = c.handle;
    ASSERT_EQ(rig.wrapper.InitiateSegmentedWrite(0x5FFF, 3, 600), 1);
    ASSERT_EQ(rig.model.log.size(), 1u);
    EXPECT_EQ(rig.model.log[0].layer, 3u);
    EXPECT_EQ(rig.model.log[0].id, 0x40013u);
    EXPECT_EQ(rig.model.log[0].parameters, (Bytes{c.node, 0xFF, 0x5F, 0x03, 0x58, 0x02, 0x00, 0x00}));
  }
}

TEST(DownloadWrapper, TheControlByteAndTheSegmentLength) {
  struct Case {
    int toggle, more;
    BYTE control;
  } cases[] = {{1, 0, 0x03}, {0, 1, 0x00}, {2, 1, 0x00}, {3, 1, 0x01}, {0, 0, 0x02}};
  const Bytes data(300, 0xAB);
  for (const Case& c : cases) {
    Rig rig;
    int taken = -1;
    ASSERT_EQ(rig.wrapper.SegmentWrite(c.toggle, c.more, data.data(), 300, &taken), 1);
    ASSERT_EQ(rig.model.log.size(), 1u);
    const Sent& sent = rig.model.log[0];
    EXPECT_EQ(sent.id, 0x40015u);
    // 300 bytes go as 255, with the length byte 255.
    ASSERT_EQ(sent.parameters.size(), 2u + 255u + 1u);
    EXPECT_EQ(sent.parameters[0], 255);
    EXPECT_EQ(sent.parameters[1], c.control);
    EXPECT_EQ(taken, 255);
  }
  Rig rig;
  rig.model.taken = 17;
  int taken = 0;
  ASSERT_EQ(rig.wrapper.SegmentWrite(0, 1, data.data(), 20, &taken), 1);
  EXPECT_EQ(taken, 17);
  EXPECT_EQ(rig.wrapper.SegmentWrite(0, 1, nullptr, 20, &taken), 0);
  // The abort names the object of the transfer opened last.
  ASSERT_EQ(rig.wrapper.InitiateSegmentedWrite(0x5FFF, 3, 20), 1);
  rig.model.log.clear();
  ASSERT_EQ(rig.wrapper.AbortSegmentedTransfer(), 1);
  EXPECT_EQ(rig.model.log[0].id, 0x40016u);
  EXPECT_EQ(Bytes(rig.model.log[0].parameters.begin() + 1, rig.model.log[0].parameters.begin() + 4),
            (Bytes{0xFF, 0x5F, 0x03}));
}

TEST(DownloadWrapper, TimeoutAndRateAreWrittenOnlyWhenTheyDiffer) {
  Rig rig;
  EXPECT_EQ(rig.wrapper.SetTimeout(500), 1);
  EXPECT_EQ(rig.wrapper.SetTransferRate(1000000), 1);
  EXPECT_TRUE(rig.model.settings.empty());
  EXPECT_EQ(rig.wrapper.SetTimeout(1000), 1);
  EXPECT_EQ(rig.wrapper.SetTransferRate(115200), 1);
  EXPECT_EQ(rig.model.settings,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1000000, 1000}, {115200, 1000}}));
  int value = 0;
  ASSERT_EQ(rig.wrapper.GetTimeout(&value), 1);
  EXPECT_EQ(value, 1000);
  ASSERT_EQ(rig.wrapper.GetTransferRate(&value), 1);
  EXPECT_EQ(value, 115200);
  EXPECT_EQ(rig.wrapper.SetChannelTimeout(8000, TRUE), 1);
  EXPECT_EQ(rig.wrapper.ResetChannelTimeout(), 1);
  EXPECT_EQ(rig.model.channelTimeouts, (std::vector<std::pair<std::uint32_t, bool>>{{8000, true}}));
  EXPECT_EQ(rig.model.channelRestores, 1);
}

TEST(DownloadWrapper, RawTransfersOnlyOverASerialInterfaceAndOnlyWhole) {
  Rig rig;
  BYTE buffer[4] = {};
  int error = 0;
  // Over USB nothing is sent.
  EXPECT_EQ(rig.wrapper.ReadData(buffer, 4, &error), 0);
  EXPECT_EQ(rig.wrapper.WriteData(buffer, 4, &error), 0);
  EXPECT_TRUE(rig.model.log.empty());
  rig.model.interfaceName = u"RS232";
  rig.model.serialCount = 3;
  EXPECT_EQ(rig.wrapper.ReadData(buffer, 4, &error), 0);
  EXPECT_EQ(error, 0x1234);
  EXPECT_EQ(rig.wrapper.WriteData(buffer, 4, &error), 0);
  rig.model.serialCount = 1;
  char byte = 0;
  EXPECT_EQ(rig.wrapper.ReadByte(&byte, &error), 1);
  EXPECT_EQ(static_cast<BYTE>(byte), 0x79);
  EXPECT_EQ(rig.wrapper.WriteByte(0x7F, &error), 1);
  EXPECT_EQ(rig.model.log.back().layer, 1u);
  EXPECT_EQ(rig.model.log.back().parameters, (Bytes{0x7F}));
  // The port's serial mode is out of reach from the device DTM.
  WORD mode = 0;
  EXPECT_EQ(rig.wrapper.GetPortMode(&mode), 0);
  EXPECT_EQ(rig.wrapper.SetPortMode(1), 0);
}

TEST(DownloadWrapper, EveryOperationFailsWithoutModelOrOpenDevice) {
  for (const bool withModel : {false, true}) {
    Rig rig;
    if (withModel) {
      rig.model.open = false;
    } else {
      rig.wrapper.SetCommunicationModel(nullptr);
    }
    BYTE buffer[2] = {};
    int value = 0;
    std::u16string name;
    EXPECT_EQ(rig.wrapper.ReadObject(0x2001, 0, buffer, 2), 0);
    EXPECT_EQ(rig.wrapper.WriteObject(0x2001, 0, buffer, 2), 0);
    EXPECT_EQ(rig.wrapper.InitiateSegmentedWrite(0x5FFF, 3, 2), 0);
    EXPECT_EQ(rig.wrapper.GetTimeout(&value), 0);
    EXPECT_EQ(rig.wrapper.GetInterfaceName(name), 0);
    EXPECT_TRUE(rig.model.log.empty());
  }
}

}  // namespace
