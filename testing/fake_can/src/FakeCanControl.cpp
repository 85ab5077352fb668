/*
 * Drives a fake CAN provider from a test by loading its library under the Windows name and
 * resolving its FakeCan_ functions into pointers. The methods forward through those pointers and
 * convert between C buffers and vectors, so they need a constructor that got every pointer. All
 * state read or changed here lives in the library, not in this object.
 */
#include "testing/fake_can/FakeCanControl.h"

namespace korvel::testing {

CFakeCanControl::CFakeCanControl(const char* windowsName) {
  if (!m_Library.Load(windowsName)) return;
  m_reset = m_Library.Resolve<FakeCan_Reset_Fn>("FakeCan_Reset");
  m_setOption = m_Library.Resolve<FakeCan_SetOption_Fn>("FakeCan_SetOption");
  m_getOption = m_Library.Resolve<FakeCan_GetOption_Fn>("FakeCan_GetOption");
  m_failCall = m_Library.Resolve<FakeCan_FailCall_Fn>("FakeCan_FailCall");
  m_callCount = m_Library.Resolve<FakeCan_CallCount_Fn>("FakeCan_CallCount");
  m_sentCount = m_Library.Resolve<FakeCan_SentCount_Fn>("FakeCan_SentCount");
  m_getSent = m_Library.Resolve<FakeCan_GetSent_Fn>("FakeCan_GetSent");
  m_inject = m_Library.Resolve<FakeCan_Inject_Fn>("FakeCan_Inject");
  m_addAnswer = m_Library.Resolve<FakeCan_AddAnswer_Fn>("FakeCan_AddAnswer");
  m_setObject = m_Library.Resolve<FakeCan_SetObject_Fn>("FakeCan_SetObject");
  m_getObject = m_Library.Resolve<FakeCan_GetObject_Fn>("FakeCan_GetObject");
  m_nmtState = m_Library.Resolve<FakeCan_NmtState_Fn>("FakeCan_NmtState");
  m_channelBitRate = m_Library.Resolve<FakeCan_ChannelBitRate_Fn>("FakeCan_ChannelBitRate");
  m_valid = m_reset && m_setOption && m_getOption && m_failCall && m_callCount && m_sentCount && m_getSent &&
            m_inject && m_addAnswer && m_setObject && m_getObject && m_nmtState && m_channelBitRate;
  // Resetting on construction keeps options, frames and a fault countdown left by an earlier user
  // of the same loaded library out of this one.
  if (m_valid) m_reset();
}

std::vector<CanFrame> CFakeCanControl::Sent() {
  std::vector<CanFrame> frames(static_cast<std::size_t>(m_sentCount()));
  for (std::size_t i = 0; i < frames.size(); ++i) m_getSent(static_cast<int>(i), &frames[i]);
  return frames;
}

void CFakeCanControl::SetObject(std::uint16_t index, std::uint8_t subIndex, const std::vector<std::uint8_t>& value) {
  m_setObject(index, subIndex, value.data(), static_cast<std::uint32_t>(value.size()));
}

// Asks twice: a null buffer of size 0 yields the length, then the resized vector takes the bytes.
// On a failed first call `value` stays untouched.
bool CFakeCanControl::GetObject(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t>& value) {
  std::uint32_t length = 0;
  if (!m_getObject(index, subIndex, nullptr, 0, &length)) return false;
  value.resize(length);
  return m_getObject(index, subIndex, value.data(), length, &length) != 0;
}

}  // namespace korvel::testing
