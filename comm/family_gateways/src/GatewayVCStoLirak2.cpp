#include "comm/family_gateways/GatewayVCStoLirak2.h"

#include "DeviceSteps.h"
#include "comm/framework/core/ErrorCodes.h"

using namespace korvel::comm;
using namespace korvel::comm::device_steps;

namespace {

constexpr WORD kRs232Timeout = 0x2005;
constexpr WORD kUsbTimeout = 0x2006;
constexpr WORD kNmtResetNode = 0x81;
constexpr WORD kNmtPreOperational = 0x80;

std::unique_ptr<CCommandRoot> MakeLirak2Command(std::uint32_t number) {
  return NewCommand<CCommand_DCS_Lirak2>(DeviceFamily::Lirak2, number);
}

}  // namespace

CGatewayVCStoLirak2::CGatewayVCStoLirak2() : CGatewayVCStoLirakFamily(&MakeLirak2Command, kStateTimeoutMs) {}

bool CGatewayVCStoLirak2::StoreParameters(const Address& address, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  StackSettings raised(address, kStoreTimeoutMs);
  return WriteObject32(address, kStore, 1, kSaveSignature, error);
}

bool CGatewayVCStoLirak2::Restore(const Address& address, BYTE subIndex, bool putTimeoutBack, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  WORD oldTimeout = 0;
  const bool haveOld = ReadInterfaceTimeout(address, &oldTimeout);
  bool result = false;
  {
    StackSettings raised(address, kStoreTimeoutMs);
    WriteInterfaceTimeout(address, static_cast<WORD>(kStoreTimeoutMs));
    result = WriteObject32(address, kRestore, subIndex, kLoadSignature, error);
  }
  if (putTimeoutBack && haveOld) WriteInterfaceTimeout(address, oldTimeout);
  return result;
}

bool CGatewayVCStoLirak2::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 1, true, error);
}

bool CGatewayVCStoLirak2::RestoreFactoryParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 4, false, error);
}

bool CGatewayVCStoLirak2::ResetDevice(const Address& address, bool wait, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  bool result = false;
  {
    // The device resets before it answers: the answer is not awaited for long.
    StackSettings lowered(address, kResetTimeoutMs);
    result = DCS_SendNMTService(address, address.nodeId, kNmtResetNode, error);
    Clock().Sleep(100);
  }
  if (result && wait) {
    // Asked to wait, the caller learns whether the device came back.
    Address ready = address;
    ready.transactionHandle = 0;
    result = WaitForDeviceReady(ready, error);
  }
  return result;
}

bool CGatewayVCStoLirak2::WaitForDeviceReady(const Address& address, CErrorInfo* error) {
  return RetryUntilReady(kReadyTimeoutMs, error, [&] {
    if (m_pReadObject != nullptr) {
      BYTE value = 0;
      if (DCS_ReadObject(address, kErrorRegister, 0, 1, &value, nullptr, error)) return true;
    }
    for (int i = 0; i < 10; ++i) DCS_SendNMTService(address, address.nodeId, kNmtPreOperational, nullptr);
    return false;
  });
}

bool CGatewayVCStoLirak2::ReadInterfaceTimeout(const Address& address, WORD* value) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  if (!Is(stack, u"KORVEL_RS232") && !Is(stack, u"KORVEL SERIAL V2")) return false;
  WORD index = 0;
  if (Is(interfaceName, u"RS232")) {
    index = kRs232Timeout;
  } else if (Is(interfaceName, u"USB")) {
    index = kUsbTimeout;
  } else {
    return false;
  }
  std::array<BYTE, 2> bytes{};
  DWORD read = 0;
  if (!DCS_ReadObject(address, index, 0, 2, bytes.data(), &read, nullptr)) return false;
  if (value != nullptr) *value = FromLittleEndian<WORD>(bytes.data());
  return true;
}

bool CGatewayVCStoLirak2::WriteInterfaceTimeout(const Address& address, WORD value) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  if (!Is(stack, u"KORVEL_RS232") && !Is(stack, u"KORVEL SERIAL V2")) return false;
  std::array<BYTE, 2> bytes{};
  ToLittleEndian(value, bytes.data());
  if (Is(interfaceName, u"RS232")) return DCS_WriteObject(address, kRs232Timeout, 0, bytes.data(), 2, nullptr);
  if (Is(interfaceName, u"USB")) return WriteObject16(address, kUsbTimeout, 0, value, nullptr);
  return false;
}
