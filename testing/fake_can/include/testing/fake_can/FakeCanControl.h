#pragma once
// The control interface that every fake CAN provider exports next to its vendor functions, and the
// test-side object that reaches it. A test loads the provider by its Windows name through the real
// driver loader; the loader finds the same file that the handle under test loaded, so both share the
// provider's one bus and node.
//
// The bus of a provider: frames that the handle sends reach the CANopen node only while the channel runs
// at the node's bit rate ("nodeBitRate", 0: any rate); the node's answers wait in the receive queue.
// Options (name -> number) shape the fake hardware per provider; see each provider's source. On every
// provider, "nodeSilent" (not 0) keeps the node from hearing the bus, so only scripted answers come, and
// "refuseDownloads" (an SDO abort code) answers every initiate download with that abort.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drivers/driver_library.h"
#include "testing/fake_can/CanOpenNode.h"
#include "testing/fake_can/FakeCanControlApi.h"

namespace korvel::testing {

class CFakeCanControl {
 public:
  // Loads the provider of `windowsName` ("NiCan.dll", ...) and resolves the control functions; IsValid
  // tells whether it worked. Resets the provider.
  explicit CFakeCanControl(const char* windowsName);
  bool IsValid() const { return m_valid; }
  const std::string& GetErrorText() const { return m_Library.GetErrorText(); }

  void Reset() { m_reset(); }
  void SetOption(const char* name, long value) { m_setOption(name, value); }
  long Option(const char* name, long fallback = 0) { return m_getOption(name, fallback); }
  void FailCall(int n) { m_failCall(n); }
  int CallCount() { return m_callCount(); }
  std::vector<CanFrame> Sent();
  void Inject(const CanFrame& frame) { m_inject(&frame); }
  // `frame` arrives right after the next frame the handle sends, ahead of the node's answers.
  void AddAnswer(const CanFrame& frame) { m_addAnswer(&frame); }
  void SetObject(std::uint16_t index, std::uint8_t subIndex, const std::vector<std::uint8_t>& value);
  bool GetObject(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t>& value);
  std::uint8_t NmtState() { return m_nmtState(); }
  std::uint32_t ChannelBitRate() { return m_channelBitRate(); }

 private:
  korvel::drivers::CDriverLibrary m_Library;
  bool m_valid = false;
  FakeCan_Reset_Fn* m_reset = nullptr;
  FakeCan_SetOption_Fn* m_setOption = nullptr;
  FakeCan_GetOption_Fn* m_getOption = nullptr;
  FakeCan_FailCall_Fn* m_failCall = nullptr;
  FakeCan_CallCount_Fn* m_callCount = nullptr;
  FakeCan_SentCount_Fn* m_sentCount = nullptr;
  FakeCan_GetSent_Fn* m_getSent = nullptr;
  FakeCan_Inject_Fn* m_inject = nullptr;
  FakeCan_AddAnswer_Fn* m_addAnswer = nullptr;
  FakeCan_SetObject_Fn* m_setObject = nullptr;
  FakeCan_GetObject_Fn* m_getObject = nullptr;
  FakeCan_NmtState_Fn* m_nmtState = nullptr;
  FakeCan_ChannelBitRate_Fn* m_channelBitRate = nullptr;
};

}  // namespace korvel::testing
