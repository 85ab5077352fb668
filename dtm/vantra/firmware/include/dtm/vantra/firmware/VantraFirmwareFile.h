#pragma once
// The Vantra family's package reader: its entry is "VantraFirmware1"; a complete entry lists the image
// "VantraCode.msdc", the description "DeviceDescription.xdd" and a read-me document.
#include <string>

#include "dtm/vantra/firmware/FirmwareFile.h"

inline constexpr char16_t kVantraFirmwareEntry[] = u"VantraFirmware1";

class CVantraFirmwareFile : public CFirmwareFile {
 public:
  // The manifest and the mandatory files; false (with "Error reading firmware info." or "File '%s' is
  // missing." when `showMessages`) when the entry is unreadable or incomplete, and false without a
  // message for a path that does not end with the family's entry name (compared with case).
  bool CheckFirmware(const std::u16string& firmwarePath, bool showMessages) override;
  // The manifest, then the product name from the entry's device description; a missing or unreadable
  // description fails although the manifest was read.
  bool ReadSummary(const std::u16string& firmwarePath, CFirmwareInfo* info) override;
  // Copies the device description of the record's package, unchanged, into
  // "DeviceDescription_<sw>h_<hw>h_<an>h_<av>h.xdd" in a folder the user chooses.
  bool ExportDeviceDescription(const CFirmwareInfo* info, bool showMessages) override;

  // Shows the entry's read-me document for `languageCode` ("ReadMe_<code>" as .txt, .html, .htm or .zip,
  // tried in that order); false, with "The file 'ReadMe' does not exist.", when there is none.
  bool ShowReadMe(const std::u16string& firmwarePath, const std::u16string& languageCode,
                  const std::u16string& caption);
};
