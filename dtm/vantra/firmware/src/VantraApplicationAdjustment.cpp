#include "dtm/vantra/firmware/VantraApplicationAdjustment.h"

#include "dtm/vantra/firmware/FirmwareFile.h"

bool CopyDeviceDescription(CFirmwareFile& file, const std::u16string& firmwareStorage, CFile& sink) {
  try {
    sink.SetLength(0);
    sink.Seek(0, CFile::begin);
  } catch (...) {
    // A sink that cannot be emptied would mix the old bytes with the description.
    return false;
  }
  return file.ReadFile(firmwareStorage + u"\\Parameter\\", u"DeviceDescription.xdd", sink);
}

bool CVantraApplicationAdjustment::ReadDeviceDescriptionFile(std::u16string packagePath, CFile& sink) {
  if (packagePath.empty()) return false;
  CFirmwareFile package;
  if (!package.Open(packagePath)) return false;
  std::u16string firmware;
  const bool written = package.SelectFirmware(&firmware, false) && CopyDeviceDescription(package, firmware, sink);
  if (package.IsOpen()) package.Close();
  return written;
}
