// Code images: the file a firmware package carries, read into flash sections as stored and with a test
// key, then selected, CRC-checked, CRC-updated and enciphered as the download methods use them.
#include <cstddef>
#include <cstdint>

#include "dtm/vantra/firmware/FlashFile.h"
#include "platform/archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const BYTE key[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                               0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  for (const BYTE* withKey : {static_cast<const BYTE*>(nullptr), key}) {
    CMemFile file(data, size);
    CFlashFile image;
    image.SetKey(withKey);
    if (!image.Load(file, withKey != nullptr)) continue;
    CFlashSectionList selected;
    for (char16_t group : {u'B', u'P', u'S', u'U', u'W'}) image.SelectSections(group, false, selected);
    image.CheckCrcSections();
    image.UpdateCrcSections();
    BYTE serial[8] = {};
    image.WriteSectionData(u"W_Serial_Nr", serial, 8);
    image.SetKey(key);
    image.EncipherSections();
    image.SetKey(nullptr);
  }
  return 0;
}
