// XDC files: the document, every profile operation of the slave profile and of the first nodes, the
// writers on the loaded document and the document stored and loaded again.
#include <cstdint>
#include <string>

#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "fuzz_util.h"
#include "platform/archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemFile input(data, size);
  CParameterExportImportReportHandling report;
  CXdcParameterFile file;
  file.SetReportHandling(&report);
  if (!file.ReadFromFile(nullptr, &input, nullptr)) return 0;
  CFileInfo fileInfo;
  CComments comments;
  CDeviceInfo deviceInfo;
  CDeviceCommissioning commissioning;
  CDummyUsage dummy;
  CObjectDictionary dictionary;
  file.ReadFileInfo(nullptr, &fileInfo, nullptr);
  file.ReadComments(nullptr, &comments, nullptr);
  file.ReadDeviceInfo(nullptr, &deviceInfo, nullptr);
  file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr);
  file.ReadDummyUsage(&dummy);
  file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
  std::uint16_t words[4] = {};
  file.GetFirmwareVersion(words[0], words[1], words[2], words[3]);
  std::int32_t nodes = 0;
  file.GetNodeCount(&nodes);
  for (int node = 0; node < 3; ++node) {
    CFileInfo nodeFile;
    CDeviceInfo nodeDevice;
    CDeviceCommissioning nodeCommissioning;
    CDummyUsage nodeDummy;
    CObjectDictionary nodeDictionary;
    file.ReadNodeFileInfo(nullptr, node, &nodeFile, nullptr);
    file.ReadNodeDeviceInfo(node, &nodeDevice, nullptr);
    file.ReadNodeDeviceCommissioning(node, &nodeCommissioning, nullptr);
    file.ReadNodeDummyUsage(node, &nodeDummy);
    file.ReadNodeObjectDictionary(nullptr, node, &nodeDictionary, nullptr);
    file.WriteNodeDeviceInfo(node, &nodeDevice, nullptr);
    file.WriteNodeFileInfo(node, &nodeFile, nullptr);
    file.WriteNodeObjectDictionary(nullptr, node, &nodeDictionary, nullptr);
  }
  file.WriteDeviceInfo(nullptr, &deviceInfo, nullptr);
  file.WriteFileInfo(nullptr, &fileInfo, nullptr);
  file.WriteDeviceCommissioning(nullptr, &commissioning, nullptr);
  file.WriteDummyUsage(&dummy);
  file.CreateObjectEntries(&dictionary, nullptr);
  file.WriteObjectDictionary(nullptr, &dictionary, nullptr);
  CMemFile stored;
  if (!file.WriteToFile(nullptr, &stored, nullptr)) __builtin_trap();
  stored.SeekToBegin();
  CXdcParameterFile reread;
  reread.ReadFromFile(nullptr, &stored, nullptr);
  return 0;
}
