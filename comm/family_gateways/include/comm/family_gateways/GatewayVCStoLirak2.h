#pragma once
// The Lirak2 family base: the shared Lirak toolkit with the CiA 402 wait of 5000 ms, store and restore
// through 0x1010/0x1011 with the protocol time-out and the device's interface time-out raised around the
// write, the NMT reset and the wait for a device that restarts, and the interface time-out itself.
#include <cstdint>

#include "comm/family_gateways/GatewayVCStoLirakFamily.h"

class CGatewayVCStoLirak2 : public CGatewayVCStoLirakFamily {
 public:
  static constexpr DWORD kStateTimeoutMs = 5000;
  static constexpr DWORD kReadyTimeoutMs = 8000;
  static constexpr DWORD kStoreTimeoutMs = 5000;
  static constexpr DWORD kResetTimeoutMs = 100;

  CGatewayVCStoLirak2();

  // Store ("save" to 0x1010/1) and restore ("load" to 0x1011/1 or /4) with the protocol time-out raised
  // to 5000 ms for the write. The restores raise the device's interface time-out to 5000 as well; the
  // default restore puts the old value back, the factory restore leaves 5000.
  bool StoreParameters(const Address& address, CErrorInfo* error);
  bool RestoreDefaultParameters(const Address& address, CErrorInfo* error);
  bool RestoreFactoryParameters(const Address& address, CErrorInfo* error);

  // NMT reset node with a 100 ms protocol time-out; with `wait`, the result is that of the wait for the
  // device to answer again.
  bool ResetDevice(const Address& address, bool wait, CErrorInfo* error);
  // Reads 0x1001 until the device answers, sending "enter pre-operational" between tries; at most 8000 ms.
  bool WaitForDeviceReady(const Address& address, CErrorInfo* error);

  // The device's interface time-out (0x2005 on "RS232", 0x2006 on "USB") under the serial stacks only.
  bool ReadInterfaceTimeout(const Address& address, WORD* value);
  bool WriteInterfaceTimeout(const Address& address, WORD value);

 private:
  bool Restore(const Address& address, BYTE subIndex, bool putTimeoutBack, CErrorInfo* error);
};
