// The PNG pictures of 8-bit palette indexes this system stores its large pictures in, expanded straight
// into RGB32. The general reader gives the same pixels, but goes through an 8-bit image of its own and a
// conversion, which costs twice as long for the splash picture.
#include <QByteArray>
#include <array>
#include <cstring>

#include "platform/ui/dc.h"

namespace korvel::ui {
namespace {

constexpr BYTE kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Larger pictures are left to the general reader, with its own limits of size and allocation.
constexpr std::uint64_t kMaxPixels = 8u << 20;
constexpr std::uint32_t kMaxSide = 65535;

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::uint32_t Crc(const BYTE* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t BigEndian(const BYTE* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool Is(const BYTE* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

}  // namespace

std::optional<QImage> DecodePlainPalettePng(const BYTE* data, std::size_t size) {
  if (data == nullptr || size < sizeof(kSignature) || std::memcmp(data, kSignature, sizeof(kSignature)) != 0)
    return std::nullopt;
  std::uint32_t width = 0, height = 0;
  std::array<QRgb, 256> palette{};
  std::size_t colours = 0;
  int dotsPerMeterX = 0, dotsPerMeterY = 0;
  QByteArray packed(4, '\0');  // the size the indexes inflate to, as qUncompress expects in front
  bool header = false, image = false, resolution = false;
  std::size_t pos = sizeof(kSignature);
  for (;;) {
    if (size - pos < 12) return std::nullopt;
    const std::uint32_t length = BigEndian(data + pos);
    if (length > size - pos - 12) return std::nullopt;
    const BYTE* type = data + pos + 4;
    const BYTE* body = data + pos + 8;
    if (Crc(type, length + 4) != BigEndian(body + length)) return std::nullopt;
    pos += 12 + std::size_t{length};
    if (!header) {
      // The header first: 8-bit palette indexes, no interlacing.
      if (!Is(type, "IHDR") || length != 13 || body[8] != 8 || body[9] != 3 || body[10] != 0 || body[11] != 0 ||
          body[12] != 0) {
        return std::nullopt;
      }
      width = BigEndian(body);
      height = BigEndian(body + 4);
      if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
          std::uint64_t{width} * height > kMaxPixels) {
        return std::nullopt;
      }
      header = true;
    } else if (Is(type, "PLTE")) {
      if (colours != 0 || image || length == 0 || length % 3 != 0 || length / 3 > 256) return std::nullopt;
      colours = length / 3;
      for (std::size_t i = 0; i < colours; ++i) palette[i] = qRgb(body[3 * i], body[3 * i + 1], body[3 * i + 2]);
    } else if (Is(type, "pHYs")) {
      if (length != 9 || image || resolution) return std::nullopt;
      resolution = true;
      if (body[8] == 1) {  // per metre, as the general reader keeps it
        dotsPerMeterX = static_cast<int>(BigEndian(body));
        dotsPerMeterY = static_cast<int>(BigEndian(body + 4));
      }
    } else if (Is(type, "IDAT")) {  // the chunks of the image follow each other: PLTE and pHYs come before
      if (colours == 0) return std::nullopt;
      packed.append(reinterpret_cast<const char*>(body), length);
      image = true;
    } else if (Is(type, "IEND")) {
      break;
    } else {
      // Transparency, colour space, text and every other chunk: the general reader knows what they mean.
      return std::nullopt;
    }
  }
  if (!image) return std::nullopt;
  const std::uint64_t rowBytes = std::uint64_t{width} + 1;  // each row starts with its filter type
  const std::uint64_t expected = rowBytes * height;
  for (int i = 0; i < 4; ++i) packed[i] = static_cast<char>((expected >> (24 - 8 * i)) & 0xFF);
  const QByteArray indexes = qUncompress(packed);
  if (static_cast<std::uint64_t>(indexes.size()) != expected) return std::nullopt;
  QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (picture.isNull()) return std::nullopt;
  const auto* row = reinterpret_cast<const BYTE*>(indexes.constData());
  for (std::uint32_t y = 0; y < height; ++y, row += rowBytes) {
    if (row[0] != 0) return std::nullopt;  // filtered rows: the general reader
    auto* out = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y)));
    for (std::uint32_t x = 0; x < width; ++x) {
      const BYTE index = row[1 + x];
      if (index >= colours) return std::nullopt;
      out[x] = palette[index];
    }
  }
  if (dotsPerMeterX > 0) picture.setDotsPerMeterX(dotsPerMeterX);
  if (dotsPerMeterY > 0) picture.setDotsPerMeterY(dotsPerMeterY);
  return picture;
}

}  // namespace korvel::ui
