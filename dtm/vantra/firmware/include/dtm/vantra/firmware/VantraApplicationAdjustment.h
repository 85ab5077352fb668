#pragma once
// The Vantra family's device description reader over firmware packages: what the parameter export and
// import ask of an adjustment ("the description of this firmware") answered from a package on disk.
#include <string>

#include "dtm/vantra/support/ApplicationAdjustment.h"

class CFirmwareFile;

class CVantraApplicationAdjustment : public CApplicationAdjustment {
 public:
  // Empties `sink` and writes the device description of the package's firmware into it (a package with
  // several firmwares lets the user choose, without error boxes). False for an empty path, a package that
  // cannot be opened, a cancelled choice (the sink untouched then) or a description that cannot be read.
  bool ReadDeviceDescriptionFile(std::u16string packagePath, CFile& sink) override;
};

// Empties `sink` and copies the stream "DeviceDescription.xdd" of `firmwareStorage` + "\Parameter\" of the
// open package `file` into it; false when the sink cannot be emptied or the stream not be read.
bool CopyDeviceDescription(CFirmwareFile& file, const std::u16string& firmwareStorage, CFile& sink);
