#pragma once
// A protocol stack opened on RS232 over the terminal side of a pseudo-terminal: the prototype stack
// initialised on the interface, the port opened, the gateway created, and the handle's copy on which
// the commands run (with the port's read time-out as the stack's time-out).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/ProtocolStackBase.h"
#include "platform/system/clock.h"
#include "testing/support/ManualTime.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

namespace korvel::serial::testing {

// The error code a command ended with (0 for none).
inline std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

// A serial protocol stack as the product shapes one: named `Name`, `Count` commands of type `Command`
// numbered from `First`, on the RS232 gateway `Gateway`.
template <class Gateway, class Command, std::uint32_t First, std::uint32_t Count, const char16_t* Name>
class Rs232Stack : public CProtocolStackBase {
 public:
  Rs232Stack() {
    m_sName = Name;
    Define();
    InitErrorHandling();
  }
  ~Rs232Stack() override { DeletePlugInWatch(); }
  CProtocolStackBase* Clone() override { return new Rs232Stack(*this); }
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& name) const override {
    return korvel::comm::EqualsNoCase(name, u"RS232");
  }

 protected:
  Rs232Stack(const Rs232Stack& other) : CProtocolStackBase(other) {
    Define();
    AttachCommands();
  }
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& name) override {
    return korvel::comm::EqualsNoCase(name, u"RS232") ? new Gateway : nullptr;
  }
  std::vector<CCommandRoot*> GetCommandObjects() const override {
    std::vector<CCommandRoot*> objects;
    for (const auto& command : m_Commands) objects.push_back(const_cast<Command*>(&command));
    return objects;
  }

 private:
  void Define() {
    for (std::uint32_t i = 0; i < Count; ++i) m_Commands[i].DefineCommand(First + i);
  }
  Command m_Commands[Count];
};

template <class Stack>
class PtyConnection {
 public:
  // Asserts inside: call through ASSERT_NO_FATAL_FAILURE. `clock`, when given, is the stack's: its
  // gateway's time-outs and the port's waits run on it.
  void Open(const std::string& terminalPath, korvel::system::Clock* clock = nullptr) {
    port_ = korvel::testing::Wide(terminalPath);
    CZubRs232Hndl::AddPortName(port_);
    prototype_.SetOwnerKey(korvel::comm::OwnerKeyOf(this));
    prototype_.SetClock(clock);
    ASSERT_TRUE(prototype_.InitInterface(u"RS232", nullptr));
    ASSERT_EQ(prototype_.GetInterfaceManagers().size(), 1u);
    manager_ = prototype_.GetInterfaceManagers().front().get();
    manager_->I_InitInterface(u"RS232", nullptr);
    CErrorInfo error;
    handle_ = manager_->I_OpenInterfacePort(u"RS232", port_, &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(prototype_.CreateGateway(u"RS232"));
    DWORD timeout = 0;
    manager_->I_GetPortSettings(handle_, nullptr, &timeout, nullptr);
    prototype_.SetTimeout(timeout);
    copy_.reset(prototype_.Clone());
    ASSERT_NE(copy_, nullptr);
  }
  ~PtyConnection() {
    copy_.reset();
    if (manager_ != nullptr && handle_ != 0) manager_->I_CloseInterfacePort(handle_, nullptr);
    if (!port_.empty()) CZubRs232Hndl::RemovePortName(port_);
  }
  bool Run(CCommandRoot& command) { return copy_->ExecuteCommand(&command, manager_, handle_, 0); }
  // The port's read time-out, which bounds each read of the exchange.
  void SetPortTimeout(DWORD timeout) {
    DWORD baudRate = 0;
    manager_->I_GetPortSettings(handle_, &baudRate, nullptr, nullptr);
    EXPECT_NE(manager_->I_SetPortSettings(handle_, baudRate, timeout, false, nullptr), 0);
  }
  CGatewayPStoI* Gateway() const { return copy_->GetInterfaceGateway(); }

 private:
  CStdStr<WCHAR> port_;
  Stack prototype_;
  CInterfaceManager* manager_ = nullptr;
  DWORD handle_ = 0;
  std::unique_ptr<CProtocolStackBase> copy_;
};

// A stack on RS232 over a pseudo-terminal with `Peer` on the master side, on the real clock. The peer
// refuses nothing the host sent.
template <class Stack, class Peer>
class OnPtyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.Ok());
    peer.Start(pair.Master());
    ASSERT_NO_FATAL_FAILURE(connection.Open(pair.TerminalPath()));
  }
  void TearDown() override {
    peer.Stop();
    EXPECT_EQ(peer.Refusals(), std::vector<std::string>{}) << "the peer refused what the host sent";
  }
  bool Run(CCommandRoot& command) { return connection.Run(command); }

  korvel::testing::PtyPair pair{true};
  Peer peer;
  PtyConnection<Stack> connection;
};

// A stack on RS232 over a pseudo-terminal with `Peer` (a device that can delay its answers on a clock) on
// the master side. The stack's time-outs, the port's waits and the peer's delay before each answer run
// on one manual clock, which RunAdvancing lets run while both wait (two participants), so delays and
// time-outs meet in the same order every time. A device that never answers is one whose delay is an hour.
template <class Stack, class Peer>
class OnManualClockFixture : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kHour = 3600000;

  void SetUp() override {
    ASSERT_TRUE(pair.Ok());
    peer.Start(pair.Master());
    ASSERT_NO_FATAL_FAILURE(connection.Open(pair.TerminalPath(), &clock));
  }
  void TearDown() override {
    // A device still waiting to answer gets there, then goes.
    peer.SetAnswerDelay(nullptr, 0);
    clock.Advance(kHour * 2);
    peer.Stop();
  }
  bool RunAdvancing(CCommandRoot& command) {
    return korvel::testing::RunAdvancing(
        clock, [&] { return connection.Run(command); }, 2);
  }

  korvel::system::ManualClock clock{1000};
  korvel::testing::PtyPair pair{true};
  Peer peer;
  PtyConnection<Stack> connection;
};

}  // namespace korvel::serial::testing
