#pragma once
// The ids of the virtual commands that the gateways of the virtual device kinds serve beyond the
// definition groups of this library (which name their own ids beside their definitions): the reboot
// wait, store and restore of the device services, the complete-access object read, the identification
// and addressing commands of the network scan, the EtherCAT services, the program and variable services
// of the PLC kinds, the 64-bit serial number and the extensions of DRIVE 4.
#include <cstdint>

namespace korvel::comm {

// Device services (the error handling ids 0x10-0x14 are in ServoCatalog.h, version and device type in
// VirtualCommands.h).
inline constexpr std::uint32_t kVcsWaitForDeviceRestart = 0x15;
inline constexpr std::uint32_t kVcsStoreParameters = 0x30;
inline constexpr std::uint32_t kVcsRestoreParameters = 0x31;
inline constexpr std::uint32_t kVcsRestoreFactoryParameters = 0x32;

// The object read with complete access.
inline constexpr std::uint32_t kVcsGetObjectCompleteAccess = 0x10030;

// Identification and addressing of the network scan.
inline constexpr std::uint32_t kVcsScanReadVendorId = 0x30001;
inline constexpr std::uint32_t kVcsScanReadDeviceType = 0x30002;
inline constexpr std::uint32_t kVcsScanReadDeviceName = 0x30003;
inline constexpr std::uint32_t kVcsScanReadProductCode = 0x30004;
inline constexpr std::uint32_t kVcsScanReadRevisionNumber = 0x30005;
inline constexpr std::uint32_t kVcsScanReadSerialNumber = 0x30006;
inline constexpr std::uint32_t kVcsScanReadNodeId = 0x30010;
inline constexpr std::uint32_t kVcsScanWriteNodeId = 0x30011;
inline constexpr std::uint32_t kVcsScanReadTransferRate = 0x30012;
inline constexpr std::uint32_t kVcsScanWriteTransferRate = 0x30013;
inline constexpr std::uint32_t kVcsScanStore = 0x30014;
inline constexpr std::uint32_t kVcsScanResetDevice = 0x30015;
inline constexpr std::uint32_t kVcsScanWaitForReboot = 0x30016;
inline constexpr std::uint32_t kVcsScanReadStationAddress = 0x30017;
inline constexpr std::uint32_t kVcsScanWriteStationAddress = 0x30018;

// EtherCAT services: ESC registers, the state machine, the versions of the slave information.
inline constexpr std::uint32_t kVcsEcatReadRegister = 0x40001;
inline constexpr std::uint32_t kVcsEcatWriteRegister = 0x40002;
inline constexpr std::uint32_t kVcsEcatInitEsm = 0x40011;
inline constexpr std::uint32_t kVcsEcatChangeEsmState = 0x40012;
inline constexpr std::uint32_t kVcsEcatReadAlStatus = 0x40013;
inline constexpr std::uint32_t kVcsEcatReadAlStatusCode = 0x40014;
inline constexpr std::uint32_t kVcsEcatReadSoftwareVersion = 0x40021;
inline constexpr std::uint32_t kVcsEcatReadHardwareVersion = 0x40022;
inline constexpr std::uint32_t kVcsEcatReadApplicationNumber = 0x40023;
inline constexpr std::uint32_t kVcsEcatReadApplicationVersion = 0x40024;

// Program control, variables and memory of the PLC kinds. The program commands write their code (0x81,
// 0x82, 0x83, 0x00 to stop, 0x03 to clear) to the program control object.
inline constexpr std::uint32_t kVcsPlcWriteProgramControl = 0x400001;
inline constexpr std::uint32_t kVcsPlcReadProgramControl = 0x400002;
inline constexpr std::uint32_t kVcsPlcProgramCommand81 = 0x400021;
inline constexpr std::uint32_t kVcsPlcProgramCommand82 = 0x400022;
inline constexpr std::uint32_t kVcsPlcProgramCommand83 = 0x400023;
inline constexpr std::uint32_t kVcsPlcProgramStop = 0x400024;
inline constexpr std::uint32_t kVcsPlcProgramStatus = 0x400025;
inline constexpr std::uint32_t kVcsPlcProgramClear = 0x400026;
inline constexpr std::uint32_t kVcsPlcLoadVariableInfo = 0x400030;
inline constexpr std::uint32_t kVcsPlcWriteVariable = 0x400031;
inline constexpr std::uint32_t kVcsPlcReadVariable = 0x400032;
inline constexpr std::uint32_t kVcsPlcWriteNetworkVariable = 0x400040;
inline constexpr std::uint32_t kVcsPlcReadNetworkVariable = 0x400041;
inline constexpr std::uint32_t kVcsPlcSetNetworkVariableBit = 0x400042;
inline constexpr std::uint32_t kVcsPlcGetNetworkVariableBit = 0x400043;
inline constexpr std::uint32_t kVcsPlcWriteMemory = 0x400050;
inline constexpr std::uint32_t kVcsPlcReadMemory = 0x400051;
inline constexpr std::uint32_t kVcsPlcReadStatusWord = 0x400080;
inline constexpr std::uint32_t kVcsPlcReadValue64 = 0x400081;

// The serial number of 64 bits.
inline constexpr std::uint32_t kVcsReadSerialNumber64 = 0x500221;

// Extensions of DRIVE 4 (and the kinds built on it).
inline constexpr std::uint32_t kVcsDrive4ResetDeviceAndWait = 0x600001;
inline constexpr std::uint32_t kVcsDrive4WaitForDeviceReboot = 0x600002;
inline constexpr std::uint32_t kVcsDrive4SetMotorCurrentData = 0x600011;
inline constexpr std::uint32_t kVcsDrive4SetTargetCurrent = 0x600012;
inline constexpr std::uint32_t kVcsDrive4GetTargetCurrent = 0x600013;
inline constexpr std::uint32_t kVcsDrive4GetActualCurrent = 0x600014;
inline constexpr std::uint32_t kVcsDrive4WriteBlockParameter = 0x600021;
inline constexpr std::uint32_t kVcsDrive4TriggerMotion = 0x600031;
inline constexpr std::uint32_t kVcsDrive4TriggerMotion2 = 0x600041;

}  // namespace korvel::comm
