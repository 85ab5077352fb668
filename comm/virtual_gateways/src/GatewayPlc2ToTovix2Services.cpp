// The PLC services of the "PLC 2" gateway: program control, the variable information file and the
// variables by name, the network variables and the memory window.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "GatewayParameters.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/GatewayPlc2ToTovix2.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::AtMost;
using gateway_parameters::SizedBuffer;

constexpr WORD kProgram = 0x1F51;
constexpr WORD kMemoryWindow = 0x2F70;
constexpr WORD kVariableWindow = 0x2F71;
constexpr DWORD kProgramWaitMs = 10000;
constexpr DWORD kProgramClearWaitMs = 30000;

// A network variable type: its width in bytes, the object range of the inputs (written) and of the
// outputs (read); the variable's number is the sub-index within the range.
struct NetworkType {
  DWORD width;
  WORD input;
  WORD output;
};

constexpr NetworkType kNetworkTypes[] = {
    {1, 0xA000, 0xA480},  // 8 bits, signed
    {1, 0xA040, 0xA4C0},  // 8 bits, unsigned
    {2, 0xA0C0, 0xA540},  // 16 bits, signed
    {2, 0xA100, 0xA580},  // 16 bits, unsigned
    {4, 0xA1C0, 0xA640},  // 32 bits, signed
    {4, 0xA200, 0xA680},  // 32 bits, unsigned
    {8, 0xA400, 0xA880},  // 64 bits, signed
    {8, 0xA440, 0xA8C0},  // 64 bits, unsigned
};

const NetworkType* TypeOf(WORD code) { return code < std::size(kNetworkTypes) ? &kNetworkTypes[code] : nullptr; }

// Bytes as narrow text.
std::string NarrowText(std::span<const BYTE> bytes) { return {bytes.begin(), bytes.end()}; }

// The text of UTF-8 bytes (up to the first zero byte); false when they are no UTF-8 at all, so that a
// damaged name or folder never stands for a shorter one.
bool Utf8Text(const std::string& bytes, CStdStr<WCHAR>* text) {
  const std::string narrow = bytes.substr(0, bytes.find('\0'));
  text->AssignNarrow(narrow.c_str());
  return std::string(WideToUtf8(*text)) == narrow;
}

}  // namespace

// ---- program control ----

bool CGatewayPlc2ToTovix2::WriteProgramControl(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return WriteValue(command, manager, deviceHandle, transactionHandle, kProgramControl, 0, 2,
                    FromBytes<WORD>(GetBytes(*command, 0)));
}

bool CGatewayPlc2ToTovix2::RunProgramCommand(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle, BYTE code) {
  if (command == nullptr) return false;
  // Clearing the program takes the controller longer than the other commands.
  const DWORD limit = code == kProgramClear ? kProgramClearWaitMs : kProgramWaitMs;
  CErrorInfo error;
  Address address;
  // The controller restarts its program handling after the command: the command is done once it answers.
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address) &&
                      WriteObject8(address, kProgram, 1, code, &error) && WaitForDevice(address, limit, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlc2ToTovix2::ProgramStatus(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  BYTE status = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address) &&
                      ReadObject8(address, kProgram, 1, &status, &error);
  // 1: running; 0 and 2: present, not running; 3 and anything else: no program.
  const bool running = result && status == 1;
  const bool present = result && status <= 2;
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, running ? 1 : 0);
  StoreReturnNumber<DWORD>(*command, 1, present ? 1 : 0);
  return result;
}

// ---- variables by name ----

bool CGatewayPlc2ToTovix2::LoadVariableInfo(CCommandRoot* command, CDeviceCommandSetManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  // The file held so far goes whatever the new load gives: a failed load leaves an empty one.
  m_pVariableInfoFile = std::make_unique<CVariableInfoFile>();
  const DWORD length = FromBytes<WORD>(GetBytes(*command, 0));
  const std::string bytes = NarrowText(AtMost(GetBytes(*command, 1), length));
  CStdStr<WCHAR> folder;
  const bool result = !GetBytes(*command, 0).empty() && !bytes.empty() && Utf8Text(bytes, &folder) && !folder.empty() &&
                      m_pVariableInfoFile->Load(folder);
  CErrorInfo error;
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlc2ToTovix2::AccessVariable(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle, bool write) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const std::string nameBytes = NarrowText(AtMost(GetBytes(*command, 1), FromBytes<DWORD>(GetBytes(*command, 0))));
  const DWORD length = FromBytes<DWORD>(GetBytes(*command, 2));
  std::vector<BYTE> data;
  DWORD moved = 0;
  bool result = false;
  Address address;
  if (!SizedBuffer(length, &data)) {
    // The caller's length sizes the buffer: beyond any object, or not to be had, it is refused first.
    Fail(&error, kErrorBadParameter);
  } else if (Locate(command, manager, deviceHandle, transactionHandle, &address)) {
    CStdStr<WCHAR> name;
    const CVariable* variable = nullptr;
    if (m_pVariableInfoFile == nullptr) {
      error.SetErrorCode(kErrorVariableInfoNotInitialized);
    } else if (!Utf8Text(nameBytes, &name) || (variable = m_pVariableInfoFile->FindVariable(name)) == nullptr) {
      error.SetErrorCode(kErrorVariableNotFound);
    } else if (WriteObject64(address, kVariableWindow, 1, static_cast<std::uint64_t>(variable->m_SelectionAddress),
                             &error)) {
      if (write) {
        CopyFront(GetBytes(*command, 3), data);
        result = WriteObjectData(address, kVariableWindow, 2, data.data(), length, &moved, &error);
      } else {
        result = ReadObjectData(address, kVariableWindow, 2, data.data(), length, &moved, &error);
      }
    }
  }
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, moved);
  if (!write) SetReturnBytes(*command, 1, data);
  return result;
}

// ---- network variables ----

bool CGatewayPlc2ToTovix2::AccessNetworkVariable(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle, bool write) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const NetworkType* type = TypeOf(FromBytes<WORD>(GetBytes(*command, 0)));
  const BYTE subIndex = FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD length = FromBytes<DWORD>(GetBytes(*command, 2));
  std::vector<BYTE> data;
  DWORD moved = 0;
  bool result = false;
  Address address;
  if (!SizedBuffer(length, &data) || subIndex == 0) {
    Fail(&error, kErrorBadParameter);
  } else if (type == nullptr) {
    result = true;  // no such range: nothing to move
  } else if (Locate(command, manager, deviceHandle, transactionHandle, &address)) {
    if (write) {
      CopyFront(GetBytes(*command, 3), data);
      result = WriteObjectData(address, type->input, subIndex, data.data(), length, &moved, &error);
    } else {
      result = ReadObjectData(address, type->output, subIndex, data.data(), length, &moved, &error);
    }
  }
  command->SetStatus(result, &error);
  // A write returns the count written; a read the data (zeros where nothing was read) and the count.
  if (!write) SetReturnBytes(*command, 0, data);
  StoreReturnNumber<DWORD>(*command, write ? 0 : 1, moved);
  return result;
}

bool CGatewayPlc2ToTovix2::NetworkVariableBit(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle, bool set) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const NetworkType* type = TypeOf(FromBytes<WORD>(GetBytes(*command, 0)));
  const BYTE subIndex = FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD bit = FromBytes<BYTE>(GetBytes(*command, 2));
  std::uint64_t value = 0;
  bool result = false;
  Address address;
  if (subIndex == 0) {
    Fail(&error, kErrorBadParameter);
  } else if (type == nullptr) {
    result = true;  // no such range: nothing to touch
  } else if (bit >= 8 * type->width) {
    Fail(&error, kErrorBadParameter);
  } else if (Locate(command, manager, deviceHandle, transactionHandle, &address)) {
    const std::uint64_t mask = std::uint64_t{1} << bit;
    if (set) {
      // The value the bit goes into is read from the output range of the same number (the 8-bit signed
      // type reads its input range), and written to the input range.
      const WORD source = type == &kNetworkTypes[0] ? type->input : type->output;
      const bool on = FromBytes<BYTE>(GetBytes(*command, 3)) != 0;
      result = ReadAny(address, source, subIndex, type->width, &value, &error) &&
               WriteAny(address, type->input, subIndex, type->width, on ? value | mask : value & ~mask, &error);
    } else {
      result = ReadAny(address, type->output, subIndex, type->width, &value, &error);
      value = (value & mask) != 0 ? 1 : 0;
    }
  }
  command->SetStatus(result, &error);
  if (!set) StoreReturnNumber<BYTE>(*command, 0, result ? static_cast<BYTE>(value) : 0);
  return result;
}

// ---- memory window ----

bool CGatewayPlc2ToTovix2::AccessMemory(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle, bool write) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const DWORD memoryAddress = FromBytes<DWORD>(GetBytes(*command, 0));
  const DWORD length = FromBytes<DWORD>(GetBytes(*command, 1));
  std::vector<BYTE> data;
  DWORD moved = 0;
  bool result = false;
  Address address;
  if (!SizedBuffer(length, &data)) {
    Fail(&error, kErrorBadParameter);
  } else if (Locate(command, manager, deviceHandle, transactionHandle, &address)) {
    // Sub-index 1 places the window for writing, 2 for reading; sub-index 3 is the window's data.
    if (WriteObject32(address, kMemoryWindow, write ? 1 : 2, memoryAddress, &error)) {
      if (write) {
        CopyFront(GetBytes(*command, 2), data);
        result = WriteObjectData(address, kMemoryWindow, 3, data.data(), length, &moved, &error);
      } else {
        result = ReadObjectData(address, kMemoryWindow, 3, data.data(), length, &moved, &error);
      }
    }
  }
  command->SetStatus(result, &error);
  if (write) {
    StoreReturnNumber<DWORD>(*command, 0, moved);
  } else {
    SetReturnBytes(*command, 0, data);
    StoreReturnNumber<DWORD>(*command, 1, moved);
  }
  return result;
}
