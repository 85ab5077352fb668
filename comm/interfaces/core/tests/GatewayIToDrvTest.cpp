// The driver gateway base: settings, port names, copies, the command contract and the data trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "InterfaceTestSupport.h"
#include "comm/framework/core/GatewayOf.h"
#include "comm/interfaces/core/GatewayIPCToNamedPipe.h"
#include "comm/interfaces/core/GatewayIToDrv.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "platform/archive/archive.h"

using namespace korvel::comm;
using namespace korvel::comm::testing;

namespace {

// A gateway with the base's behaviour and a producer, as the concrete gateways have.
class CTestGateway : public CGatewayOf<CTestGateway, CGatewayIToDrv> {
 public:
  static constexpr const char16_t* kProducer = u"TestGateway";
  using CGatewayIToDrv::CloneInto;
};

// A gateway whose byte commands run through the base's handlers against memory: writes keep what they
// are given, reads deliver `pending`.
class CMemoryGateway : public CTestGateway {
 public:
  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) override {
    if (command->GetCommandId() == kCmdIpcWriteData) {
      return ExecuteWriteCommand(command, [this](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo*) {
        sent.assign(reinterpret_cast<const char*>(buffer), length);
        *count = length;
        return true;
      });
    }
    return ExecuteReadCommand(command, [this](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo*) {
      asked.push_back(length);
      *count = std::min<DWORD>(length, static_cast<DWORD>(pending.size()));
      if (*count > 0) std::memcpy(buffer, pending.data(), *count);
      return true;
    });
  }
  std::string sent;
  std::string pending;
  std::vector<DWORD> asked;
};

// The command as another process hands it over: stored to the command archive and loaded again.
void PassThroughArchive(const CCommandRoot& source, CCommandRoot& target) {
  const std::vector<BYTE> bytes =
      korvel::archive::StoreToBytes([&](CArchive& ar) { const_cast<CCommandRoot&>(source).Serialize(ar); });
  ASSERT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { target.Serialize(ar); }));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

}  // namespace

TEST(GatewayIToDrv, PortNamesCompareExactlyAndAreListedOnce) {
  CTestGateway gateway;
  gateway.AddPortName(u"USB0");
  gateway.AddPortName(u"USB1");
  gateway.AddPortName(u"USB0");
  EXPECT_EQ(gateway.GetPortNames(), (NameList{u"USB0", u"USB1"}));
  EXPECT_TRUE(gateway.IsPortNameValid(u"USB0"));
  EXPECT_FALSE(gateway.IsPortNameValid(u"usb0"));

  CErrorInfo error;
  EXPECT_FALSE(gateway.GetPortNameSelection(nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
  EXPECT_EQ(error.GetProducer()->GetClassName(), CStdStr<WCHAR>(u"TestGateway"));
  EXPECT_FALSE(gateway.GetPortModeSelection(nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
}

TEST(GatewayIToDrv, CloneTakesSettingsButNotPortNamesOrTrace) {
  TempFolder temp;
  CTestGateway source;
  source.SetDriverName(u"RS232", u"option");
  source.SetInterfaceName(u"RS232");
  source.SetOwnerInterfaceName(u"RS232 Ports");
  source.SetBaudrateSelection({9600, 19200});
  source.InitPortSettings(19200, 250);
  source.AddPortName(u"COM1");
  ASSERT_TRUE(source.StartDataTrace(Wide(temp.File("trace.txt")), nullptr));

  std::unique_ptr<CGatewayIToDrv> copy(source.Clone());
  DWORD baud = 0, timeout = 0;
  copy->GetDefaultPortSettings(&baud, &timeout);
  EXPECT_EQ(baud, 19200u);
  EXPECT_EQ(timeout, 250u);
  EXPECT_EQ(copy->GetCurrentBaudrate(), 19200u);
  EXPECT_EQ(copy->GetDriverName(), CStdStr<WCHAR>(u"RS232"));
  EXPECT_EQ(copy->GetDriverOption(), CStdStr<WCHAR>(u"option"));
  EXPECT_EQ(copy->GetOwnerInterfaceName(), CStdStr<WCHAR>(u"RS232 Ports"));
  BaudrateList rates;
  copy->GetBaudrateSelection(&rates, nullptr);
  EXPECT_EQ(rates, (BaudrateList{9600, 19200}));
  EXPECT_TRUE(copy->GetPortNames().empty());
  EXPECT_FALSE(copy->IsTraceEnabled());

  source.CloneInto(source);
  EXPECT_EQ(source.GetPortNames().size(), 1u);
}

TEST(GatewayIToDrv, RefusedCommandsStayUntouched) {
  CGatewayIPCToNamedPipe gateway;
  struct Case {
    std::uint32_t id;
    std::uint32_t layer;
    bool dropLock;
  };
  // Another layer, an id the gateway does not implement, and a lock that cannot be taken.
  for (const Case c : {Case{kCmdIpcWriteData, kLayerProtocolStack, false},
                       Case{kCmdUsbWriteData, kLayerInterface, false}, Case{kCmdIpcWriteData, kLayerInterface, true}}) {
    CCommand_I_IPC command;
    command.DefineCommand(kCmdIpcWriteData);
    command.SetCommand(command.GetName(), c.layer, c.id);
    if (c.dropLock) gateway.DeleteLock();
    EXPECT_FALSE(gateway.ExecuteCommand(&command, nullptr, nullptr, 0)) << std::hex << c.id;
    EXPECT_EQ(command.GetStatus(), kStatusIdle);
    EXPECT_EQ(command.GetError(), nullptr);
  }
  EXPECT_FALSE(gateway.ExecuteCommand(nullptr, nullptr, nullptr, 0));
}

// An archived command may declare its return values as text (two bytes a character): the gateway's
// results still copy exactly the bytes of its own counter and read buffer, and no more go back.
TEST(GatewayIToDrv, ResultsDeclaredAsTextCopyOnlyTheGatewaysBytes) {
  CMemoryGateway gateway;
  const std::string filler(32, 'x');

  CCommand_I_IPC write;
  write.DefineCommand(kCmdIpcWriteData);
  write.SetParameterData(0, "abc", 3);
  write.GetParameterInfo()->FindReturnParameter(0)->Init(0, u"nbOfBytesWritten", kTypeText, 1, false, false);
  write.SetReturnParameterData(0, filler.data(), 8);
  CCommand_I_IPC archivedWrite;
  PassThroughArchive(write, archivedWrite);
  ASSERT_GE(archivedWrite.GetReturnParameterLength(0), 8u);  // room for more than the counter's bytes
  EXPECT_TRUE(gateway.ExecuteCommand(&archivedWrite, nullptr, nullptr, 0));
  EXPECT_EQ(gateway.sent, "abc");
  EXPECT_EQ(Text(GetReturnBytes(archivedWrite, 0)), std::string("\x03\0\0\0", 4));

  CCommand_I_IPC read;
  read.DefineCommand(kCmdIpcReadData);
  const DWORD count = 5;
  read.SetParameterData(0, &count, sizeof(count));
  read.GetParameterInfo()->FindReturnParameter(0)->Init(0, u"data", kTypeText, 1, true, false);
  CCommand_I_IPC archivedRead;
  PassThroughArchive(read, archivedRead);
  gateway.pending = "hello world";
  EXPECT_TRUE(gateway.ExecuteCommand(&archivedRead, nullptr, nullptr, 0));
  EXPECT_EQ(Text(GetReturnBytes(archivedRead, 0)), "hello");
}

// A read count comes from the command: one beyond the largest transfer fails with the bad-parameter code
// before a buffer is allocated or the driver is asked; the largest transfer itself runs.
TEST(GatewayIToDrv, ReadCountsBeyondTheLargestTransferAreRefused) {
  const struct {
    DWORD count;
    bool runs;
  } cases[] = {{0xF0000000, false}, {0xFFFFFFFF, false}, {kMaxValueLength + 1, false}, {kMaxValueLength, true}};
  for (const auto& c : cases) {
    CMemoryGateway gateway;
    gateway.pending = "ab";
    CCommand_I_IPC read;
    read.DefineCommand(kCmdIpcReadData);
    read.SetParameterData(0, &c.count, sizeof(c.count));
    EXPECT_EQ(gateway.ExecuteCommand(&read, nullptr, nullptr, 0), c.runs) << std::hex << c.count;
    if (c.runs) {
      EXPECT_EQ(gateway.asked, std::vector<DWORD>{c.count});
      EXPECT_EQ(Text(GetReturnBytes(read, 0)), "ab");
    } else {
      EXPECT_TRUE(gateway.asked.empty());
      EXPECT_EQ(read.GetStatus(), kStatusFailed);
      EXPECT_EQ(ErrorCode(read), kErrorBadParameter);
      EXPECT_EQ(read.GetReturnParameterLength(0), 0u);
    }
  }
}

TEST(GatewayIToDrv, ReopenReplacesTheStepErrorByInternalError) {
  CTestGateway gateway;
  CErrorInfo error;
  error.SetErrorCode(kErrorOpeningPort);
  EXPECT_FALSE(gateway.ReopenPort(u"COM1", &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
}

class DataTrace : public ::testing::Test {
 protected:
  std::string Path() const { return temp_.File("trace.txt"); }
  TempFolder temp_;
  CTestGateway gateway_;
};

TEST_F(DataTrace, LinesFollowTheTraceFormat) {
  ASSERT_TRUE(gateway_.StartDataTrace(Wide(Path()), nullptr));
  const BYTE bytes[] = {0x01, 0xAB, 0xFF};
  DWORD done = 3;
  gateway_.TraceWriteData(true, bytes, 3, &done);
  done = 2;
  gateway_.TraceReadData(false, bytes, 3, &done);
  gateway_.TraceReadData(true, bytes, 3, &done, u"pipe");
  gateway_.TraceWriteData(true, nullptr, 3, &done);  // no buffer: no line
  gateway_.TraceWriteData(true, bytes, 3, nullptr);  // no count: no line
  DWORD none = 0;
  gateway_.TraceWriteData(false, bytes, 0, &none);
  gateway_.TracePortSettings(115200, 500);
  ASSERT_TRUE(gateway_.StopDataTrace(nullptr));

  const std::vector<std::string> lines = Lines(ReadFile(Path()));
  ASSERT_EQ(lines.size(), 5u);
  const std::string header = R"(Line ([0-9A-F]{8}): Thread [0-9]+ Time: ([0-9]{8})ms, ([0-9]{8})ms; )";
  const char* bodies[] = {
      "WriteData Succeeded: ToDo 3, Done 3:01 AB FF ",
      "ReadData Failed: ToDo 3, Done 2:01 AB ",
      "ReadData Succeeded \\(pipe\\): ToDo 3, Done 2:01 AB ",
      "WriteData Failed: ToDo 0, Done 0:",
      "Baudrate=115200, Timeout=500",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, std::regex(header + bodies[i]))) << lines[i];
    EXPECT_EQ(std::stoul(match[1].str(), nullptr, 16), i);
    if (i == 0) {
      EXPECT_EQ(match[2].str(), "00000000");
      EXPECT_EQ(match[3].str(), "00000000");
    }
  }
}

TEST_F(DataTrace, StartsOnceAndStopsOnlyAnOpenFile) {
  CErrorInfo error;
  EXPECT_FALSE(gateway_.StopDataTrace(&error));
  ASSERT_TRUE(gateway_.StartDataTrace(Wide(Path()), nullptr));
  EXPECT_FALSE(gateway_.StartDataTrace(Wide(temp_.File("other.txt")), &error));
  EXPECT_EQ(error.GetErrorCode(), 0u);
  gateway_.TracePortSettings(9600, 100);
  gateway_.CloseTraceFile();
  EXPECT_TRUE(gateway_.IsTraceEnabled());
  EXPECT_FALSE(gateway_.StopDataTrace(nullptr));
  EXPECT_FALSE(std::filesystem::exists(temp_.File("other.txt")));
  EXPECT_EQ(Lines(ReadFile(Path())).size(), 1u);
}

TEST_F(DataTrace, AFileThatCannotBeCreatedLeavesTheTraceOff) {
  CErrorInfo error;
  EXPECT_FALSE(gateway_.StartDataTrace(Wide(temp_.File("missing/folder/trace.txt")), &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_FALSE(gateway_.IsTraceEnabled());
  EXPECT_TRUE(gateway_.StartDataTrace(Wide(Path()), nullptr));
}
