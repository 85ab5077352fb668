// The inputs and outputs of a DRIVE 2: function numbers and the function bits of the mask words, the
// analog values, the position compare output and the position marker input.
#include <array>

#include "NodeCommandSteps.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

using namespace korvel::comm;
using korvel::comm::node_command::OnNode;

namespace {

constexpr WORD kDigitalInputFunction = 0x2070;
constexpr WORD kDigitalInputs = 0x2071;
constexpr WORD kDigitalOutputs = 0x2078;
constexpr WORD kDigitalOutputFunction = 0x2079;
constexpr WORD kAnalogInputFunction = 0x207B;
constexpr WORD kAnalogInputValue = 0x207C;
constexpr WORD kAnalogInputExecution = 0x207D;
constexpr WORD kAnalogOutput = 0x207E;
constexpr WORD kPositionCompare = 0x207A;
constexpr WORD kPositionMarker = 0x2074;

constexpr WORD kPositionCompareFunction = 1;
constexpr WORD kPositionMarkerFunction = 3;

}  // namespace

bool CGatewayDrive2ToLirak2::WriteFunctionBit(const Address& address, WORD index, BYTE subIndex, DWORD bit, bool set,
                                              CErrorInfo* error) {
  WORD word = 0;
  if (!ReadObject16(address, index, subIndex, &word, error)) return false;
  // A function number beyond the word names no bit of it: the word goes back as it was.
  if (bit < 16) {
    const auto mask = static_cast<WORD>(1u << bit);
    word = set ? static_cast<WORD>(word | mask) : static_cast<WORD>(word & ~mask);
  }
  return WriteObject16(address, index, subIndex, word, error);
}

bool CGatewayDrive2ToLirak2::ConfigureFunction(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle, WORD functionObject,
                                               WORD functionBits, BYTE firstSub, std::uint32_t flags) {
  if (command == nullptr) return false;
  const auto channel = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0)));
  const WORD function = FromBytes<WORD>(GetBytes(*command, 1));
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle, [&](const Address& address, CErrorInfo* error) {
        bool result = WriteObject16(address, functionObject, channel, function, error);
        for (std::uint32_t i = 0; i < flags && result; ++i) {
          const bool set = FromBytes<DWORD>(GetBytes(*command, 2 + i)) != 0;
          result = WriteFunctionBit(address, functionBits, static_cast<BYTE>(firstSub + i), function, set, error);
        }
        return result;
      });
}

// The digital inputs' mask words at sub-indices 2 to 4, the outputs' at 1 to 3, the analog inputs' one.
bool CGatewayDrive2ToLirak2::DigitalInputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                       DWORD deviceHandle, std::int32_t transactionHandle) {
  return ConfigureFunction(command, manager, deviceHandle, transactionHandle, kDigitalInputFunction, kDigitalInputs, 2,
                           3);
}

bool CGatewayDrive2ToLirak2::DigitalOutputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                        DWORD deviceHandle, std::int32_t transactionHandle) {
  return ConfigureFunction(command, manager, deviceHandle, transactionHandle, kDigitalOutputFunction, kDigitalOutputs,
                           1, 3);
}

bool CGatewayDrive2ToLirak2::AnalogInputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                      DWORD deviceHandle, std::int32_t transactionHandle) {
  return ConfigureFunction(command, manager, deviceHandle, transactionHandle, kAnalogInputFunction,
                           kAnalogInputExecution, 0, 1);
}

bool CGatewayDrive2ToLirak2::GetAnalogInput(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const auto input = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0)));
  WORD value = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) {
        return ReadObject16(address, kAnalogInputValue, input, &value, error);
      },
      [&](bool result) { StoreReturnNumber<WORD>(*command, 0, result ? value : 0); });
}

bool CGatewayDrive2ToLirak2::SetAnalogOutput(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  // The controller has one analog output: the number (parameter 0) selects nothing.
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject16(address, kAnalogOutput, 0, FromBytes<WORD>(GetBytes(*command, 1)), error);
                });
}

bool CGatewayDrive2ToLirak2::SetPositionCompareParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                         DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // The enable bit 0 stays clear: the compare is switched on by its own command.
  const auto configuration = static_cast<WORD>(((FromBytes<BYTE>(GetBytes(*command, 2)) & 3u) << 5) |
                                               ((FromBytes<BYTE>(GetBytes(*command, 1)) & 3u) << 3) |
                                               ((FromBytes<BYTE>(GetBytes(*command, 0)) & 3u) << 1));
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject16(address, kPositionCompare, 1, configuration, error) &&
                         WriteObject16(address, kPositionCompare, 3, FromBytes<WORD>(GetBytes(*command, 3)), error) &&
                         WriteObject16(address, kPositionCompare, 4, FromBytes<WORD>(GetBytes(*command, 4)), error) &&
                         WriteObject16(address, kPositionCompare, 5, FromBytes<WORD>(GetBytes(*command, 5)), error);
                });
}

bool CGatewayDrive2ToLirak2::GetPositionCompareParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                         DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::array<WORD, 4> words{};  // configuration, interval width, repetitions, pulse width
  constexpr BYTE kSubIndices[] = {1, 3, 4, 5};
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (std::size_t i = 0; i < words.size() && result; ++i) {
    WORD value = 0;
    result = ReadObject16(address, kPositionCompare, kSubIndices[i], &value, &error);
    if (result) words[i] = value;
  }
  command->SetStatus(result, &error);
  StoreReturnNumber<BYTE>(*command, 0, static_cast<BYTE>((words[0] >> 1) & 3));
  StoreReturnNumber<BYTE>(*command, 1, static_cast<BYTE>((words[0] >> 3) & 3));
  StoreReturnNumber<BYTE>(*command, 2, static_cast<BYTE>((words[0] >> 5) & 3));
  for (std::uint32_t i = 1; i < words.size(); ++i) StoreReturnNumber<WORD>(*command, i + 2, words[i]);
  return result;
}

bool CGatewayDrive2ToLirak2::ActivatePositionCompare(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                     DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const auto output = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0)));
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject16(address, kDigitalOutputFunction, output, kPositionCompareFunction, error) &&
                         WriteFunctionBit(address, kDigitalOutputs, 3, kPositionCompareFunction,
                                          FromBytes<DWORD>(GetBytes(*command, 1)) != 0, error) &&
                         WriteFunctionBit(address, kDigitalOutputs, 2, kPositionCompareFunction, true, error);
                });
}

bool CGatewayDrive2ToLirak2::SwitchPositionCompare(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                   DWORD deviceHandle, std::int32_t transactionHandle, bool on) {
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteFunctionBit(address, kPositionCompare, 1, 0, on, error);
                });
}

bool CGatewayDrive2ToLirak2::SetPositionMarkerParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                        DWORD deviceHandle, std::int32_t transactionHandle) {
  // The marker is one function of the controller: the number (parameter 0) selects nothing.
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject8(address, kPositionMarker, 2, FromBytes<BYTE>(GetBytes(*command, 1)), error) &&
                         WriteObject8(address, kPositionMarker, 3, FromBytes<BYTE>(GetBytes(*command, 2)), error);
                });
}

bool CGatewayDrive2ToLirak2::ActivatePositionMarker(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const auto input = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0)));
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject16(address, kDigitalInputFunction, input, kPositionMarkerFunction, error) &&
                         WriteFunctionBit(address, kDigitalInputs, 2, kPositionMarkerFunction, true, error) &&
                         WriteFunctionBit(address, kDigitalInputs, 3, kPositionMarkerFunction,
                                          FromBytes<DWORD>(GetBytes(*command, 1)) != 0, error) &&
                         WriteFunctionBit(address, kDigitalInputs, 4, kPositionMarkerFunction, true, error);
                });
}

bool CGatewayDrive2ToLirak2::ReadPositionMarkerCapturedPosition(CCommandRoot* command,
                                                                CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                                                std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  // 0 is the latest capture (sub-index 1); the history follows from sub-index 5.
  const WORD counterIndex = FromBytes<WORD>(GetBytes(*command, 0));
  const DWORD subIndex = counterIndex == 0 ? 1u : counterIndex + 4u;
  DWORD position = 0;
  bool result = subIndex <= 0xFF;
  if (!result) Fail(&error, kErrorBadParameter);
  result = result && Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
           ReadObject32(address, kPositionMarker, static_cast<BYTE>(subIndex), &position, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? position : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::ResetPositionMarkerCounter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                        DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return WriteObject16(address, kPositionMarker, 4, 0, error); });
}

bool CGatewayDrive2ToLirak2::DeactivateFunction(const Address& address, WORD index, BYTE subIndex, CErrorInfo* error) {
  // Controllers differ in the highest "no function" number they take: try 15 and go down until one is
  // taken. The last refusal is the command's error when none is.
  for (int value = 15; value >= 0; --value) {
    if (WriteObject16(address, index, subIndex, static_cast<WORD>(value), error)) return true;
  }
  return false;
}

bool CGatewayDrive2ToLirak2::DeactivatePositionCompare(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                       DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const auto output = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0)));
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return DeactivateFunction(address, kDigitalOutputFunction, output, error) &&
                         WriteFunctionBit(address, kDigitalOutputs, 2, kPositionCompareFunction, false, error);
                });
}

bool CGatewayDrive2ToLirak2::DeactivatePositionMarker(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                      DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const auto input = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0)));
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return DeactivateFunction(address, kDigitalInputFunction, input, error) &&
                         WriteFunctionBit(address, kDigitalInputs, 2, kPositionMarkerFunction, false, error);
                });
}
