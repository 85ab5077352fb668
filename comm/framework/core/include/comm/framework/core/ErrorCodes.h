#pragma once
// Every error code of the system in one place: the named codes that the layers write, and one table that
// gives each code its symbolic name and its text (a string resource of the library's module, a fixed
// text, or none). Layers include this header instead of defining codes of their own, so a code has one
// value everywhere and the text lookup (CErrorHandling::GetErrorText) and the code agree by construction.
//
// The top byte of a code names its source: 0x10 the library in general, 0x20-0x27 interfaces and ports,
// 0x31-0x35 protocol stacks, 0x51 the device command level. Codes reported by a device (SDO abort codes
// and the controller families' own numbering) are listed with their texts but without names: the system
// never writes them itself, it only passes them on.
#include <cstdint>
#include <string_view>

namespace korvel::comm {

// General errors of the library.
inline constexpr std::uint32_t kErrorInternal = 0x10000001;
inline constexpr std::uint32_t kErrorNullPointer = 0x10000002;
inline constexpr std::uint32_t kErrorBadHandle = 0x10000003;
inline constexpr std::uint32_t kErrorBadVirtualDeviceName = 0x10000004;
inline constexpr std::uint32_t kErrorBadDeviceName = 0x10000005;
inline constexpr std::uint32_t kErrorBadProtocolStackName = 0x10000006;
inline constexpr std::uint32_t kErrorBadInterfaceName = 0x10000007;
inline constexpr std::uint32_t kErrorBadPortName = 0x10000008;
inline constexpr std::uint32_t kErrorDriverNotLoaded = 0x10000009;
inline constexpr std::uint32_t kErrorExecutingCommand = 0x1000000A;
inline constexpr std::uint32_t kErrorCommandTimeout = 0x1000000B;
inline constexpr std::uint32_t kErrorBadParameter = 0x1000000C;
inline constexpr std::uint32_t kErrorAbortedByUser = 0x1000000D;
inline constexpr std::uint32_t kErrorBufferTooSmall = 0x1000000E;
inline constexpr std::uint32_t kErrorNoCommunicationSettings = 0x1000000F;
inline constexpr std::uint32_t kErrorFunctionNotSupported = 0x10000010;
inline constexpr std::uint32_t kErrorParameterAlreadyUsed = 0x10000011;
inline constexpr std::uint32_t kErrorBadVirtualDeviceHandle = 0x10000012;
inline constexpr std::uint32_t kErrorBadDeviceHandle = 0x10000013;
inline constexpr std::uint32_t kErrorBadProtocolStackHandle = 0x10000014;
inline constexpr std::uint32_t kErrorBadInterfaceHandle = 0x10000015;
inline constexpr std::uint32_t kErrorBadPortHandle = 0x10000016;
inline constexpr std::uint32_t kErrorBadAddressParameters = 0x10000017;
inline constexpr std::uint32_t kErrorVariableInfoNotInitialized = 0x10000018;
inline constexpr std::uint32_t kErrorVariableNotFound = 0x10000019;
inline constexpr std::uint32_t kErrorBadControllerState = 0x10000020;
inline constexpr std::uint32_t kErrorBadFileContent = 0x10000021;
inline constexpr std::uint32_t kErrorPathNotFound = 0x10000022;

// Interfaces and ports.
inline constexpr std::uint32_t kErrorOpeningInterface = 0x20000001;
inline constexpr std::uint32_t kErrorClosingInterface = 0x20000002;
inline constexpr std::uint32_t kErrorInterfaceNotOpen = 0x20000003;
inline constexpr std::uint32_t kErrorOpeningPort = 0x20000004;
inline constexpr std::uint32_t kErrorClosingPort = 0x20000005;
inline constexpr std::uint32_t kErrorPortNotOpen = 0x20000006;
inline constexpr std::uint32_t kErrorResettingPort = 0x20000007;
inline constexpr std::uint32_t kErrorPortSettings = 0x20000008;
inline constexpr std::uint32_t kErrorPortMode = 0x20000009;
// The other end of the connection has gone (a simulator that ended, a pseudo-terminal or socket whose peer
// closed, a USB device unplugged): a read or write can never succeed again on this port. The driver
// gateways report it, and every layer above passes it on unchanged instead of waiting for a time-out.
inline constexpr std::uint32_t kErrorConnectionClosed = 0x2000000A;
// The port's controller is served by another program (the simulator another frame runs under the same
// name): nothing is sent there, the port stays closed.
inline constexpr std::uint32_t kErrorPortInUse = 0x2000000B;
inline constexpr std::uint32_t kErrorWritingRs232 = 0x21000001;
inline constexpr std::uint32_t kErrorReadingRs232 = 0x21000002;
inline constexpr std::uint32_t kErrorReceivingCan = 0x22000001;
inline constexpr std::uint32_t kErrorTransmittingCan = 0x22000002;
inline constexpr std::uint32_t kErrorWritingUsb = 0x23000001;
inline constexpr std::uint32_t kErrorReadingUsb = 0x23000002;
inline constexpr std::uint32_t kErrorRescanningUsb = 0x23000003;
inline constexpr std::uint32_t kErrorReloadingUsb = 0x23000004;
inline constexpr std::uint32_t kErrorWritingHid = 0x24000001;
inline constexpr std::uint32_t kErrorReadingHid = 0x24000002;
inline constexpr std::uint32_t kErrorWritingEtherCat = 0x25000001;
inline constexpr std::uint32_t kErrorReadingEtherCat = 0x25000002;
inline constexpr std::uint32_t kErrorEtherCatLengthZero = 0x25000003;
inline constexpr std::uint32_t kErrorEtherCatTooLong = 0x25000004;
inline constexpr std::uint32_t kErrorWritingTwinCat = 0x26000001;
inline constexpr std::uint32_t kErrorReadingTwinCat = 0x26000002;
inline constexpr std::uint32_t kErrorWritingPipe = 0x27000001;
inline constexpr std::uint32_t kErrorReadingPipe = 0x27000002;

// Protocol stacks.
inline constexpr std::uint32_t kErrorSerialV1NegativeAck = 0x31000001;
inline constexpr std::uint32_t kErrorSerialV1BadCrc = 0x31000002;
inline constexpr std::uint32_t kErrorSerialV1BadData = 0x31000003;
inline constexpr std::uint32_t kErrorCanOpenSdoResponseMissing = 0x32000001;
inline constexpr std::uint32_t kErrorCanOpenRequestedFrameMissing = 0x32000002;
inline constexpr std::uint32_t kErrorCanOpenFrameMissing = 0x32000003;
inline constexpr std::uint32_t kErrorInfoteamBadAck = 0x33000001;
inline constexpr std::uint32_t kErrorInfoteamRepeatAck = 0x33000002;
inline constexpr std::uint32_t kErrorInfoteamBadCrc = 0x33000003;
inline constexpr std::uint32_t kErrorInfoteamBadData = 0x33000004;
inline constexpr std::uint32_t kErrorInfoteamChunkTooLarge = 0x33000005;
inline constexpr std::uint32_t kErrorSerialV2Stuffing = 0x34000001;
inline constexpr std::uint32_t kErrorSerialV2Destuffing = 0x34000002;
inline constexpr std::uint32_t kErrorSerialV2BadCrc = 0x34000003;
inline constexpr std::uint32_t kErrorSerialV2BadSizeReceived = 0x34000004;
inline constexpr std::uint32_t kErrorSerialV2BadSizeWritten = 0x34000005;
inline constexpr std::uint32_t kErrorSerialV2Writing = 0x34000006;
inline constexpr std::uint32_t kErrorSerialV2Reading = 0x34000007;
inline constexpr std::uint32_t kErrorEtherCatSendFailed = 0x35000001;
inline constexpr std::uint32_t kErrorEtherCatReceiveFailed = 0x35000002;
inline constexpr std::uint32_t kErrorEtherCatFrameMissing = 0x35000003;

// Device command level.
inline constexpr std::uint32_t kErrorBadDataSizeReceived = 0x51000001;
inline constexpr std::uint32_t kErrorHoming = 0x51000002;
inline constexpr std::uint32_t kErrorBadSiiCategoryType = 0x51000003;
inline constexpr std::uint32_t kErrorBadSiiStringTable = 0x51000004;
inline constexpr std::uint32_t kErrorParameterStore = 0x51000005;
inline constexpr std::uint32_t kErrorParameterRestore = 0x51000006;

// Device codes that the simulated controller answers with, as a controller would (listed in the table
// below among the device codes, without names of their own there).
inline constexpr std::uint32_t kDeviceToggleError = 0x05030000;
inline constexpr std::uint32_t kDeviceAccessDenied = 0x06010000;
inline constexpr std::uint32_t kDeviceObjectReadOnly = 0x06010002;
inline constexpr std::uint32_t kDeviceObjectMissing = 0x06020000;
inline constexpr std::uint32_t kDeviceServiceParameter = 0x06070010;
inline constexpr std::uint32_t kDeviceGeneralError = 0x08000000;
inline constexpr std::uint32_t kDeviceIllegalCommand = 0x0F00FFBF;
inline constexpr std::uint32_t kDeviceSegmentedTransferRequired = 0x0F00FFC2;
inline constexpr std::uint32_t kDeviceObjectDoesNotExist = 0x0F00FFF5;

// One code: its symbolic name (empty for codes only a device reports), the string resource that holds
// its text (0: none), and its fixed text when it has no resource. A code with neither has no text of its
// own and reads as "Unknown Error".
struct ErrorCodeInfo {
  std::uint32_t code;
  std::string_view name;
  unsigned textId;
  std::u16string_view text;
};

// In lookup order: general, interfaces and ports, protocols, device codes, device command level. Where
// two device tables overlap (0x0F00FFB9-0x0F00FFC0) only the text of the first is listed.
inline constexpr ErrorCodeInfo kErrorCodes[] = {
    {kErrorInternal, "Internal", 7696, {}},
    {kErrorNullPointer, "NullPointer", 7697, {}},
    {kErrorBadHandle, "BadHandle", 7698, {}},
    {kErrorBadVirtualDeviceName, "BadVirtualDeviceName", 7699, {}},
    {kErrorBadDeviceName, "BadDeviceName", 7700, {}},
    {kErrorBadProtocolStackName, "BadProtocolStackName", 7701, {}},
    {kErrorBadInterfaceName, "BadInterfaceName", 7702, {}},
    {kErrorBadPortName, "BadPortName", 7703, {}},
    {kErrorDriverNotLoaded, "DriverNotLoaded", 7704, {}},
    {kErrorExecutingCommand, "ExecutingCommand", 7705, {}},
    {kErrorCommandTimeout, "CommandTimeout", 7706, {}},
    {kErrorBadParameter, "BadParameter", 7707, {}},
    {kErrorAbortedByUser, "AbortedByUser", 7708, {}},
    {kErrorBufferTooSmall, "BufferTooSmall", 7709, {}},
    {kErrorNoCommunicationSettings, "NoCommunicationSettings", 7710, {}},
    {kErrorFunctionNotSupported, "FunctionNotSupported", 7711, {}},
    {kErrorParameterAlreadyUsed, "ParameterAlreadyUsed", 7712, {}},
    {kErrorBadVirtualDeviceHandle, "BadVirtualDeviceHandle", 7713, {}},
    {kErrorBadDeviceHandle, "BadDeviceHandle", 7714, {}},
    {kErrorBadProtocolStackHandle, "BadProtocolStackHandle", 7715, {}},
    {kErrorBadInterfaceHandle, "BadInterfaceHandle", 7716, {}},
    {kErrorBadPortHandle, "BadPortHandle", 7717, {}},
    {kErrorBadAddressParameters, "BadAddressParameters", 7718, {}},
    {kErrorVariableInfoNotInitialized, "VariableInfoNotInitialized", 7719, {}},
    {kErrorVariableNotFound, "VariableNotFound", 7720, {}},
    {kErrorBadControllerState, "BadControllerState", 7731, {}},
    {kErrorBadFileContent, "BadFileContent", 7732, {}},
    {kErrorPathNotFound, "PathNotFound", 7738, {}},

    {kErrorOpeningInterface, "OpeningInterface", 0, u"Error opening interface"},
    {kErrorClosingInterface, "ClosingInterface", 0, u"Error closing interface"},
    {kErrorInterfaceNotOpen, "InterfaceNotOpen", 0, u"Interface is not open"},
    {kErrorOpeningPort, "OpeningPort", 0, u"Error opening port"},
    {kErrorClosingPort, "ClosingPort", 0, u"Error closing port"},
    {kErrorPortNotOpen, "PortNotOpen", 0, u"Port is not open"},
    {kErrorResettingPort, "ResettingPort", 0, u"Error resetting port"},
    {kErrorPortSettings, "PortSettings", 0, u"Error configuring port settings"},
    {kErrorPortMode, "PortMode", 0, u"Error configuring port mode"},
    {kErrorConnectionClosed, "ConnectionClosed", 0, u"Connection closed by the device"},
    {kErrorPortInUse, "PortInUse", 0, u"The controller is in use by another program"},
    {kErrorWritingRs232, "WritingRs232", 0, u"Error writing RS232 Data"},
    {kErrorReadingRs232, "ReadingRs232", 0, u"Error reading RS232 Data"},
    {kErrorReceivingCan, "ReceivingCan", 0, u"Error receiving CAN Frame"},
    {kErrorTransmittingCan, "TransmittingCan", 0, u"Error transmitting CAN Frame"},
    {kErrorWritingUsb, "WritingUsb", 0, u"Error writing USB Data"},
    {kErrorReadingUsb, "ReadingUsb", 0, u"Error reading USB Data"},
    {kErrorRescanningUsb, "RescanningUsb", 0, u"Error Rescanning USB Devices"},
    {kErrorReloadingUsb, "ReloadingUsb", 0, u"Error Reloading USB Devices"},
    {kErrorWritingHid, "WritingHid", 7721, {}},
    {kErrorReadingHid, "ReadingHid", 7722, {}},
    {kErrorWritingEtherCat, "WritingEtherCat", 0, u"Error writing EtherCAT Frame"},
    {kErrorReadingEtherCat, "ReadingEtherCat", 0, u"Error reading EtherCAT Frame"},
    {kErrorEtherCatLengthZero, "EtherCatLengthZero", 0, {}},
    {kErrorEtherCatTooLong, "EtherCatTooLong", 0, {}},
    {kErrorWritingTwinCat, "WritingTwinCat", 0, u"Error writing TwinCAT-ADS Frame"},
    {kErrorReadingTwinCat, "ReadingTwinCat", 0, u"Error reading TwinCAT-ADS Frame"},
    {kErrorWritingPipe, "WritingPipe", 0, {}},
    {kErrorReadingPipe, "ReadingPipe", 0, {}},

    {kErrorSerialV1NegativeAck, "SerialV1NegativeAck", 0, u"Korvel Serial V1 Protocol - Negative Acknowledge received"},
    {kErrorSerialV1BadCrc, "SerialV1BadCrc", 0, u"Korvel Serial V1 Protocol - Bad CRC received"},
    {kErrorSerialV1BadData, "SerialV1BadData", 0, u"Korvel Serial V1 Protocol - Bad Data received"},
    {kErrorCanOpenSdoResponseMissing, "CanOpenSdoResponseMissing", 0,
     u"CANopen Protocol - SDO Response Frame not received"},
    {kErrorCanOpenRequestedFrameMissing, "CanOpenRequestedFrameMissing", 0,
     u"CANopen Protocol - Requested Can Frame not received"},
    {kErrorCanOpenFrameMissing, "CanOpenFrameMissing", 0, u"CANopen Protocol - Can Frame not received"},
    {kErrorInfoteamBadAck, "InfoteamBadAck", 0, u"Infoteam Serial Protocol - Bad Acknowledge received"},
    {kErrorInfoteamRepeatAck, "InfoteamRepeatAck", 0, u"Infoteam Serial Protocol - Repeat Acknowledge received"},
    {kErrorInfoteamBadCrc, "InfoteamBadCrc", 0, u"Infoteam Serial Protocol - Bad CRC received"},
    {kErrorInfoteamBadData, "InfoteamBadData", 0, u"Infoteam Serial Protocol - Bad Data received"},
    {kErrorInfoteamChunkTooLarge, "InfoteamChunkTooLarge", 0, u"Infoteam Serial Protocol - Chunk Size too hihg"},
    {kErrorSerialV2Stuffing, "SerialV2Stuffing", 7723, {}},
    {kErrorSerialV2Destuffing, "SerialV2Destuffing", 7724, {}},
    {kErrorSerialV2BadCrc, "SerialV2BadCrc", 7725, {}},
    {kErrorSerialV2BadSizeReceived, "SerialV2BadSizeReceived", 7726, {}},
    {kErrorSerialV2BadSizeWritten, "SerialV2BadSizeWritten", 7727, {}},
    {kErrorSerialV2Writing, "SerialV2Writing", 7728, {}},
    {kErrorSerialV2Reading, "SerialV2Reading", 7729, {}},
    {kErrorEtherCatSendFailed, "EtherCatSendFailed", 0, u"EtherCAT - Failed sent frame"},
    {kErrorEtherCatReceiveFailed, "EtherCatReceiveFailed", 0, u"EtherCAT - Failed receive frame"},
    {kErrorEtherCatFrameMissing, "EtherCatFrameMissing", 0, u"EtherCAT - Frame not received"},

    // SDO abort codes.
    {0x05030000, {}, 0, u"Toggle Error"},
    {0x05040000, {}, 0, u"SDO Protocol Timeout"},
    {0x05040001, {}, 0, u"Command Specifier not valid or unknown"},
    {0x05040002, {}, 0, u"Invalid Block Size"},
    {0x05040003, {}, 0, u"Invalid Sequence Number"},
    {0x05040004, {}, 0, u"Crc Error"},
    {0x05040005, {}, 0, u"Out of Memory"},
    {0x06010000, {}, 0, u"Access denied"},
    {0x06010001, {}, 0, u"Object is WriteOnly"},
    {0x06010002, {}, 0, u"Object is ReadOnly"},
    {0x06020000, {}, 0, u"Object does not exist"},
    {0x06040041, {}, 0, u"Error PDO Mapping"},
    {0x06040042, {}, 0, u"Error PDO Length"},
    {0x06040043, {}, 0, u"Parameter Error"},
    {0x06040047, {}, 0, u"Internal Incompatibility"},
    {0x06060000, {}, 0, u"Hardware Error"},
    {0x06070010, {}, 0, u"Service Parameter Error"},
    {0x06070012, {}, 0, u"Service Parameter is too high"},
    {0x06070013, {}, 0, u"Service Parameter is too low"},
    {0x06090011, {}, 0, u"SubObject does not exist"},
    {0x06090030, {}, 0, u"Value Range Error"},
    {0x06090031, {}, 0, u"Value is too high"},
    {0x06090032, {}, 0, u"Value is too low"},
    {0x06090036, {}, 0, u"Max. Value is less than min. Value"},
    {0x08000000, {}, 0, u"General Error"},
    {0x08000020, {}, 0, u"Error transfering or storing data"},
    {0x08000021, {}, 0, u"Error Local Control"},
    {0x08000022, {}, 0, u"Wrong Device State"},
    // Gateway routing codes reported by a device.
    {0x0A000001, {}, 0, u"Network Id is unknown"},
    {0x0A000002, {}, 0, u"Node Id is unknown"},
    // Device codes in the controller families' own numbering.
    {0x0F00FFB7, {}, 0, u"SubIndex does not exist"},
    {0x0F00FFB8, {}, 0, u"Error Address"},
    {0x0F00FFB9, {}, 0, u"Wrong CAN Id"},
    {0x0F00FFBA, {}, 0, u"Sdo Abort"},
    {0x0F00FFBB, {}, 0, u"No more segments"},
    {0x0F00FFBC, {}, 0, u"Service Mode is needed for this operation"},
    {0x0F00FFBD, {}, 0, u"Error Length"},
    {0x0F00FFBE, {}, 0, u"Wrong Password"},
    {0x0F00FFBF, {}, 0, u"Illegal Command"},
    {0x0F00FFC0, {}, 0, u"Wrong NMT State"},
    {0x0F00FFC2, {}, 0, u"Segmented Transfer Required"},
    {0x0F00FFE4, {}, 0, u"Wrong Device Control State"},
    {0x0F00FFE5, {}, 0, u"Local Control Error"},
    {0x0F00FFE6, {}, 0, u"Transfer or Store Error"},
    {0x0F00FFE7, {}, 0, u"General Error"},
    {0x0F00FFE8, {}, 0, u"Max. less Min."},
    {0x0F00FFE9, {}, 0, u"Value too Low"},
    {0x0F00FFEA, {}, 0, u"Value too High"},
    {0x0F00FFEB, {}, 0, u"Value Range Error"},
    {0x0F00FFEC, {}, 0, u"SubIndex Error"},
    {0x0F00FFED, {}, 0, u"Service Parameter too Low"},
    {0x0F00FFEE, {}, 0, u"Service Parameter too High"},
    {0x0F00FFEF, {}, 0, u"Service Parameter Error"},
    {0x0F00FFF0, {}, 0, u"Hardware Error"},
    {0x0F00FFF1, {}, 0, u"Internal Incomp Error"},
    {0x0F00FFF2, {}, 0, u"Parameter Error"},
    {0x0F00FFF3, {}, 0, u"PDO Length Error"},
    {0x0F00FFF4, {}, 0, u"PDO Number Error"},
    {0x0F00FFF5, {}, 0, u"Object does not exist"},
    {0x0F00FFF6, {}, 0, u"Object is ReadOnly"},
    {0x0F00FFF7, {}, 0, u"Object is WriteOnly"},
    {0x0F00FFF8, {}, 0, u"Access Error"},
    {0x0F00FFF9, {}, 0, u"Out of Memory"},
    {0x0F00FFFA, {}, 0, u"Crc Error"},
    {0x0F00FFFB, {}, 0, u"Invalid Sequence Number"},
    {0x0F00FFFC, {}, 0, u"Invalid Block Size"},
    {0x0F00FFFD, {}, 0, u"Command Specifier Error"},
    {0x0F00FFFE, {}, 0, u"Timeout Error"},
    {0x0F00FFFF, {}, 0, u"Toggle Error"},
    // Data recording and communication codes reported by a device.
    {0x0F010072, {}, 0, u"Data History Buffer Overrun: Please reduce sampling rate or/and number of variables"},
    {0x0FFFFFF1, {}, 0, u"Communication Aborted"},
    {0x0FFFFFF2, {}, 0, u"Communication Buffer Overflow"},
    {0x0FFFFFF9, {}, 0, u"Segmented Transfer Error"},
    {0x0FFFFFFA, {}, 0, u"Wrong Axis Number"},
    {0x0FFFFFFB, {}, 0, u"Wrong Node Id"},
    {0x0FFFFFFC, {}, 0, u"Can Port is not valid"},
    {0x0FFFFFFD, {}, 0, u"Calling Parameter Error"},
    {0x0FFFFFFE, {}, 0, u"General Communication Error"},
    {0x0FFFFFFF, {}, 0, u"Communication Timeout"},

    {kErrorBadDataSizeReceived, "BadDataSizeReceived", 7730, {}},
    {kErrorHoming, "Homing", 7733, {}},
    {kErrorBadSiiCategoryType, "BadSiiCategoryType", 7734, {}},
    {kErrorBadSiiStringTable, "BadSiiStringTable", 7735, {}},
    {kErrorParameterStore, "ParameterStore", 7736, {}},
    {kErrorParameterRestore, "ParameterRestore", 7737, {}},
};

// The row of `code`; null when the table does not list it.
constexpr const ErrorCodeInfo* FindErrorCode(std::uint32_t code) {
  for (const ErrorCodeInfo& row : kErrorCodes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace korvel::comm
