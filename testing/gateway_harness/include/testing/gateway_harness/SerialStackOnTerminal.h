#pragma once
// The fixture of a device gateway over a real serial protocol stack: the protocol stack manager opens the
// stack on a pseudo-terminal named as an RS232 port, whose far side `Peer` (a scripted device of the
// serial tests) serves. SetUp calls OpenStack (under ASSERT_NO_FATAL_FAILURE), TearDown CloseStack.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

namespace korvel::testing {

template <class Peer, class Base = ::testing::Test>
class SerialStackOnTerminal : public Base {
 protected:
  // `owner`: the key of the protocol stack manager.
  explicit SerialStackOnTerminal(std::uint32_t owner) : manager{owner} {}

  // Starts the peer on the terminal, names the terminal as a port and opens `stack` on it into `handle`.
  void OpenStack(const char16_t* stack) {
    ASSERT_TRUE(pair.Ok());
    peer.Start(pair.Master());
    path = Wide(pair.TerminalPath());
    CZubRs232Hndl::AddPortName(path);
    ASSERT_TRUE(manager.InitProtocolStack(stack, nullptr));
    CErrorInfo error;
    handle = manager.PS_OpenProtocolStack(stack, u"RS232", path, &error);
    ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
  }
  // Closes the stack and stops the peer, expecting it to have refused nothing (`refused` says what it
  // would have refused), and forgets the port.
  void CloseStack(const char* refused) {
    manager.PS_CloseProtocolStack(handle, nullptr);
    peer.Stop();
    EXPECT_EQ(peer.Refusals(), std::vector<std::string>{}) << refused;
    CZubRs232Hndl::RemovePortName(path);
  }

  PtyPair pair{true};
  Peer peer;
  CStdStr<WCHAR> path;
  CProtocolStackManager manager;
  DWORD handle = 0;
};

}  // namespace korvel::testing
