#include "dtm/vantra/firmware/VantraApplicationAdjustment.h"

#include "dtm/vantra/firmware/FirmwareFile.h"

namespace {

// Empties the sink; false when it cannot be (it would mix old bytes with a new description).
bool EmptySink(CFile& sink) {
  try {
    sink.SetLength(0);
    sink.Seek(0, CFile::begin);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool CopyDeviceDescription(CFirmwareFile& file, const std::u16string& firmwareStorage, CFile& sink) {
  if (!EmptySink(sink)) return false;
  // The stream is read whole into a buffer of its own first: a read or a sink that fails half-way must
  // leave no part of a description that a caller could take for the whole one.
  CMemFile description;
  if (!file.ReadFile(firmwareStorage + u"\\Parameter\\", u"DeviceDescription.xdd", description)) return false;
  try {
    const auto bytes = description.GetData();
    if (!bytes.empty()) sink.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    sink.SeekToBegin();
  } catch (...) {
    EmptySink(sink);
    return false;
  }
  return true;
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
