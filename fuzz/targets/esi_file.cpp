// ESI files: the identification, the version lines and the object dictionary built from the data types
// (records flattened, arrays expanded, types referring back to themselves).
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
  // A second reading rebuilds the type table from the start.
  file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
  return 0;
}
