/*
 * Builds code image files byte by byte, numbers in little-endian order, and computes the CRCs and
 * the memory contents expected from them. The writers append to one growing buffer, so the order
 * of the Put calls is the file's layout. FillCrcSections has to run before WriteSectionFile, which
 * stores section data as it finds it. WriteImageFile and ReferenceMemoryImage share ImageBody but
 * spell out the image header separately, so a change to the magic or the 40 bytes after it must be
 * made in both.
 */
#include "testing/flash_image/FlashImage.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace korvel::testing::flash {
namespace {

void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Takes 64 bytes whatever the name's length: shorter names are filled with zeros, longer ones cut
// at 32 units, and a name of exactly 32 has no terminator.
void PutName(Bytes& out, const std::u16string& name) {
  for (std::size_t i = 0; i < 32; ++i) Put16(out, i < name.size() ? name[i] : 0);
}

bool EndsWithCrc(const std::u16string& name) {
  if (name.size() < 4 || name[name.size() - 4] != u'_') return false;
  std::string tail;
  // Clearing bit 0x20 turns lower case letters into upper case, so "_crc" matches as well as
  // "_CRC".
  for (std::size_t i = name.size() - 3; i < name.size(); ++i) tail.push_back(static_cast<char>(name[i] & ~0x20));
  return tail == "CRC";
}

}  // namespace

std::uint16_t ReferenceCrc(const Bytes& bytes) {
  // Augmented: the register takes each bit of the message, and 16 zero bits at the end push the last
  // data bits through.
  std::uint32_t reg = 0;
  auto shiftIn = [&reg](int bit) {
    // The top bit is read before the shift drops it, as it decides whether the polynomial is
    // applied.
    const bool top = (reg & 0x8000) != 0;
    reg = ((reg << 1) | static_cast<std::uint32_t>(bit)) & 0xFFFF;
    if (top) reg ^= 0x1021;
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t word = bytes[i] | (bytes[i + 1] << 8);
    for (int b = 15; b >= 0; --b) shiftIn((word >> b) & 1);
  }
  for (int b = 0; b < 16; ++b) shiftIn(0);
  return static_cast<std::uint16_t>(reg);
}

const Cipher& TestCipher() {
  static const Cipher cipher = {
      {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
      {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};
  return cipher;
}

Bytes Encipher(const Cipher& cipher, const Bytes& data) {
  Bytes in = data;
  // Rounds up to whole cipher blocks: 20 bytes become 32, while 32 stay 32 and empty data stays
  // empty.
  in.resize((in.size() + 15) / 16 * 16, 0);
  Bytes out(in.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  int m = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, cipher.key, cipher.iv);
  // The input already fills whole blocks; the library's own padding would add another 16 bytes.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(n + m));
  return out;
}

Bytes WriteSectionFile(int layout, std::uint32_t start, std::uint16_t bootVersion, const std::vector<Section>& sections,
                       const Cipher* cipher) {
  Bytes out;
  Put16(out, static_cast<std::uint32_t>(layout));
  Put32(out, start);
  // The header grows with the layout: 6 bytes for layout 1, 8 for layout 2, 10 for layout 3.
  if (layout >= 2) Put16(out, bootVersion);
  if (layout >= 3) Put16(out, 0);
  for (const Section& s : sections) {
    const Bytes stored = cipher != nullptr ? Encipher(*cipher, s.data) : s.data;
    PutName(out, s.name);
    PutName(out, s.attribute);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(stored.size()));
    Put32(out, s.address);
    // Taken from the data before enciphering, so 20 bytes stored as 32 still give a plain length
    // of 20. An explicit plainLength goes in unchecked, which lets a test write a length that
    // disagrees with the data.
    Put32(out, static_cast<std::uint32_t>(s.plainLength < 0 ? s.data.size() : s.plainLength));
    out.insert(out.end(), stored.begin(), stored.end());
  }
  return out;
}

void FillCrcSections(std::vector<Section>& sections) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // A CRC section marked "NoCRC" is passed over too: it is not filled and does not end the range
    // being gathered.
    if (sections[i].attribute == u"NoCRC" || !EndsWithCrc(sections[i].name)) continue;
    Bytes covered;
    for (std::size_t j = from; j < i; ++j) {
      if (sections[j].attribute == u"NoCRC") continue;
      Bytes words = sections[j].data;
      // The odd byte is dropped per section, before joining, to keep the next section's words
      // aligned: sections of 3 and 4 bytes contribute 2 and 4.
      if (words.size() % 2 != 0) words.pop_back();
      covered.insert(covered.end(), words.begin(), words.end());
    }
    const std::uint16_t crc = ReferenceCrc(covered);
    // Only the first two bytes are replaced; a longer CRC section keeps the rest of its data.
    if (sections[i].data.size() < 2) sections[i].data.resize(2);
    sections[i].data[0] = static_cast<std::uint8_t>(crc);
    sections[i].data[1] = static_cast<std::uint8_t>(crc >> 8);
    from = i + 1;
  }
}

namespace {
Bytes ImageBody(const Image& image, const Cipher* cipher) {
  Bytes body;
  // A logic image is returned as it is, even when a cipher is given.
  if (!image.code) return image.data;
  for (const Block& b : image.blocks) {
    const Bytes data = cipher != nullptr ? Encipher(*cipher, b.data) : b.data;
    // The stored size is written, padding included: an enciphered block of 20 bytes is listed as
    // 32.
    Put32(body, static_cast<std::uint32_t>(data.size()));
    Put32(body, b.address);
    body.insert(body.end(), data.begin(), data.end());
  }
  if (image.closingBlock) {
    Put32(body, 0);
    Put32(body, 0);
  }
  return body;
}
}  // namespace

Bytes WriteImageFile(const std::vector<Image>& images, std::int64_t count, const Cipher* cipher) {
  Bytes out;
  Put16(out, 4);
  Put16(out, 0x1234);
  Put32(out, 0x55667788);
  Put32(out, 0x99AABBCC);
  Put32(out, static_cast<std::uint32_t>(count < 0 ? static_cast<std::int64_t>(images.size()) : count));
  for (const Image& image : images) {
    const Bytes body = ImageBody(image, cipher);
    Put32(out,
          static_cast<std::uint32_t>(image.bodyLength < 0 ? static_cast<std::int64_t>(body.size()) : image.bodyLength));
    Put32(out, image.address);
    const char* magic = image.code ? "NIOS" : "FPGA";
    out.insert(out.end(), magic, magic + 4);
    for (int i = 0; i < 40; ++i) out.push_back(static_cast<std::uint8_t>(0xA0 + i));
    Put32(out, 0xDEADBEEF);  // the CRC field, recomputed by the reader
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

MemoryImage ReferenceMemoryImage(const std::vector<Image>& images) {
  // Every byte written, by address; later writes win.
  std::vector<std::pair<std::uint64_t, std::uint8_t>> writes;
  for (const Image& image : images) {
    std::uint64_t at = image.address;
    // With address 0 no header copy is made and the body itself starts at 0. Otherwise the copy
    // takes 4 + 40 + 4 = 48 bytes, and the body follows at address + 48.
    if (image.address != 0) {
      // The header copy from the magic on: magic, 40 kept bytes, the CRC.
      Bytes head;
      const char* magic = image.code ? "NIOS" : "FPGA";
      head.insert(head.end(), magic, magic + 4);
      for (int i = 0; i < 40; ++i) head.push_back(static_cast<std::uint8_t>(0xA0 + i));
      std::uint16_t crc = 0;
      if (image.code) {
        Bytes covered;
        for (const Block& b : image.blocks) {
          Put32(covered, static_cast<std::uint32_t>(b.data.size()));
          Put32(covered, b.address);
          Bytes words = b.data;
          if (words.size() % 2 != 0) words.pop_back();
          covered.insert(covered.end(), words.begin(), words.end());
        }
        // The closing block counts towards the CRC even when the image leaves it out, matching the
        // one appended to the body below.
        Put32(covered, 0);
        Put32(covered, 0);
        crc = ReferenceCrc(covered);
      } else {
        crc = ReferenceCrc(image.data);
      }
      Put32(head, crc);
      for (std::uint8_t b : head) writes.push_back({at++, b});
    }
    const Bytes body = ImageBody(image, nullptr);
    Bytes closed = body;
    if (image.code && !image.closingBlock) {
      Put32(closed, 0);
      Put32(closed, 0);
    }
    for (std::uint8_t b : closed) writes.push_back({at++, b});
  }
  MemoryImage memory;
  // Without writes there is no lowest address to take as base, so the result stays at base 0 with
  // no bytes.
  if (writes.empty()) return memory;
  std::uint64_t low = UINT64_MAX;
  std::uint64_t high = 0;
  for (const auto& w : writes) {
    low = std::min(low, w.first);
    high = std::max(high, w.first + 1);
  }
  memory.base = static_cast<std::uint32_t>(low);
  // The size is rounded up to an even number: writes from 0x10 to 0x14 span 5 bytes and give 6,
  // the last one left at 0xFF.
  memory.bytes.assign(static_cast<std::size_t>(high - low + 1) / 2 * 2, 0xFF);
  for (const auto& w : writes) memory.bytes[static_cast<std::size_t>(w.first - low)] = w.second;
  return memory;
}

}  // namespace korvel::testing::flash
