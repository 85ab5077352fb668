// Firmware packages: files from a pool any caller registers. Opened with the Vantra family's reader, every
// entry listed, its manifest and description read, checked and searched, as the adjustment and the update
// wizard read them; then through the adjustment's own readers: the package's version words, its device
// description by path (a single entry, no dialog) and by the words of a version file that points at it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = korvel::fuzz::ScratchFolder() + "/package.bin";
  static const std::u16string widePath = korvel::text::Utf8ToUtf16(path);
  korvel::fuzz::WriteFile(path, data, size);
  CVantraFirmwareFile file;
  if (!file.Open(widePath)) return 0;
  std::vector<std::u16string> names;
  file.ListFirmwares(names);
  if (names.size() > 64) names.resize(64);
  for (const std::u16string& name : names) {
    CFirmwareInfo info;
    file.ReadSummary(name, &info);
    file.CheckFirmware(name, false);
    CMemFile description;
    file.ReadFile(name + u"\\Parameter\\", u"DeviceDescription.xdd", description);
    std::vector<char> text;
    std::size_t start = 0;
    ReadMemoryFileText(&description, text, start);
  }
  file.FindStorage(u"VantraFirmware1");
  std::u16string chosen;
  file.SelectFirmware(&chosen, false);
  file.Close();

  CDtmVantraApplicationAdjustment adjustment;
  WORD words[4] = {};
  adjustment.GetPackageVersion(widePath, &words[0], &words[1], &words[2], &words[3]);
  CMemFile byPath;
  adjustment.ReadDeviceDescriptionFile(widePath, byPath);
  CFirmwareInfo record = CFirmwareInfo::OfVersions(words[0], words[1], words[2], words[3]);
  record.SetPackagePath(widePath);
  adjustment.StoreVersionFile(record);
  CMemFile byWords;
  adjustment.ReadDeviceDescription(words[0], words[1], words[2], words[3], byWords);
  return 0;
}
