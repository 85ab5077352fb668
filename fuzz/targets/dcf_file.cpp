// DCF files (and every INI-style device file): the parser, the readers of every section and of the
// object dictionary, the update in place and a new file built from what was read. A file that loads is
// written back, and what was written loads and writes back the same bytes; an updated file reads the
// dictionary that was written into it, and a new file gives back the texts of its records. Read as an
// import reads a file of another tool (values relative to a node id the first byte gives, compact objects
// with their value and name sections), a dictionary written anew reads back with the same entries.
#include <cstdint>
#include <memory>
#include <string>

#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "fuzz_util.h"
#include "platform/archive/archive.h"

namespace {

std::string Store(CDcfParameterFile& file) {
  CMemFile memory;
  if (!file.WriteToFile(nullptr, &memory, nullptr)) __builtin_trap();
  const std::vector<BYTE> bytes = memory.Detach();
  return {bytes.begin(), bytes.end()};
}

int Load(CDcfParameterFile& file, const std::string& bytes) {
  CMemFile memory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  return file.ReadFromFile(nullptr, &memory, nullptr);
}

// The section records of a file.
struct Records {
  CFileInfo fileInfo;
  CToolInfos toolInfos;
  CComments comments;
  CDeviceInfo deviceInfo;
  CDeviceCommissioning commissioning;
  CDummyUsage dummy;
};

// The bytes of a new file of the records and the dictionary.
std::string Built(Records& r, CObjectDictionary& dictionary) {
  CDcfParameterFile built;
  if (!built.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                          &dictionary, nullptr)) {
    __builtin_trap();
  }
  return Store(built);
}

// Every entry of `read` is in `back` with its name, data type, access and the value it holds.
bool SameEntries(CObjectDictionary& read, CObjectDictionary& back) {
  std::size_t count = 0;
  std::unique_ptr<CObjectEntryWalker> walker(read.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    const CObjectEntry& entry = *walker->Current();
    const CObjectEntry* other = back.FindEntry(entry.GetIndex(), entry.GetSubIndex());
    if (other == nullptr || other->GetName() != entry.GetName() || other->GetDataType() != entry.GetDataType() ||
        other->GetAccessType() != entry.GetAccessType()) {
      return false;
    }
    CStdStr<WCHAR> value;
    CStdStr<WCHAR> otherValue;
    if (entry.GetStoredValueText(value) != other->GetStoredValueText(otherValue) || value != otherValue) return false;
    ++count;
  }
  std::size_t backCount = 0;
  std::unique_ptr<CObjectEntryWalker> backWalker(back.CreateWalker());
  for (bool more = backWalker->First(); more; more = backWalker->Next()) ++backCount;
  return count == backCount;
}

// The file read as an import reads it, written anew and read again.
void ImportRoundTrip(const std::string& input, std::uint8_t nodeId) {
  CParameterExportImportReportHandling report;
  CDcfParameterFile file;
  file.SetReportHandling(&report);
  file.SetOutsideFile(true);
  file.SetTargetNodeId(nodeId);
  if (!Load(file, input)) return;
  CObjectDictionary dictionary;
  dictionary.filter.allowInternal = 1;
  if (!file.ReadObjectDictionary(nullptr, &dictionary, nullptr)) return;
  std::uint16_t words[4] = {};
  file.GetImportFirmwareVersion(words, [](std::uint16_t current[4]) {
    current[0] = 1;
    return true;
  });
  Records r;
  CDcfParameterFile reread;
  reread.SetOutsideFile(true);
  if (!Load(reread, Built(r, dictionary))) __builtin_trap();
  CObjectDictionary back;
  back.filter.allowInternal = 1;
  if (!reread.ReadObjectDictionary(nullptr, &back, nullptr) || !SameEntries(dictionary, back)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(korvel::fuzz::Text(data, size));
  ImportRoundTrip(input, size > 0 ? static_cast<std::uint8_t>(data[0] & 0x7F) : 0);
  CParameterExportImportReportHandling report;
  CDcfParameterFile file;
  file.SetReportHandling(&report);
  if (!Load(file, input)) return 0;
  Records r;
  CObjectDictionary dictionary;
  dictionary.filter.allowInternal = 1;
  file.ReadFileInfo(nullptr, &r.fileInfo, nullptr);
  file.ReadToolInfos(nullptr, &r.toolInfos, nullptr);
  file.ReadComments(nullptr, &r.comments, nullptr);
  file.ReadDeviceInfo(nullptr, &r.deviceInfo, nullptr);
  file.ReadDeviceCommissioning(nullptr, &r.commissioning, nullptr);
  file.ReadDummyUsage(&r.dummy, nullptr);
  std::uint16_t words[4] = {};
  file.GetFirmwareVersion(words[0], words[1], words[2], words[3]);
  const int dictionaryRead = file.ReadObjectDictionary(nullptr, &dictionary, nullptr);

  // Loaded and written, the file is at a fixed point.
  const std::string once = Store(file);
  CDcfParameterFile again;
  if (!Load(again, once) || Store(again) != once) __builtin_trap();

  // The update in place, and a new file of what was read, which reads back.
  file.WriteFileInfo(nullptr, &r.fileInfo, nullptr);
  file.WriteDeviceInfo(nullptr, &r.deviceInfo, nullptr);
  file.WriteToolInfos(nullptr, &r.toolInfos, nullptr);
  file.WriteDeviceCommissioning(nullptr, &r.commissioning, nullptr);
  const int updated = file.WriteObjectDictionary(nullptr, &dictionary, nullptr);
  // An updated file loads, and a dictionary that was read (and written back) reads again.
  CDcfParameterFile update;
  if (!Load(update, Store(file))) __builtin_trap();
  CObjectDictionary updatedDictionary;
  updatedDictionary.filter.allowInternal = 1;
  if (dictionaryRead && updated && !update.ReadObjectDictionary(nullptr, &updatedDictionary, nullptr)) __builtin_trap();
  CDcfParameterFile reread;
  if (!Load(reread, Built(r, dictionary))) __builtin_trap();
  CObjectDictionary back;
  reread.ReadObjectDictionary(nullptr, &back, nullptr);
  // The texts of the records come back as they were written.
  CFileInfo fileBack;
  CDeviceInfo deviceBack;
  CDeviceCommissioning commissioningBack;
  reread.ReadFileInfo(nullptr, &fileBack, nullptr);
  reread.ReadDeviceInfo(nullptr, &deviceBack, nullptr);
  reread.ReadDeviceCommissioning(nullptr, &commissioningBack, nullptr);
  if (fileBack.Description != r.fileInfo.Description || fileBack.CreatedBy != r.fileInfo.CreatedBy ||
      deviceBack.VendorName != r.deviceInfo.VendorName || deviceBack.ProductName != r.deviceInfo.ProductName ||
      deviceBack.OrderCode != r.deviceInfo.OrderCode || commissioningBack.NodeName != r.commissioning.NodeName ||
      commissioningBack.NetworkName != r.commissioning.NetworkName) {
    __builtin_trap();
  }
  return 0;
}
