// The object access of the device type and the parameter exchange: what a GetObject and a SetObject carry to
// the device, and the one copy rule for its answers (the device's count decides; short, padded, lying and
// long answers; failures), into a buffer of the size asked and into a smaller one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"
#include "dtm/vantra/core/object_access/ServoObjectAccess.h"

using korvel::dtm_vantra::ServoObjectAccess;
using Bytes = std::vector<BYTE>;

namespace {

// The two kinds' definitions of the same commands.
struct Kind {
  const char* name;
  std::span<const korvel::comm::CommandDef> (*table)();
  std::uint32_t getObject;
  std::uint32_t setObject;
};
const Kind kKinds[] = {
    {"servo", &korvel::comm::ServoObjectDictionaryCommandDefs, korvel::comm::kVcsServoGetObject,
     korvel::comm::kVcsServoSetObject},
    {"canopen", &korvel::comm::ObjectDictionaryCommandDefs, korvel::comm::kVcsGetObject, korvel::comm::kVcsSetObject},
};

void Define(CCommand_VCS& command, std::span<const korvel::comm::CommandDef> table, std::uint32_t id) {
  ASSERT_TRUE(korvel::comm::DefineVirtualCommand(command, table, id));
}

// A device that answers object 0x2000/3 with `data` and `count`, and checks every field of the request: a
// request for another object or of the wrong count is refused as a device refuses it, with nothing returned.
struct Device {
  Bytes data;
  DWORD count = 0;
  DWORD asked = 0;
  bool succeed = true;
  int runs = 0;

  ServoObjectAccess::Run Reader() {
    return [this](CCommandRoot& command) {
      ++runs;
      korvel::comm::CommandReader in(command);
      const auto index = in.Get<WORD>(0);
      const auto sub = in.Get<BYTE>(1);
      const auto wanted = in.Get<DWORD>(2);
      if (!in.Ok() || index != 0x2000 || sub != 3 || wanted != asked || !succeed) return false;
      return korvel::comm::CommandWriter::Returns(command).Bytes(0, data).Set<DWORD>(1, count).Ok();
    };
  }
};

TEST(ServoObjectAccess, ReadsCopyTheDevicesCountAndZeroTheRest) {
  struct Case {
    const char* what;
    DWORD asked;
    Bytes data;
    DWORD count;
    bool succeed;
    bool done;
    DWORD reportedCount;
    DWORD copied;
    Bytes buffer;
  };
  const Case cases[] = {
      {"whole answer", 4, {1, 2, 3, 4}, 4, true, true, 4, 4, {1, 2, 3, 4}},
      {"short answer", 4, {1, 2}, 2, true, true, 2, 2, {1, 2, 0, 0}},
      {"padded answer: only the counted bytes", 4, {1, 9, 9, 9}, 1, true, true, 1, 1, {1, 0, 0, 0}},
      {"a count beyond the bytes that came", 4, {1}, 4, true, true, 1, 1, {1, 0, 0, 0}},
      {"more than the buffer holds", 2, {1, 2, 3, 4, 5, 6}, 6, true, true, 6, 2, {1, 2}},
      {"an empty answer", 2, {}, 0, true, true, 0, 0, {0, 0}},
      {"a refused read", 4, {}, 0, false, false, 0, 0, {0, 0, 0, 0}},
  };
  for (const Kind& kind : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      Device device{c.data, c.count, c.asked, c.succeed};
      CCommand_VCS command;
      Define(command, kind.table(), kind.getObject);
      const auto answer = ServoObjectAccess(device.Reader()).Read(command, 0x2000, 3, c.asked);
      EXPECT_EQ(device.runs, 1);
      EXPECT_EQ(answer.done, c.done);
      EXPECT_EQ(answer.count, c.reportedCount);
      Bytes buffer(c.asked, 0xAA);
      EXPECT_EQ(answer.CopyTo(buffer), c.copied);
      EXPECT_EQ(buffer, c.buffer);
      // A smaller buffer takes the front of the same bytes and never more.
      Bytes small(1, 0xAA);
      EXPECT_EQ(answer.CopyTo(small), std::min<DWORD>(c.copied, 1));
      EXPECT_EQ(small[0], c.buffer[0]);
    }
  }
}

TEST(ServoObjectAccess, WritesCarryTheDataAndItsCountAndReportTheDevicesCount) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Bytes received;
    DWORD receivedCount = 0;
    const ServoObjectAccess access([&](CCommandRoot& command) {
      korvel::comm::CommandReader in(command);
      const auto index = in.Get<WORD>(0);
      const auto sub = in.Get<BYTE>(1);
      const auto data = in.Bytes(2);
      receivedCount = in.Get<DWORD>(3);
      if (!in.Ok() || index != 0x6040 || sub != 0) return false;
      received.assign(data.begin(), data.end());
      // A device that took one byte less than it was sent.
      return korvel::comm::CommandWriter::Returns(command).Set<DWORD>(0, receivedCount - 1).Ok();
    });
    CCommand_VCS command;
    Define(command, kind.table(), kind.setObject);
    const Bytes data = {0x0F, 0x00, 0x01};
    const auto answer = access.Write(command, 0x6040, 0, data);
    EXPECT_TRUE(answer.done);
    EXPECT_EQ(received, data);
    EXPECT_EQ(receivedCount, 3u);
    EXPECT_EQ(answer.count, 2u);
  }
}

TEST(ServoObjectAccess, ACommandThatDoesNotTakeTheRequestIsNotRun) {
  // The version command has no such parameters: nothing is sent, the buffer is zeroed.
  CCommand_VCS command;
  Define(command, korvel::comm::VersionCommandDefs(), korvel::comm::kVcsGetVersion);
  int runs = 0;
  const ServoObjectAccess access([&](CCommandRoot&) { return ++runs > 0; });
  const auto read = access.Read(command, 0x2000, 3, 2);
  EXPECT_FALSE(read.done);
  Bytes buffer(2, 0xAA);
  EXPECT_EQ(read.CopyTo(buffer), 0u);
  EXPECT_EQ(buffer, (Bytes{0, 0}));
  EXPECT_FALSE(access.Write(command, 0x2000, 3, Bytes{1}).done);
  EXPECT_EQ(runs, 0);
}

}  // namespace
