// Picture bytes as a bitmap loads them (resources, files): what the direct palette expansion gives must be
// what the general reader gives for the same bytes.
#include <QImage>
#include <cstdint>
#include <optional>

#include "platform/ui/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<QImage> direct = korvel::ui::DecodePlainPalettePng(data, size);
  if (!direct) return 0;
  const QImage general = QImage::fromData(data, static_cast<int>(size));
  if (general.isNull() || general.convertToFormat(QImage::Format_RGB32) != *direct) __builtin_trap();
  return 0;
}
