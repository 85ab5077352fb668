// lrp files: the header and the records through the archive, then every read operation on what was read.
#include <cstdint>

#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "fuzz_util.h"
#include "platform/archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemFile input(data, size);
  CParameterExportImportReportHandling report;
  CLrpParameterFile file;
  file.SetReportHandling(&report);
  const int loaded = file.ReadFromFile(nullptr, &input, nullptr);
  // A file that fails to load reports it; one that loads has its objects.
  if (loaded == 0 && report.GetFileError() == nullptr) __builtin_trap();
  CFileInfo fileInfo;
  CToolInfos toolInfos;
  CDeviceCommissioning commissioning;
  CObjectDictionary dictionary;
  file.ReadFileInfo(nullptr, &fileInfo, nullptr);
  file.ReadToolInfos(nullptr, &toolInfos, nullptr);
  file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr);
  if (loaded != 0 && !file.ReadObjectDictionary(nullptr, &dictionary, nullptr)) __builtin_trap();
  return 0;
}
