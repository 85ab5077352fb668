#include "comm/family_gateways/GatewayVCStoBrontal.h"

#include "EtherCatServices.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"

using namespace korvel::comm;

namespace {

using Services = EtherCatServices<CGatewayVCStoBrontal>;

constexpr WORD kStoreObject = 0x2110;
constexpr WORD kRestoreObject = 0x2111;
constexpr DWORD kSaveSignature = 0x65766173;  // "save"
constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"
constexpr BYTE kStoreDone = 0x01;
constexpr BYTE kStoreFailed = 0x02;
constexpr BYTE kStoreBusy = 0x04;
constexpr WORD kDiagnosisHistory = 0x10F3;
constexpr BYTE kNewestAcknowledged = 3;

// Brontal reads name their access; a complete size of 0 ends a segmented read after its first step; the
// controller fills its segments without being told how much is still wanted.
constexpr ethercat::ReadMode kRead{
    .hasCompleteAccess = true, .completeAccess = false, .zeroSizeEnds = true, .keepWhatFits = true};
constexpr ethercat::ReadMode kReadComplete{
    .hasCompleteAccess = true, .completeAccess = true, .zeroSizeEnds = true, .keepWhatFits = true};

std::unique_ptr<CCommandRoot> NewCommand(std::uint32_t number) {
  return ethercat::NewCommand<CCommand_DCS_Brontal>(DeviceFamily::Brontal, number);
}

// "AxisId" is kept as one byte or as two: whichever width the value has is taken and widened.
template <class Source>
bool ReadAxis(Source&& read, WORD* axis) {
  WORD wide = 0;
  if (read(&wide, 2)) {
    *axis = wide;
    return true;
  }
  BYTE narrow = 0;
  if (read(&narrow, 1)) {
    *axis = narrow;
    return true;
  }
  return false;
}

}  // namespace

template <>
struct korvel::comm::ethercat::FamilyReadMode<CGatewayVCStoBrontal> {
  static constexpr ReadMode value = kRead;
};

template class CEtherCatFamilyBase<CGatewayVCStoBrontal>;

CGatewayVCStoBrontal::CGatewayVCStoBrontal() { CreateCommands(NewCommand); }

// ---- transfers ----

bool CGatewayVCStoBrontal::ReadObject(bool completeAccess, DWORD count, const Address& address, WORD index,
                                      BYTE subIndex, BYTE* buffer, DWORD* bytesRead, CErrorInfo* error) {
  return Services::ReadObject(*this, completeAccess ? kReadComplete : kRead, count, address, index, subIndex, buffer,
                              bytesRead, error);
}

bool CGatewayVCStoBrontal::WriteObject(const BYTE* data, const Address& address, WORD index, BYTE subIndex, DWORD count,
                                       DWORD* bytesWritten, CErrorInfo* error) {
  return Services::WriteObject(*this, data, address, index, subIndex, count, bytesWritten, error);
}

// ---- typed operations ----

bool CGatewayVCStoBrontal::ReadObject8(const Address& address, WORD index, BYTE* value, CErrorInfo* error) {
  return ReadObject8(address, index, 0, value, error);
}

bool CGatewayVCStoBrontal::ReadObject16(const Address& address, WORD index, WORD* value, CErrorInfo* error) {
  return ReadObject16(address, index, 0, value, error);
}

bool CGatewayVCStoBrontal::ReadObject32(const Address& address, WORD index, DWORD* value, CErrorInfo* error) {
  return ReadObject32(address, index, 0, value, error);
}

bool CGatewayVCStoBrontal::ReadObject10F3(const Address& address, BYTE subIndex, BYTE* value, CErrorInfo* error) {
  return Services::ReadNumber(*this, kRead, address, kDiagnosisHistory, subIndex, value, error);
}

bool CGatewayVCStoBrontal::ReadObject2100(const Address& address, std::uint64_t* value, CErrorInfo* error) {
  return Services::ReadNumber(*this, kRead, address, 0x2100, 0, value, error);
}

bool CGatewayVCStoBrontal::ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return Services::Read1008Text(*this, kRead, address, text, error);
}

bool CGatewayVCStoBrontal::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                          DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) return Fail(error, kErrorInternal);
  return ReadObject(false, count, address, index, subIndex, buffer, bytesRead, error);
}

bool CGatewayVCStoBrontal::ReadObjectCompleteAccess(const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                                    DWORD count, DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) return Fail(error, kErrorInternal);
  return ReadObject(true, count, address, index, subIndex, buffer, bytesRead, error);
}

bool CGatewayVCStoBrontal::WriteObject8(const Address& address, WORD index, BYTE value, CErrorInfo* error) {
  return WriteObject8(address, index, 0, value, error);
}

bool CGatewayVCStoBrontal::AcknowledgeDiagnosisMessages(const Address& address, BYTE subIndex, CErrorInfo* error) {
  return Services::WriteNumber(*this, address, kDiagnosisHistory, kNewestAcknowledged, subIndex, error);
}

bool CGatewayVCStoBrontal::WriteObject2EF0Sub6(const Address& address, std::uint64_t value, CErrorInfo* error) {
  return Services::WriteNumber(*this, address, 0x2EF0, 6, value, error);
}

// ---- axes ----

bool CGatewayVCStoBrontal::GetAxisId(const CCommandRoot* command, WORD* axis, CErrorInfo* error) {
  if (axis == nullptr) return Fail(error, kErrorInternal);
  *axis = 0;
  WORD value = 0;
  const bool found =
      (command != nullptr && ReadAxis(
                                 [command](void* buffer, std::uint32_t length) {
                                   return command->GetLayerParameterData(4, u"AxisId", buffer, length, nullptr);
                                 },
                                 &value)) ||
      ReadAxis(
          [this](void* buffer, std::uint32_t length) { return GetParameterData(u"AxisId", buffer, length, nullptr); },
          &value);
  // Axis 0 addresses no axis, and an axis past the highest would reach the objects of another one.
  if (!found || value == 0 || value > kMaxAxis) return Fail(error, kErrorBadParameter);
  *axis = value;
  return true;
}

WORD CGatewayVCStoBrontal::GetAxisObjectIndex(WORD index, WORD axis) {
  if (axis == 0) return index;
  const unsigned step = axis - 1u;
  if (index >= 0x6000 && index <= 0x67FF) return static_cast<WORD>(index + step * 0x800);
  if (index >= 0x3000 && index <= 0x32FF) return static_cast<WORD>(index + step * 0x300);
  return index;
}

// ---- CiA 402 ----

bool CGatewayVCStoBrontal::ReadDeviceState(const Address& address, WORD axis, WORD* state, CErrorInfo* error) {
  return Services::ReadDeviceState(*this, kRead, address, GetAxisObjectIndex(ethercat::kStatusword, axis), state,
                                   error);
}

bool CGatewayVCStoBrontal::WaitForDeviceState(const Address& address, WORD axis, WORD wanted, CErrorInfo* error) {
  return Services::WaitForDeviceState(*this, kRead, address, GetAxisObjectIndex(ethercat::kStatusword, axis), wanted,
                                      error);
}

bool CGatewayVCStoBrontal::SetDisableState(const Address& address, WORD axis, CErrorInfo* error) {
  return Services::SetDisableState(*this, kRead, address, GetAxisObjectIndex(ethercat::kStatusword, axis),
                                   GetAxisObjectIndex(ethercat::kControlword, axis), error);
}

// ---- reset ----

bool CGatewayVCStoBrontal::WaitForReboot(const Address& address, DWORD timeoutMs, CErrorInfo* error) {
  return Services::WaitForReboot(*this, kRead, address, error, timeoutMs);
}

// ---- store and restore ----

bool CGatewayVCStoBrontal::SignatureAndPoll(const Address& address, WORD index, BYTE subIndex, DWORD signature,
                                            std::uint32_t failure, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  const DWORD start = Clock().Tick();
  if (!WriteObject32(address, index, subIndex, signature, error)) return false;
  for (;;) {
    DWORD status = 0;
    if (!ReadObject32(address, index, subIndex, &status, error)) return false;
    const BYTE low = static_cast<BYTE>(status);
    if ((low & kStoreFailed) != 0) return Fail(error, failure);
    if ((low & kStoreBusy) == 0) return (low & kStoreDone) != 0 ? true : Fail(error, failure);
    if (Clock().Tick() - start > kStoreTimeoutMs) return Fail(error, kErrorCommandTimeout);
    Clock().Sleep(kStorePollMs);
  }
}

bool CGatewayVCStoBrontal::StoreParameters(const Address& address, BYTE subIndex, CErrorInfo* error) {
  return SignatureAndPoll(address, kStoreObject, subIndex, kSaveSignature, kErrorParameterStore, error);
}

bool CGatewayVCStoBrontal::RestoreParameters(const Address& address, BYTE subIndex, CErrorInfo* error) {
  return SignatureAndPoll(address, kRestoreObject, subIndex, kLoadSignature, kErrorParameterRestore, error);
}
