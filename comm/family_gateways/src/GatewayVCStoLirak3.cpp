#include "comm/family_gateways/GatewayVCStoLirak3.h"

#include "EtherCatServices.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"

using namespace korvel::comm;
using korvel::comm::ethercat::TimeoutScope;

namespace {

using Services = EtherCatServices<CGatewayVCStoLirak3>;

constexpr WORD kStoreObject = 0x2F10;
constexpr WORD kRestoreObject = 0x2F11;
constexpr WORD kUsbTimingObject = 0x2006;
constexpr WORD kUsbTimingDuringRestore = 5000;
constexpr DWORD kSaveSignature = 0x65766173;  // "save"
constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"

// The Lirak3 read commands carry no complete access; a complete size of 0 means "not told".
constexpr ethercat::ReadMode kRead{};

std::unique_ptr<CCommandRoot> NewCommand(std::uint32_t number) {
  return ethercat::NewCommand<CCommand_DCS_Lirak3>(DeviceFamily::Lirak3, number);
}

}  // namespace

template <>
struct korvel::comm::ethercat::FamilyReadMode<CGatewayVCStoLirak3> {
  static constexpr ReadMode value = kRead;
};

template class CEtherCatFamilyBase<CGatewayVCStoLirak3>;

CGatewayVCStoLirak3::CGatewayVCStoLirak3() { CreateCommands(NewCommand); }

// ---- transfers ----

bool CGatewayVCStoLirak3::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                     DWORD* bytesRead, CErrorInfo* error) {
  return Services::ReadObject(*this, kRead, count, address, index, subIndex, buffer, bytesRead, error);
}

bool CGatewayVCStoLirak3::WriteObject(const BYTE* data, const Address& address, WORD index, BYTE subIndex, DWORD count,
                                      DWORD* bytesWritten, CErrorInfo* error) {
  return Services::WriteObject(*this, data, address, index, subIndex, count, bytesWritten, error);
}

// ---- typed operations ----

bool CGatewayVCStoLirak3::ReadObject2004(const Address& address, std::uint64_t* value, CErrorInfo* error) {
  return Services::ReadNumber(*this, kRead, address, 0x2004, 0, value, error);
}

bool CGatewayVCStoLirak3::ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return Services::Read1008Text(*this, kRead, address, text, error);
}

bool CGatewayVCStoLirak3::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                         DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) return Fail(error, kErrorInternal);
  return ReadObject(count, address, index, subIndex, buffer, bytesRead, error);
}

bool CGatewayVCStoLirak3::WriteObject20C1(const Address& address, std::uint64_t value, CErrorInfo* error) {
  return Services::WriteNumber(*this, address, 0x20C1, 0, value, error);
}

// ---- CiA 402 ----

bool CGatewayVCStoLirak3::ReadDeviceState(const Address& address, WORD* state, CErrorInfo* error) {
  return Services::ReadDeviceState(*this, kRead, address, ethercat::kStatusword, state, error);
}

bool CGatewayVCStoLirak3::WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error) {
  return Services::WaitForDeviceState(*this, kRead, address, ethercat::kStatusword, wanted, error);
}

bool CGatewayVCStoLirak3::SetDisableState(const Address& address, CErrorInfo* error) {
  return Services::SetDisableState(*this, kRead, address, ethercat::kStatusword, ethercat::kControlword, error);
}

// ---- store and restore ----

bool CGatewayVCStoLirak3::StoreParameters(const Address& address, CErrorInfo* error) {
  if (address.manager == nullptr) return Fail(error, kErrorInternal);
  TimeoutScope timeout(address.manager, address.deviceHandle, kStoreTimeoutMs);
  return WriteObject32(address, kStoreObject, 1, kSaveSignature, error);
}

bool CGatewayVCStoLirak3::Restore(const Address& address, BYTE subIndex, bool putBack0x2006, CErrorInfo* error) {
  if (address.manager == nullptr) return Fail(error, kErrorInternal);
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  // Over serial V2 on USB the controller's USB timing is held long while it restores.
  const bool usb = address.manager->DCS_GetProtocolStackName(address.deviceHandle, &stack, nullptr) &&
                   address.manager->DCS_GetInterfaceName(address.deviceHandle, &interfaceName, nullptr) &&
                   stack == CStdStr<WCHAR>(u"KORVEL SERIAL V2") && interfaceName == CStdStr<WCHAR>(u"USB");
  WORD saved = 0;
  bool haveSaved = false;
  if (usb) {
    haveSaved = ReadObject16(address, kUsbTimingObject, 0, &saved, nullptr);
    WriteObject16(address, kUsbTimingObject, 0, kUsbTimingDuringRestore, nullptr);
  }
  TimeoutScope timeout(address.manager, address.deviceHandle, kStoreTimeoutMs);
  const bool result = WriteObject32(address, kRestoreObject, subIndex, kLoadSignature, error);
  timeout.PutBack();
  if (usb && putBack0x2006 && haveSaved) WriteObject16(address, kUsbTimingObject, 0, saved, nullptr);
  return result;
}

bool CGatewayVCStoLirak3::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 1, true, error);
}

bool CGatewayVCStoLirak3::RestoreFactoryDefaultParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 4, false, error);
}
