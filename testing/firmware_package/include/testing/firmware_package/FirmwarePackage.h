#pragma once
// Writes firmware packages for tests: a compound file with one storage per firmware entry, each holding
// "Summary.txt" (CR LF INI), "Parameter\DeviceDescription.xdd", "BinaryFiles\VantraCode.msdc" and the
// documents under "DocFiles". Every field of the manifest can be changed, left out or replaced, so a test
// states the one thing its package gets wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::testing {

struct FirmwarePackageEntry {
  std::string name = "VantraFirmware1";
  // [Header]; a key whose value is empty is left out.
  std::string date = "07.03.2012 14:05";
  std::string visum = "QA";
  std::string meaning = "Release";
  // [Version]: the four words, then the optional ones (left out when empty).
  std::uint16_t softwareVersion = 0x0150;
  std::uint16_t hardwareVersion = 0x6010;
  std::uint16_t applicationNumber = 0x0000;
  std::uint16_t applicationVersion = 0x0001;
  std::optional<std::uint16_t> baseVersion = 0x0100;
  std::optional<std::string> sampleNumber = "S-0001";
  std::optional<std::uint16_t> minGuiCompatibilityVersion = 0x0002;
  // The manifest's file lists ("BinaryFile0", ...), each as its own section.
  std::vector<std::string> binaryFiles{"VantraCode.msdc"};
  std::vector<std::string> parameterFiles{"DeviceDescription.xdd"};
  std::vector<std::string> docFiles{"ReadMe.txt"};
  std::vector<std::string> variousFiles;
  // Replaces the manifest made from the fields above, byte for byte.
  std::optional<std::string> manifest;
  // The device description: the reference one unless replaced; none at all when `description` is false.
  bool description = true;
  bool wrongSecurityCode = false;
  bool descriptionByteOrderMark = false;
  std::optional<std::string> descriptionText;
  // Streams of "DocFiles" (name, content) and of "BinaryFiles".
  std::vector<std::pair<std::string, std::string>> documents{{"ReadMe.txt", "Vantra firmware\r\n"}};
  std::vector<std::pair<std::string, std::string>> images{{"VantraCode.msdc", "placeholder image"}};
};

// The manifest text of `entry` (what the package holds unless `entry.manifest` replaces it).
std::string FirmwareManifest(const FirmwarePackageEntry& entry);
// The reference device description, its security code made wrong on request (the code stays 64 hex
// digits, so only the check finds it).
std::string ReferenceDeviceDescription(bool wrongSecurityCode = false);

// Writes a package holding `entries`; false when the storage layer refuses.
bool WriteFirmwarePackage(const std::string& path, const std::vector<FirmwarePackageEntry>& entries);

// The packages the adjustment is tested with.
enum class FirmwarePackageVariant {
  Reference,             // the reference description with its own code, versions 0x0150/0x6010/0/1
  OldVersionWrongCode,   // software version 0x0100 with a wrong security code (older firmware: loads)
  WrongCode,             // software version 0x0101 with a wrong security code (refused)
  RecorderRefused,       // software version 0x011F: no data recorder function
  RecorderAllowed,       // software version 0x0120: the data recorder function is offered
  GuiTooNew,             // "MinGuiCompatibilityVersion" above the device DTM's (2)
  WithoutDescription,    // no "Parameter\DeviceDescription.xdd"
  NotCompoundFile,       // a plain text file
  SimulationIdentity,    // the versions of the shipped simulation file (0x5002/1-4)
  OtherHardware,         // the reference firmware for hardware version 0x6020, with an English ReadMe
  OtherFamily,           // a complete entry named "LirakFirmware1": not one of the Vantra family
  HardwareSectionFails,  // software version 0x0100, a description without its DeviceHardware section
};

// The entry of a variant (not meaningful for NotCompoundFile, which has none).
FirmwarePackageEntry VariantEntry(FirmwarePackageVariant variant);
bool WriteFirmwarePackage(const std::string& path, FirmwarePackageVariant variant);

}  // namespace korvel::testing
