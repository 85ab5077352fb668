// Pictures and documents from firmware packages and device descriptions: the first byte picks the path:
// base64 text of a bitmap (the picture static's image text), picture bytes of any format with GIF
// animations frame by frame (the animated picture, held within its limits of decoded size and frames, or
// refused with the reason), or UTF-16 bytes of an HTML read-me.
#include <cstdint>
#include <string>

#include "dtm/vantra/support_ui/FileViewers.h"
#include "dtm/vantra/support_ui/Pictures.h"
#include "platform/ui/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t path = data[0] % 3;
  ++data;
  --size;
  if (path == 0) {
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    const QImage image = DecodeBase64Bitmap(text);
    if (!image.isNull() && (image.width() <= 0 || image.height() <= 0)) __builtin_trap();
  } else if (path == 1) {
    korvel::ui::AnimatedImage picture;
    if (picture.LoadFromData(data, size)) {
      // Within the limits, whatever the file describes.
      if (picture.FrameCount() > korvel::ui::AnimatedImage::kMaxFrames) __builtin_trap();
      qint64 decoded = 0;
      for (int i = 0; i < picture.FrameCount(); ++i) {
        if (picture.Frame(i).isNull() || picture.Delay(i) < 0) __builtin_trap();
        decoded += picture.Frame(i).sizeInBytes();
      }
      if (decoded > korvel::ui::AnimatedImage::kMaxDecodedBytes) __builtin_trap();
    } else if (picture.Refusal().empty()) {
      __builtin_trap();
    }
  } else {
    const std::u16string text = DecodeUtf16Document(data, size);
    if (text.size() > size / 2) __builtin_trap();
  }
  return 0;
}
