/*
 * Builds a two-part code image in memory, closes both parts with their CRCs and wraps it as the
 * single image of a package entry taken from the simulated controller's variant.
 */
#include "testing/flash_image/DownloadPackage.h"

#include <vector>

#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/FlashImage.h"

namespace korvel::testing::flash {

bool WriteDownloadPackage(const std::string& path, std::uint16_t software) {
  // Sections in units of the record address.
  std::vector<Section> sections = {{u"B_Boot", u"", 0x0000, Bytes(64, 0x11)},
                                   {u"B_CRC", u"", 0x0040, {0, 0}},
                                   {u"P_Main", u"", 0x1000, Bytes(300, 0x22)},
                                   {u"P_CRC", u"", 0x112C, {0, 0}}};
  // Must run before the image is written, which copies the CRC bytes as they stand. The addresses
  // follow the sizes: 0x1000 plus 300 bytes (0x12C) gives 0x112C.
  FillCrcSections(sections);
  const Bytes image = WriteSectionFile(2, 0, kDownloadBootVersion, sections);
  FirmwarePackageEntry entry = VariantEntry(FirmwarePackageVariant::SimulationIdentity);
  entry.softwareVersion = software;
  entry.images = {{"VantraCode.msdc", std::string(image.begin(), image.end())}};
  return WriteFirmwarePackage(path, {entry});
}

}  // namespace korvel::testing::flash
