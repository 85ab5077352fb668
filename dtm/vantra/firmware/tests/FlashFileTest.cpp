// The code image container against files written by the test writer, which shares none of its code.
#include "dtm/vantra/firmware/FlashFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/archive/archive.h"
#include "testing/flash_image/FlashImage.h"

namespace {

namespace flash = korvel::testing::flash;
using flash::Bytes;

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Loads from memory, deciphering exactly when a key is given. The key is taken away again before
// returning, so a later call on the same file that needs one must set it itself; several tests
// count on that call failing.
bool LoadBytes(CFlashFile& file, const Bytes& bytes, const BYTE* key = nullptr) {
  CMemFile memory(bytes.data(), bytes.size());
  file.SetKey(key);
  const bool ok = file.Load(memory, key != nullptr);
  file.SetKey(nullptr);
  return ok;
}

// A list of pointers to sections that the file itself holds, taken to allow access by index. Take
// a new one after each load.
std::vector<const CFlashSection*> Sections(const CFlashFile& file) {
  return {file.GetSections().Sections().begin(), file.GetSections().Sections().end()};
}

// The test cipher's vector reaches the container through its setting.
class CipherVector {
 public:
  // Writes the 16 bytes as 32 hexadecimal digits into an environment variable, which applies to
  // the whole process. The object must live as long as anything is enciphered or deciphered; its
  // end removes the variable, without restoring an earlier value.
  explicit CipherVector(const BYTE* iv) {
    std::string hex;
    for (int i = 0; i < 16; ++i) {
      // Two digits and the closing zero. The "%02x" keeps the leading zero, so 0x0a gives "0a" and
      // each byte stays two digits wide.
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", iv[i]);
      hex += digits;
    }
    setenv("KORVEL_FIRMWARE_CIPHER_IV", hex.c_str(), 1);
  }
  ~CipherVector() { unsetenv("KORVEL_FIRMWARE_CIPHER_IV"); }
};

TEST(FlashCrc, WholeWordsOnlyAndTheKnownValues) {
  struct Case {
    const char* text;
    // For "ab" the expected value comes from FlashCrc16 itself, so the comparison that tells
    // something there is the one with ReferenceCrc.
    WORD expected;
  } cases[] = {{"", 0}, {"abcd", 0x83CA}, {"ab", FlashCrc16(reinterpret_cast<const BYTE*>("ab"), 2)}};
  for (const Case& c : cases) {
    const Bytes bytes = Text(c.text);
    EXPECT_EQ(FlashCrc16(bytes.data(), bytes.size()), c.expected) << c.text;
    EXPECT_EQ(flash::ReferenceCrc(bytes), c.expected) << c.text;
  }
  // "abc" covers only the word "ab".
  EXPECT_EQ(FlashCrc16(reinterpret_cast<const BYTE*>("abc"), 3), FlashCrc16(reinterpret_cast<const BYTE*>("ab"), 2));
  // Rules out that the equality above holds only because both results are 0.
  EXPECT_NE(FlashCrc16(reinterpret_cast<const BYTE*>("ab"), 2), 0);
  std::mt19937 random(7);
  // Odd sizes are included on purpose: of 17 bytes only 8 words count and the last byte is left
  // out. The fixed seed gives the same bytes in every run.
  for (int size : {2, 17, 256, 1001}) {
    Bytes bytes(static_cast<std::size_t>(size));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    EXPECT_EQ(FlashCrc16(bytes.data(), bytes.size()), flash::ReferenceCrc(bytes)) << size;
  }
}

TEST(FlashCipher, AesCbcAgainstTheNistVectors) {
  // NIST SP 800-38A, F.2.1 and F.2.2 (CBC-AES128).
  const BYTE key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  BYTE iv[16];
  // The vector of the published example is the bytes 0 to 15 in order.
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<BYTE>(i);
  const Bytes plain = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96, 0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a,
                       0xae, 0x2d, 0x8a, 0x57, 0x1e, 0x03, 0xac, 0x9c, 0x9e, 0xb7, 0x6f, 0xac, 0x45, 0xaf, 0x8e, 0x51,
                       0x30, 0xc8, 0x1c, 0x46, 0xa3, 0x5c, 0xe4, 0x11, 0xe5, 0xfb, 0xc1, 0x19, 0x1a, 0x0a, 0x52, 0xef,
                       0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17, 0xad, 0x2b, 0x41, 0x7b, 0xe6, 0x6c, 0x37, 0x10};
  const Bytes cipher = {0x76, 0x49, 0xab, 0xac, 0x81, 0x19, 0xb2, 0x46, 0xce, 0xe9, 0x8e, 0x9b, 0x12, 0xe9, 0x19, 0x7d,
                        0x50, 0x86, 0xcb, 0x9b, 0x50, 0x72, 0x19, 0xee, 0x95, 0xdb, 0x11, 0x3a, 0x91, 0x76, 0x78, 0xb2,
                        0x73, 0xbe, 0xd6, 0xb8, 0xe3, 0xc1, 0x74, 0x3b, 0x71, 0x16, 0xe6, 0x9e, 0x22, 0x22, 0x95, 0x16,
                        0x3f, 0xf1, 0xca, 0xa1, 0x68, 0x1f, 0xac, 0x09, 0x12, 0x0e, 0xca, 0x30, 0x75, 0x86, 0xe1, 0xa7};
  // Must be in place before the first call, as the functions take only the key as a parameter and
  // find the vector through the setting.
  CipherVector vector(iv);
  std::vector<BYTE> out;
  ASSERT_TRUE(FlashEncipher(key, plain.data(), plain.size(), out));
  EXPECT_EQ(Bytes(out.begin(), out.end()), cipher);
  ASSERT_TRUE(FlashDecipher(key, cipher.data(), cipher.size(), out));
  EXPECT_EQ(Bytes(out.begin(), out.end()), plain);
  // Zero padding to the block: 17 bytes become 32, the first block as above.
  ASSERT_TRUE(FlashEncipher(key, plain.data(), 17, out));
  ASSERT_EQ(out.size(), 32u);
  // In CBC the first block depends on key, vector and its own 16 bytes only, so it is unchanged
  // although the input now ends after 17 bytes.
  EXPECT_TRUE(std::equal(cipher.begin(), cipher.begin() + 16, out.begin()));
  EXPECT_FALSE(FlashEncipher(nullptr, plain.data(), plain.size(), out));
  EXPECT_FALSE(FlashDecipher(nullptr, plain.data(), plain.size(), out));
}

TEST(FlashFileSections, EdgeCasesOfTheSectionLayouts) {
  CFlashFile file;
  // An empty layout 1 file.
  ASSERT_TRUE(LoadBytes(file, flash::WriteSectionFile(1, 0x1234, 0, {})));
  EXPECT_EQ(file.GetSections().GetCount(), 0u);
  EXPECT_EQ(file.GetSections().m_dwStart, 0x1234u);
  // A value that no file here contains, so the 0 below must have been stored by the call.
  WORD boot = 99;
  file.GetBootVersion(boot);
  EXPECT_EQ(boot, 0);

  // A stored length of 0 ends the list although more follows; a truncated last section is dropped.
  std::vector<flash::Section> sections = {
      {u"P_One", u"", 0x100, {1, 2, 3, 4}}, {u"P_Empty", u"", 0x104, {}}, {u"P_Two", u"", 0x108, {5, 6}}};
  // P_Empty has a stored length of 0 and ends the list, so P_Two behind it is never read and one
  // section remains. The load still succeeds.
  ASSERT_TRUE(LoadBytes(file, flash::WriteSectionFile(2, 0, 0x0203, sections)));
  ASSERT_EQ(file.GetSections().GetCount(), 1u);
  file.GetBootVersion(boot);
  EXPECT_EQ(boot, 0x0203);
  // P_Empty has to go first, or the list would end there and the cut would never be reached. Then
  // one byte is missing from P_Two, and the whole section is dropped instead of being kept short.
  sections.erase(sections.begin() + 1);
  Bytes cut = flash::WriteSectionFile(3, 0, 1, sections);
  cut.pop_back();
  ASSERT_TRUE(LoadBytes(file, cut));
  ASSERT_EQ(file.GetSections().GetCount(), 1u);
  EXPECT_EQ(Sections(file)[0]->m_sName, u"P_One");
  EXPECT_EQ(Sections(file)[0]->m_dwAddress, 0x100u);

  // A layout other than 1 to 4, and a header cut short, fail.
  Bytes bad = flash::WriteSectionFile(2, 0, 0, {});
  // The first byte of the file holds the layout number.
  bad[0] = 5;
  EXPECT_FALSE(LoadBytes(file, bad));
  EXPECT_FALSE(LoadBytes(file, {2, 0, 0}));
  EXPECT_FALSE(LoadBytes(file, {}));
  // The file held a section from the successful load before; the failed loads leave none of it
  // behind.
  EXPECT_EQ(file.GetSections().GetCount(), 0u);
}

TEST(FlashFileSections, DecipheringKeepsThePlainLength) {
  const flash::Cipher& cipher = flash::TestCipher();
  CipherVector vector(cipher.iv);
  // 33 bytes are one more than two cipher blocks, so the stored form is padded to 48. Only the
  // plain length kept in the file can tell that the last 15 bytes are padding.
  Bytes data(33);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes file = flash::WriteSectionFile(2, 0, 0, {{u"S_Data", u"", 0x800, data}}, &cipher);
  CFlashFile flashFile;
  ASSERT_TRUE(LoadBytes(flashFile, file, cipher.key));
  ASSERT_EQ(Sections(flashFile).size(), 1u);
  EXPECT_EQ(Sections(flashFile)[0]->m_Data, data);
  EXPECT_EQ(Sections(flashFile)[0]->GetLength(), 33u);
  // As stored: the 48 enciphered bytes.
  ASSERT_TRUE(LoadBytes(flashFile, file));
  EXPECT_EQ(Sections(flashFile)[0]->GetDataSize(), 48u);
  EXPECT_EQ(Sections(flashFile)[0]->m_Data, flash::Encipher(cipher, data));
  // Deciphering without a key fails.
  CMemFile memory(file.data(), file.size());
  // LoadBytes has already taken the key away, so asking for deciphering now must fail.
  EXPECT_FALSE(flashFile.Load(memory, true));

  // Enciphering the loaded sections gives the stored form back.
  ASSERT_TRUE(LoadBytes(flashFile, file, cipher.key));
  flashFile.SetKey(cipher.key);
  ASSERT_TRUE(flashFile.EncipherSections());
  flashFile.SetKey(nullptr);
  EXPECT_EQ(Sections(flashFile)[0]->m_Data, flash::Encipher(cipher, data));
  // The same call that has just succeeded fails once the key is gone.
  EXPECT_FALSE(flashFile.EncipherSections());
}

TEST(FlashFileSections, SelectionReadAndWriteByName) {
  CFlashFile file;
  // The names are chosen to mislead: "Boot" begins with B but has no underscore after it, and
  // S_Calibr_Par occurs twice with P_Code and B_Tail around it.
  ASSERT_TRUE(LoadBytes(file, flash::WriteSectionFile(2, 0, 0,
                                                      {{u"Boot", u"", 0, {1, 1}},
                                                       {u"B_Main", u"", 2, {2, 2}},
                                                       {u"P_Code", u"", 4, {3, 3, 3}},
                                                       {u"S_Calibr_Par", u"", 8, {0, 0}},
                                                       {u"B_Tail", u"", 10, {4, 4}},
                                                       {u"S_Calibr_Par", u"", 12, {0, 0, 0}}})));
  CFlashSectionList boot;
  // With false, the letter alone is not enough: B_Main and B_Tail are taken and Boot is not.
  ASSERT_TRUE(file.SelectSections(u'B', false, boot));
  ASSERT_EQ(boot.GetCount(), 2u);
  EXPECT_EQ(boot.Sections().front()->m_sName, u"B_Main");
  EXPECT_EQ(boot.GetTotalDataSize(), 4u);
  file.SelectSections(u'B', true, boot);
  // Three and not five: the list from the first selection is replaced, not extended.
  EXPECT_EQ(boot.GetCount(), 3u);

  DWORD total = 0;
  file.GetSectionDataSize(u"S_Calibr_Par", total);
  // Sections of the same name count as one run of data: 2 bytes from the first and 3 from the
  // second.
  EXPECT_EQ(total, 5u);
  const BYTE values[5] = {9, 8, 7, 6, 5};
  // Four bytes spread over both sections: 9 and 8 fill the first, 7 and 6 start the second, and
  // its last byte stays 0, as the reading below shows.
  ASSERT_TRUE(file.WriteSectionData(u"S_Calibr_Par", values, 4));
  BYTE back[5] = {};
  ASSERT_TRUE(file.ReadSectionData(u"S_Calibr_Par", back, 5));
  EXPECT_EQ(Bytes(back, back + 5), (Bytes{9, 8, 7, 6, 0}));
  // Six bytes exceed the five that the two sections hold together, so the write is refused.
  EXPECT_FALSE(file.WriteSectionData(u"S_Calibr_Par", values, 6));
  EXPECT_FALSE(file.WriteSectionData(u"S_Calibr_Par", nullptr, 1));
  EXPECT_FALSE(file.ReadSectionData(u"Missing", back, 1));
}

TEST(FlashFileSections, CrcSectionsCoverTheirRange) {
  // B_Start and B_More join at 0x1004 and end at 0x1007, where B_CRC stands; the NoCRC section
  // lies between them in the file but at an address of its own. CRC, crc and Crc are all
  // recognised in the names.
  std::vector<flash::Section> sections = {
      {u"B_Start", u"", 0x1000, {1, 2, 3, 4}}, {u"B_Note", u"NoCRC", 0x2000, {0xEE, 0xEE}},
      {u"B_More", u"", 0x1004, {5, 6, 7}},     {u"B_CRC", u"", 0x1007, {0, 0}},
      {u"P_crc", u"", 0x1009, {0x55, 0x55}},  // right after another CRC section: the CRC of nothing
      {u"P_Code", u"", 0x3000, {9, 9, 9, 9}},  {u"P_Crc", u"", 0x3004, {0, 0, 0xAB}},
  };
  CFlashFile file;
  ASSERT_TRUE(LoadBytes(file, flash::WriteSectionFile(2, 0, 0, sections)));
  // The file still carries placeholder values in its CRC sections, so the check must fail before
  // the update.
  EXPECT_FALSE(file.CheckCrcSections());
  ASSERT_TRUE(file.UpdateCrcSections());
  EXPECT_TRUE(file.CheckCrcSections());
  const auto loaded = Sections(file);
  // Fills the test's own copies by separate code, so the comparisons below set two independent
  // calculations against each other.
  flash::FillCrcSections(sections);
  EXPECT_EQ(loaded[3]->m_Data, sections[3].data);
  // The 0x55 bytes are replaced by 0, the CRC of an empty range.
  EXPECT_EQ(loaded[4]->m_Data, (Bytes{0, 0}));
  EXPECT_EQ(loaded[6]->m_Data, sections[6].data);
  // Only the first two bytes of a CRC section are written; a longer section keeps the rest.
  EXPECT_EQ(loaded[6]->m_Data[2], 0xAB);

  // The file writer's own CRCs are accepted as they are; one wrong byte is not.
  ASSERT_TRUE(LoadBytes(file, flash::WriteSectionFile(2, 0, 0, sections)));
  EXPECT_TRUE(file.CheckCrcSections());
  // Flips one bit of the data while the stored CRCs stay as they were.
  sections[0].data[0] ^= 1;
  ASSERT_TRUE(LoadBytes(file, flash::WriteSectionFile(2, 0, 0, sections)));
  EXPECT_FALSE(file.CheckCrcSections());

  // A CRC section that cannot hold two bytes fails.
  ASSERT_TRUE(LoadBytes(file, flash::WriteSectionFile(2, 0, 0, {{u"B_A", u"", 0, {1, 2}}, {u"B_CRC", u"", 2, {0}}})));
  EXPECT_FALSE(file.UpdateCrcSections());
  EXPECT_FALSE(file.CheckCrcSections());
}

// Builds a code image in one expression. With `closing` false the writer leaves out the closing
// block, which the loader then has to supply.
flash::Image Code(std::uint32_t address, std::vector<flash::Block> blocks, bool closing = true) {
  flash::Image image;
  image.address = address;
  image.blocks = std::move(blocks);
  image.closingBlock = closing;
  return image;
}

// The sections must tile the memory image from its base without a gap or an overlap, and hold its bytes.
void ExpectSectionsCoverTheMemoryImage(const CFlashFile& file, const std::vector<flash::Image>& images) {
  // The expected memory is put together by the test's own code, so the loader is not measured
  // against itself. A failed ASSERT in here ends only this function; the calling test goes on.
  const flash::MemoryImage expected = flash::ReferenceMemoryImage(images);
  const auto sections = Sections(file);
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(file.GetSections().m_dwStart, expected.base);
  EXPECT_EQ(file.GetSections().m_dwSize, expected.bytes.size());
  // 64 bits wide, so the running address can't wrap when a section ends near the top of the 32-bit
  // range.
  std::uint64_t at = expected.base;
  for (const CFlashSection* s : sections) {
    ASSERT_EQ(s->m_dwAddress, at) << "sections must be back to back";
    ASSERT_EQ(s->GetLength(), s->GetDataSize());
    const std::size_t offset = s->m_dwAddress - expected.base;
    // Must hold before the comparison below, which would otherwise read past the end of the
    // expected bytes.
    ASSERT_LE(offset + s->GetDataSize(), expected.bytes.size());
    EXPECT_TRUE(
        std::equal(s->m_Data.begin(), s->m_Data.end(), expected.bytes.begin() + static_cast<std::ptrdiff_t>(offset)));
    at += s->GetDataSize();
  }
  // Past the last region only erased bytes remain.
  for (std::size_t i = static_cast<std::size_t>(at - expected.base); i < expected.bytes.size(); ++i) {
    EXPECT_EQ(expected.bytes[i], 0xFF);
  }
  // The list ends with real data: gap sections stand only between or before regions, never after
  // the last.
  EXPECT_EQ(sections.back()->m_nFiller, 0);
}

TEST(FlashFileImages, ErasedRunsSplitRegionsAt513Words) {
  struct Case {
    std::size_t erasedWords;
    // The boundary from both sides: 512 erased words, 1024 bytes, stay inside one region, while
    // one word more splits it in two.
    std::size_t regions;
  } cases[] = {{512, 1}, {513, 2}};
  for (const Case& c : cases) {
    Bytes data(8, 0x11);
    data.insert(data.end(), c.erasedWords * 2, 0xFF);
    data.insert(data.end(), 8, 0x22);
    const std::vector<flash::Image> images = {Code(0, {{0x10, data}})};
    CFlashFile file;
    ASSERT_TRUE(LoadBytes(file, flash::WriteImageFile(images))) << c.erasedWords;
    std::size_t regions = 0;
    std::size_t gaps = 0;
    for (const CFlashSection* s : Sections(file)) {
      (s->m_nFiller != 0 ? gaps : regions)++;
      if (s->m_nFiller != 0) {
        EXPECT_EQ(s->m_sName, u"GapSection");
      }
    }
    EXPECT_EQ(regions, c.regions) << c.erasedWords;
    // A single region has no gap section, and two regions have exactly one between them.
    EXPECT_EQ(gaps, c.regions - 1) << c.erasedWords;
    EXPECT_EQ(Sections(file)[0]->m_sName, u"F_Data0");
    ExpectSectionsCoverTheMemoryImage(file, images);
  }
}

TEST(FlashFileImages, ClosingBlockOverlapsAndTheImageCrc) {
  // Without its closing block the code image gets one, and the CRC covers its 8 zero bytes.
  const std::vector<flash::Image> open = {Code(0x100, {{0x7777, {1, 2, 3, 4}}}, false)};
  CFlashFile file;
  ASSERT_TRUE(LoadBytes(file, flash::WriteImageFile(open)));
  ASSERT_EQ(file.GetImages().size(), 1u);
  const auto& code = static_cast<const CFlashCodeImage&>(*file.GetImages()[0]);
  ASSERT_EQ(code.m_Blocks.size(), 2u);
  EXPECT_EQ(code.m_Blocks[1].m_dwLength, 0u);
  // The block's length 4 and its address 0x7777, each as four bytes with the lowest first, then
  // the data, then the 8 zero bytes of the added closing block: 20 bytes in all.
  const Bytes covered = {4, 0, 0, 0, 0x77, 0x77, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(code.Crc(), flash::ReferenceCrc(covered));
  ExpectSectionsCoverTheMemoryImage(file, open);

  // Overlapping images: the later bytes win; a logic image and a gap before the first region.
  flash::Image logic;
  logic.code = false;
  // The first image starts at 0x100 and has 64 data bytes, so it reaches past 0x120 and the logic
  // image overwrites part of it. The third, at 0x4000, lies far enough away to need a gap.
  logic.address = 0x120;
  logic.data = Bytes(40, 0x5A);
  const std::vector<flash::Image> overlapping = {Code(0x100, {{0, Bytes(64, 0x33)}}), logic,
                                                 Code(0x4000, {{0, Bytes(6, 0x44)}})};
  ASSERT_TRUE(LoadBytes(file, flash::WriteImageFile(overlapping)));
  ExpectSectionsCoverTheMemoryImage(file, overlapping);
}

TEST(FlashFileImages, GeneratedImagesAreCoveredWithoutOverlap) {
  // The fixed seed makes a failing round repeatable; its number is printed by the load check
  // below.
  std::mt19937 random(88);
  for (int round = 0; round < 40; ++round) {
    std::vector<flash::Image> images;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      flash::Image image;
      image.code = random() % 4 != 0;
      // Addresses are even and stay below 0x6000, and about every third one is 0, so overlaps
      // between images are frequent.
      image.address = static_cast<std::uint32_t>(random() % 3 == 0 ? 0 : (random() % 0x3000) * 2);
      if (image.code) {
        const int blocks = static_cast<int>(random() % 3);
        for (int b = 0; b < blocks; ++b) {
          Bytes data(random() % 3000);
          for (auto& v : data) v = random() % 5 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
          // Erases 1300 bytes, which is 650 words and above the 512 that a region tolerates, so
          // gaps occur in the random data too. The size condition keeps the range inside the
          // block.
          if (random() % 3 == 0 && data.size() > 2000) std::fill(data.begin() + 200, data.begin() + 1500, 0xFF);
          image.blocks.push_back({static_cast<std::uint32_t>(random()), data});
        }
        image.closingBlock = random() % 2 == 0;
      } else {
        image.data.resize(random() % 500 + 1);
        for (auto& v : image.data) v = static_cast<std::uint8_t>(random());
      }
      images.push_back(image);
    }
    CFlashFile file;
    ASSERT_TRUE(LoadBytes(file, flash::WriteImageFile(images))) << round;
    ExpectSectionsCoverTheMemoryImage(file, images);
  }
}

TEST(FlashFileImages, HostileAndBrokenImageFilesFail) {
  const Bytes valid = flash::WriteImageFile({Code(0x200, {{0, {1, 2, 3, 4}}})});
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"count above the images", flash::WriteImageFile({Code(0x200, {{0, {1, 2}}})}, 2)});
  cases.push_back({"count far above the bytes", flash::WriteImageFile({Code(0x200, {{0, {1, 2}}})}, 0xFFFFFFFF)});
  // Two tiny images whose common memory would span almost the whole 32-bit range; the load must
  // fail instead of building it.
  cases.push_back(
      {"images 4 GiB apart", flash::WriteImageFile({Code(0, {{0, {1, 2}}}), Code(0xFFFFFF00, {{0, {3, 4}}})})});
  // From 0xFFFFFFF0 only 16 bytes are left below 4 GiB, and the block alone has 64.
  cases.push_back({"image past 32 bits", flash::WriteImageFile({Code(0xFFFFFFF0, {{0, Bytes(64, 1)}})})});
  // An image that holds nothing but 0xFF has no region to make a section from, and that counts as
  // a failure.
  cases.push_back({"all erased", flash::WriteImageFile({[] {
                     flash::Image logic;
                     logic.code = false;
                     logic.data = Bytes(64, 0xFF);
                     return logic;
                   }()})});
  {
    flash::Image image = Code(0x200, {{0, {1, 2, 3, 4}}});
    image.bodyLength = 0x7FFFFFFF;
    cases.push_back({"body length above the file", flash::WriteImageFile({image})});
  }
  {
    Bytes blockTooLong = valid;
    // The first block's length field (after the 16-byte file and 56-byte image headers).
    blockTooLong[72] = 0xFF;
    blockTooLong[73] = 0xFF;
    blockTooLong[74] = 0xFF;
    blockTooLong[75] = 0x7F;
    cases.push_back({"block length above the body", blockTooLong});
  }
  {
    flash::Image logic;
    logic.code = false;
    logic.address = 0x400;
    logic.data = Bytes(20, 0x12);
    Bytes shortLogic = flash::WriteImageFile({logic});
    shortLogic.resize(shortLogic.size() - 3);
    cases.push_back({"logic image cut short", shortLogic});
  }
  for (const Case& c : cases) {
    CFlashFile file;
    EXPECT_FALSE(LoadBytes(file, c.bytes)) << c.what;
    EXPECT_EQ(file.GetSections().GetCount(), 0u) << c.what;
  }
  CFlashFile file;
  // The unchanged file loads, so the refusal of the altered copy comes from its length field
  // alone.
  EXPECT_TRUE(LoadBytes(file, valid));
}

TEST(FlashFileImages, EveryTruncationOfEachLayoutIsSafe) {
  std::vector<flash::Section> sections = {{u"B_A", u"", 0, Bytes(40, 1)}, {u"B_CRC", u"", 40, {0, 0}}};
  flash::FillCrcSections(sections);
  flash::Image logic;
  logic.code = false;
  logic.address = 0x800;
  logic.data = Bytes(24, 9);
  const Bytes files[] = {flash::WriteSectionFile(2, 0, 1, sections),
                         flash::WriteImageFile({Code(0x100, {{0, Bytes(30, 2)}, {5, Bytes(7, 3)}}), logic})};
  for (const Bytes& whole : files) {
    // The full size is included, so the last round loads the intact file.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
      CFlashFile file;
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      const bool loaded = LoadBytes(file, part);
      // Layout 4 must fail at every cut. The section layout may load with its last section
      // dropped, so there the result is left open and only surviving the call matters.
      if (whole[0] == 4 && size < whole.size()) {
        EXPECT_FALSE(loaded) << size;
      }
      // Runs on whatever the load left, even after a failure; the result does not matter, only
      // that no cut makes it reach outside the data.
      file.UpdateCrcSections();
    }
  }
}

TEST(FlashFileImages, DecipheredBlocksAndTheDiagnosisFiles) {
  const flash::Cipher& cipher = flash::TestCipher();
  CipherVector vector(cipher.iv);
  Bytes data(32);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  const std::vector<flash::Image> images = {Code(0x1000, {{0x1040, data}})};
  CFlashFile file;
  ASSERT_TRUE(LoadBytes(file, flash::WriteImageFile(images, -1, &cipher), cipher.key));
  ExpectSectionsCoverTheMemoryImage(file, images);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("flash-dump-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(file.GetImages()[0]->Dump(folder.string()));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order. After sorting, the header file comes last: its name
  // goes on with "." where the block files go on with "-", and "-" sorts before ".".
  std::sort(names.begin(), names.end());
  // The header file and one per block, the closing block included.
  ASSERT_EQ(names.size(), 3u);
  const std::string header = names[2];
  EXPECT_EQ(header.rfind("FlashImage-Code-", 0), 0u);
  // The address is that of the image, and 0x30 is its body: 8 bytes of block header, 32 of data
  // and 8 for the closing block.
  EXPECT_NE(header.find("-0x00001000-0x00000030.bin"), std::string::npos) << header;
  const std::string stem = header.substr(0, header.size() - 4);
  EXPECT_EQ(names[0], stem + "-Section-0x00000000-0x00000000.bin");
  EXPECT_EQ(names[1], stem + "-Section-0x00001040-0x00000020.bin");
  EXPECT_EQ(std::filesystem::file_size(folder / header), 56u);
  // The block's 8-byte header and its 32 data bytes, so the dump holds the block with its header.
  EXPECT_EQ(std::filesystem::file_size(folder / names[1]), 40u);
  std::filesystem::remove_all(folder);
}

}  // namespace
