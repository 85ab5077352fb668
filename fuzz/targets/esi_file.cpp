// ESI files: the identification, the version lines and the object dictionary built from the data types
// (records flattened, arrays expanded, types referring back to themselves, values as data bytes), of the
// first device and of one chosen by its numbers.
#include <cstdint>

#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "fuzz_util.h"
#include "platform/archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemFile input(data, size);
  CParameterExportImportReportHandling report;
  CEsiParameterFile file;
  file.SetReportHandling(&report);
  if (!file.ReadFromFile(nullptr, &input, nullptr)) return 0;
  CDeviceInfo deviceInfo;
  CComments comments;
  CFileInfo fileInfo;
  CObjectDictionary dictionary;
  file.ReadDeviceInfo(nullptr, &deviceInfo, nullptr);
  file.ReadComments(nullptr, &comments, nullptr);
  file.ReadFileInfo(nullptr, &fileInfo, nullptr);
  file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
  // A second reading rebuilds the type table from the start; the device chosen by the identity read
  // (in a file of several, the first of those numbers), and one the file may not describe.
  file.SelectDevice(deviceInfo.ProductNumber, deviceInfo.RevisionNumber);
  file.ReadComments(nullptr, &comments, nullptr);
  file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
  file.SelectDevice(deviceInfo.ProductNumber, deviceInfo.RevisionNumber + 1);
  file.ReadDeviceInfo(nullptr, &deviceInfo, nullptr);
  file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
  return 0;
}
