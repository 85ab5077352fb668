#pragma once
// Writes code image files as a package's builder would, without the container's code: the tests load
// what this writes and compare with what they put in.
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testing::flash {

using Bytes = std::vector<std::uint8_t>;

// The image CRC computed bit by bit in its augmented form: every 16-bit little-endian word shifted in
// most significant bit first, then one zero word. Odd last bytes are left out.
std::uint16_t ReferenceCrc(const Bytes& bytes);

struct Section {
  std::u16string name;
  std::u16string attribute;
  std::uint32_t address = 0;
  Bytes data;
  // The plain length; -1: the data's size.
  std::int64_t plainLength = -1;
};

// A test key and initialisation vector for enciphered variants.
struct Cipher {
  std::uint8_t key[16];
  std::uint8_t iv[16];
};
const Cipher& TestCipher();
// AES-128-CBC of `data` padded with zeros to 16 bytes.
Bytes Encipher(const Cipher& cipher, const Bytes& data);

// Layouts 1 to 3. With `cipher` the section data is stored enciphered (padded), the plain length kept.
Bytes WriteSectionFile(int layout, std::uint32_t start, std::uint16_t bootVersion, const std::vector<Section>& sections,
                       const Cipher* cipher = nullptr);
// Stores in every CRC section (name ending "_CRC") the CRC of the sections since the previous one (not
// counting "NoCRC" ones), when they lie back to back: the value the container must accept.
void FillCrcSections(std::vector<Section>& sections);

struct Block {
  std::uint32_t address = 0;
  Bytes data;
};
struct Image {
  bool code = true;
  std::uint32_t address = 0;
  std::vector<Block> blocks;     // code image
  bool closingBlock = true;      // code image: a zero-length block ends the list
  Bytes data;                    // logic image
  std::int64_t bodyLength = -1;  // -1: what the image holds
};
// Layout 4. `count` -1: the number of images. With `cipher` the blocks are stored enciphered.
Bytes WriteImageFile(const std::vector<Image>& images, std::int64_t count = -1, const Cipher* cipher = nullptr);

// The memory image the container must build from `images` (plain): base address and bytes, 0xFF where
// nothing was written.
struct MemoryImage {
  std::uint32_t base = 0;
  Bytes bytes;
};
MemoryImage ReferenceMemoryImage(const std::vector<Image>& images);

}  // namespace korvel::testing::flash
