// XDC files: the document, every profile operation of the slave profile and of the first nodes, the
// writers on the loaded document and the document stored and loaded again; and the dictionary read,
// written into an XDC built from the skeleton and read from it again, the same entry for entry.
#include <cstdint>
#include <memory>
#include <string>

#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "fuzz_util.h"
#include "platform/archive/archive.h"

namespace {

// What an XDC built from the skeleton keeps of an entry: all of it, limits and the access types rwr and
// rww included, but a constant as mapped into no PDO (the writer's rule).
std::u16string Held(const CObjectEntry& entry) {
  std::u16string text = entry.GetName() + u"|" + entry.GetDefaultValue() + u"|" + entry.GetObjFlags() + u"|" +
                        entry.GetLowLimit() + u"|" + entry.GetHighLimit();
  for (const std::int64_t number :
       {std::int64_t{entry.GetIndex()}, std::int64_t{entry.GetSubIndex()}, std::int64_t{entry.GetObjectType()},
        std::int64_t{entry.GetDataType()}, std::int64_t{entry.GetAccessType()},
        std::int64_t{entry.GetAccessType() == korvel::exchange::kAccessConst ? 0 : entry.GetPdoMapping()},
        std::int64_t{entry.GetValueSize()}}) {
    text += u"|" + korvel::text::Utf8ToUtf16(std::to_string(number));
  }
  for (std::uint32_t i = 0; i < entry.GetValueSize(); ++i) text += static_cast<char16_t>(entry.GetValue()[i]);
  return text;
}

std::u16string Held(CObjectDictionary& dictionary) {
  std::u16string text;
  const std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) text += Held(*walker->Current()) + u"\n";
  return text;
}

void RoundTrip(CObjectDictionary& dictionary) {
  CXdcParameterFile built;
  if (!built.LoadSkeleton(nullptr) || !built.CreateObjectEntries(&dictionary, nullptr) ||
      !built.WriteObjectDictionary(nullptr, &dictionary, nullptr)) {
    return;
  }
  CMemFile stored;
  if (!built.WriteToFile(nullptr, &stored, nullptr)) __builtin_trap();
  stored.SeekToBegin();
  CXdcParameterFile reread;
  CObjectDictionary back;
  back.filter.allowInternal = 1;
  if (!reread.ReadFromFile(nullptr, &stored, nullptr) || !reread.ReadObjectDictionary(nullptr, &back, nullptr) ||
      Held(back) != Held(dictionary)) {
    __builtin_trap();
  }
}

}  // namespace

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
  // As the processes read: the entries named "Internal..." (the sub-index 0 of structures) go with the others.
  dictionary.filter.allowInternal = 1;
  file.ReadFileInfo(nullptr, &fileInfo, nullptr);
  file.ReadComments(nullptr, &comments, nullptr);
  file.ReadDeviceInfo(nullptr, &deviceInfo, nullptr);
  file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr);
  file.ReadDummyUsage(&dummy);
  if (file.ReadObjectDictionary(nullptr, &dictionary, nullptr)) RoundTrip(dictionary);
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
