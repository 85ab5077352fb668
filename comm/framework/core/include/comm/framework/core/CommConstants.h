#pragma once
// Named constants of the communication library: identification keys, bus network names, option keys and
// their placeholders, user roles, the data-size texts of object access, and the protocol, physical layer
// and device type records that the USB communication DTM announces. The identifiers are fixed values
// that every deliverable uses alike.
#include <array>
#include <cstdint>
#include <string_view>

#include "comm/framework/core/UsbVendorId.h"

namespace korvel::comm {

using Text = std::u16string_view;

// General texts.
inline constexpr Text kSelectionInvalid = u"Invalid";
inline constexpr Text kSelectionAutoBitrate = u"Auto Bitrate";
inline constexpr Text kUnknownItem = u"Unknown";
inline constexpr Text kConfigurationSection = u"Configuration";
inline constexpr std::string_view kRecorderDataFileVersion = "rdaFileVersion_1.00";
inline constexpr Text kVariableInfoFileName = u"VariableInfo.xml";

// The serial protocol V2 stack, and the name that projects and callers of older releases give it. Only that
// exact spelling (letter case and all) stands for the stack; every other name is itself.
inline constexpr Text kSerialV2ProtocolStack = u"KORVEL SERIAL V2";
inline constexpr Text kFormerSerialV2ProtocolStack = u"LIRAK2_USB";
constexpr Text CurrentProtocolStackName(Text stack) {
  return stack == kFormerSerialV2ProtocolStack ? kSerialV2ProtocolStack : stack;
}

// Bus networks of a controller's CAN buses: long and short form.
struct BusNetworkName {
  Text longForm;
  Text shortForm;
};
inline constexpr std::array<BusNetworkName, 3> kBusNetworkNames = {{
    {u"Master Network CAN-M", u"Master Network"},
    {u"Internal Network CAN-I", u"Internal Network"},
    {u"Slave Network CAN-S", u"Slave Network"},
}};

// The maker's identification.
inline constexpr Text kVendorName = u"Korvel Antriebstechnik";
inline constexpr Text kCanOpenVendorId = u"0x0000019C";
inline constexpr auto kUsbIdentificationText = HexIdentification(kMakerUsbVendorId);
inline constexpr Text kUsbIdentification = kUsbIdentificationText.view();

// Keys under which a device's identification values are stored and exchanged.
inline constexpr Text kKeyProtocolStack = u"ProtocolStack";
inline constexpr Text kKeyVendorId = u"VendorId";
inline constexpr Text kKeyDeviceType = u"DeviceType";
inline constexpr Text kKeyDeviceName = u"DeviceName";
inline constexpr Text kKeyAliasName = u"AliasName";
inline constexpr Text kKeyProductCode = u"ProductCode";
inline constexpr Text kKeyRevisionNumber = u"RevisionNumber";
inline constexpr Text kKeySerialNumber = u"SerialNumber";
inline constexpr Text kKeyIdentifier = u"Identifier";
inline constexpr Text kKeyInternal = u"Internal";

// Data-size texts of object access.
inline constexpr Text kDataContainerTooSmall =
    u"Provided data container is smaller then data container of object to be retrieved!";
inline constexpr Text kDataDoesNotFit = u"Provided data does not fit into device object!";

// User roles.
inline constexpr Text kRoleOperator = u"operator";
inline constexpr Text kRoleDeveloper = u"developer";
inline constexpr Text kRoleEngineer = u"engineer";

// Option groups and their keys; the frame owns the values, the DTMs read them through these keys.
inline constexpr Text kOptionsPaths = u"Paths";
inline constexpr Text kOptionProject = u"Project";
inline constexpr Text kOptionProjectAbsolute = u"ProjectAbsolute";
inline constexpr Text kOptionProjectTemp = u"ProjectTemp";
inline constexpr Text kOptionParameter = u"Parameter";
inline constexpr Text kOptionParameterAbsolute = u"ParameterAbsolute";
inline constexpr Text kOptionFirmware = u"Firmware";
inline constexpr Text kOptionFirmwareAbsolute = u"FirmwareAbsolute";
inline constexpr Text kOptionDataRecorderPath = u"DataRecorder";
inline constexpr Text kOptionDataRecorderAbsolute = u"DataRecorderAbsolute";
inline constexpr Text kOptionsProgramStart = u"ProgramStart";
inline constexpr Text kOptionShowStartupWizard = u"ShowStartupWizard";
inline constexpr Text kOptionShowRegulationTuning = u"ShowRegulationTuning";
inline constexpr Text kOptionScanControllersAtStart = u"ScanControllersAtStart";
inline constexpr Text kOptionShowStartPage = u"ShowStartPage";
inline constexpr Text kOptionCheckNews = u"CheckNews";
inline constexpr Text kOptionShowSafetyInstructions = u"ShowSafetyInstructions";
inline constexpr Text kOptionsLanguage = u"Language";
inline constexpr Text kOptionActiveLanguage = u"ActiveLanguage";
inline constexpr Text kOptionLanguageFolderFormat = u"LanguageFolderFormat";
inline constexpr Text kOptionLanguageResourceExtension = u"LanguageResourceExtension";
inline constexpr Text kOptionsOnline = u"Online";
inline constexpr Text kOptionRefreshRate = u"RefreshRate";
inline constexpr Text kOptionStartRefreshOnConnect = u"StartRefreshOnConnect";
inline constexpr Text kOptionConnectControllerAtStart = u"ConnectControllerAtStart";
inline constexpr Text kOptionConnectControllerOnSelect = u"ConnectControllerOnSelect";
inline constexpr Text kOptionConnectControllerWhenCreated = u"ConnectControllerWhenCreated";
inline constexpr Text kOptionConnectControllerWhenLoaded = u"ConnectControllerWhenLoaded";
inline constexpr Text kOptionsAdvanced = u"Advanced";
inline constexpr Text kOptionSetUserLevel = u"SetUserLevel";
inline constexpr Text kOptionSetUserLevelLabel = u"SetUserLevelLabel";
inline constexpr Text kOptionSetUserRole = u"SetUserRole";
inline constexpr Text kOptionSetUserLevelDescription = u"SetUserLevelDescription";
inline constexpr Text kOptionSetUserLevelValid = u"SetUserLevelValid";
inline constexpr Text kOptionApplyToExistingControllers = u"ApplyToExistingControllers";
inline constexpr Text kOptionRememberPasswords = u"RememberPasswords";
inline constexpr Text kOptionsDataRecorder = u"DataRecorder";
inline constexpr Text kOptionBlackBackground = u"BlackBackground";
inline constexpr Text kOptionsFirmwareRegistration = u"FirmwareRegistration";
inline constexpr Text kOptionAutoScanPath = u"AutoScanPath";
inline constexpr Text kOptionAutoScanPathAbsolute = u"AutoScanPathAbsolute";
inline constexpr Text kOptionsController = u"Controller";
inline constexpr Text kOptionScanControllers = u"ScanControllers";
inline constexpr Text kOptionsVirtualController = u"VirtualController";
inline constexpr Text kOptionScanVirtualControllers = u"ScanVirtualControllers";

// Placeholders in option values.
inline constexpr Text kPlaceholderLanguageCode = u"<langCode>";
inline constexpr Text kPlaceholderAppPath = u"<app_path>";
inline constexpr Text kPlaceholderPersonalPath = u"<personal_path>";

// Tool tree groups (the separator's name is spelt as the stored trees have it).
inline constexpr Text kToolGroupTools = u"Tools";
inline constexpr Text kToolGroupWizards = u"Wizards";
inline constexpr Text kToolGroupDocuments = u"Documents";
inline constexpr Text kToolGroupSeparator = u"Seperator";

// A communication protocol announced by the communication DTMs.
struct ProtocolRecord {
  Text id;  // GUID text, 36 characters
  Text name;
  Text description;
  unsigned reserved1;
  unsigned reserved2;
  unsigned reserved3;
};
inline constexpr std::array<ProtocolRecord, 6> kProtocols = {{
    {u"7f3c2a10-5d4e-4b8a-9c61-2e0f8b1d4a01", u"KORVEL_RS232", u"", 0, 0, 0},
    {u"7f3c2a10-5d4e-4b8a-9c61-2e0f8b1d4a02", u"INFOTEAM SERIAL", u"", 0, 0, 0},
    {u"7f3c2a10-5d4e-4b8a-9c61-2e0f8b1d4a03", u"KORVEL SERIAL V2", u"", 0, 0, 0},
    {u"7f3c2a10-5d4e-4b8a-9c61-2e0f8b1d4a04", u"KORVEL SERIAL V2", u"", 0, 0, 0},
    {u"7f3c2a10-5d4e-4b8a-9c61-2e0f8b1d4a05", u"CANopen", u"", 0, 0, 0},
    {u"7f3c2a10-5d4e-4b8a-9c61-2e0f8b1d4a06", u"EtherCAT-CoE", u"", 0, 0, 0},
}};
// The record the USB communication DTM announces for its bus category and channel.
inline constexpr const ProtocolRecord& kUsbProtocol = kProtocols[3];

// USB hardware ids of the maker's controllers.
inline constexpr Text kHardwareIdFtdi = u"VID_0403&PID_D6F8";
inline constexpr std::uint16_t kHidProductId = 0x1C01;
inline constexpr std::uint16_t kMcpProductId = 0x2D01;
inline constexpr auto kHardwareIdHidText = UsbHardwareId(u"", kMakerUsbVendorId, kHidProductId);
inline constexpr auto kHardwareIdMcpText = UsbHardwareId(u"", kMakerUsbVendorId, kMcpProductId);
inline constexpr auto kUsbHidLayerText = UsbHardwareId(u"USB HID ", kMakerUsbVendorId, kHidProductId);
inline constexpr auto kUsbMcpLayerText = UsbHardwareId(u"USB MCP ", kMakerUsbVendorId, kMcpProductId);
inline constexpr Text kHardwareIdHid = kHardwareIdHidText.view();
inline constexpr Text kHardwareIdMcp = kHardwareIdMcpText.view();

// A physical layer: id (GUID text) and description. The USB descriptions are "USB", the driver kind and
// the controller's hardware id, joined by single spaces.
struct PhysicalLayerRecord {
  Text id;
  Text description;
};
inline constexpr std::array<PhysicalLayerRecord, 10> kPhysicalLayers = {{
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3101", u"RS232"},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3102", u"USB FTD2xx VID_0403&PID_D6F8"},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3103", kUsbHidLayerText.view()},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3104", kUsbMcpLayerText.view()},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3105", u"IXXAT"},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3106", u"NI"},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3107", u"Vector"},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3108", u"Socket"},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f3109", u"TwinCAT"},
    {u"a41e6b20-93c7-4f15-8d2a-6c0e5b7f310a", u"IPC"},
}};
// The three USB records: the physical layers of the USB communication DTM's bus category.
inline constexpr std::array<const PhysicalLayerRecord*, 3> kUsbPhysicalLayers = {
    &kPhysicalLayers[1], &kPhysicalLayers[2], &kPhysicalLayers[3]};

// The device type of the USB communication DTM.
struct DeviceTypeRecord {
  Text vendor;
  Text name;
  Text version;
  unsigned value;
  Text description;
};
inline constexpr DeviceTypeRecord kUsbDeviceType = {kVendorName, u"USB", u"0x0001", 0,
                                                    u"Communication Driver for USB protocols"};

}  // namespace korvel::comm
