#include "dtm/vantra/firmware/FlashFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/archive/archive.h"

namespace {

constexpr std::size_t kSectionHeaderSize = 144;
constexpr std::size_t kNameChars = 32;

DWORD ReadU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
WORD ReadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void PutU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// A fixed field of 32 UTF-16LE characters, ended by a NUL when shorter.
std::u16string ReadName(const BYTE* p) {
  std::u16string name;
  for (std::size_t i = 0; i < kNameChars; ++i) {
    const char16_t c = ReadU16(p + 2 * i);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

bool ReadWholeFile(CFile& file, std::vector<BYTE>& bytes) {
  try {
    file.SeekToBegin();
    const ULONGLONG length = file.GetLength();
    if (length > 0xFFFFFFFFull) return false;
    bytes.resize(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const UINT got = file.Read(bytes.data() + done, static_cast<UINT>(bytes.size() - done));
      if (got == 0) break;
      done += got;
    }
    bytes.resize(done);
    return true;
  } catch (const CException&) {
    return false;
  }
}

bool Cipher(bool encipher, const BYTE* key, const BYTE* data, std::size_t size, std::vector<BYTE>& out) {
  if (key == nullptr) return false;
  const std::size_t padded = (size + 15) / 16 * 16;
  std::vector<BYTE> in(data, data + size);
  in.resize(padded, 0);
  out.assign(padded, 0);
  if (padded == 0) return true;
  BYTE iv[16];
  GetFlashCipherIv(iv);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return false;
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv, encipher ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
  int written = 0;
  int closing = 0;
  if (ok) {
    ok = EVP_CipherUpdate(ctx, out.data(), &written, in.data(), static_cast<int>(padded)) == 1 &&
         EVP_CipherFinal_ex(ctx, out.data() + written, &closing) == 1 &&
         static_cast<std::size_t>(written + closing) == padded;
  }
  EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(iv, sizeof iv);
  if (!ok) out.clear();
  return ok;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::atomic<int> g_codeDumps{0};
std::atomic<int> g_logicDumps{0};

bool WriteDumpFile(const std::string& path, const BYTE* first, std::size_t firstSize, const BYTE* second,
                   std::size_t secondSize) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = firstSize == 0 || std::fwrite(first, 1, firstSize, out) == firstSize;
  ok = ok && (secondSize == 0 || std::fwrite(second, 1, secondSize, out) == secondSize);
  return std::fclose(out) == 0 && ok;
}

std::string Hex8(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%.8X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

void CFlashCrc16::AddWord(WORD word) {
  // Most significant bit first: the high byte, then the low byte, through the 0x1021 register. With an
  // initial value of 0 this direct form equals the augmented form closed by one zero word.
  for (int byte = 1; byte >= 0; --byte) {
    m_crc ^= static_cast<WORD>(((word >> (8 * byte)) & 0xFF) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      m_crc = (m_crc & 0x8000) != 0 ? static_cast<WORD>((m_crc << 1) ^ 0x1021) : static_cast<WORD>(m_crc << 1);
    }
  }
}

void CFlashCrc16::AddBytes(const BYTE* data, std::size_t size) {
  for (std::size_t i = 0; i + 1 < size; i += 2) AddWord(ReadU16(data + i));
}

WORD FlashCrc16(const BYTE* data, std::size_t size) {
  CFlashCrc16 crc;
  crc.AddBytes(data, size);
  return crc.Value();
}

void GetFlashCipherIv(BYTE iv[16]) {
  std::memset(iv, 0, 16);
  const char* text = std::getenv("KORVEL_FIRMWARE_CIPHER_IV");
  if (text == nullptr || std::strlen(text) != 32) return;
  BYTE value[16];
  for (int i = 0; i < 16; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return;
    value[i] = static_cast<BYTE>(high << 4 | low);
  }
  std::memcpy(iv, value, 16);
}

bool FlashEncipher(const BYTE* key, const BYTE* data, std::size_t size, std::vector<BYTE>& out) {
  return Cipher(true, key, data, size, out);
}
bool FlashDecipher(const BYTE* key, const BYTE* data, std::size_t size, std::vector<BYTE>& out) {
  return Cipher(false, key, data, size, out);
}

bool CFlashSection::GetData(const BYTE*& data, DWORD& size) const {
  if (m_Data.empty()) return false;
  data = m_Data.data();
  size = GetDataSize();
  return true;
}

DWORD CFlashSection::GetChunkCount(DWORD chunk) const {
  if (chunk == 0) return 0;
  return static_cast<DWORD>((m_Data.size() + chunk - 1) / chunk);
}

char16_t CFlashSection::GetGroup() const {
  if (m_sName.size() < 2 || m_sName[1] != u'_') return 0;
  return m_sName[0];
}

bool CFlashSection::IsCrcSection() const {
  const std::size_t n = m_sName.size();
  if (n < 4 || m_sName[n - 4] != u'_') return false;
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  return upper(m_sName[n - 3]) == u'C' && upper(m_sName[n - 2]) == u'R' && upper(m_sName[n - 1]) == u'C';
}

void CFlashSectionList::RemoveAll() {
  if (m_bOwning) {
    for (CFlashSection* section : m_Sections) delete section;
  }
  m_Sections.clear();
}

void CFlashSectionList::CopyTo(CFlashSectionList& target) const {
  target.RemoveAll();
  AppendTo(target);
}

void CFlashSectionList::AppendTo(CFlashSectionList& target) const {
  for (CFlashSection* section : m_Sections) target.AddTail(section);
}

DWORD CFlashSectionList::GetTotalDataSize() const {
  DWORD total = 0;
  for (const CFlashSection* section : m_Sections) total += section->GetDataSize();
  return total;
}

DWORD CFlashImage::BodyLength() const { return ReadU32(m_Header); }
DWORD CFlashImage::Address() const { return ReadU32(m_Header + 4); }
void CFlashImage::SetCrc(WORD crc) { PutU32(m_Header + 52, crc); }
DWORD CFlashImage::Crc() const { return ReadU32(m_Header + 52); }

bool CFlashCodeImage::Dump(const std::string& folder) const {
  const int number = g_codeDumps.fetch_add(1);
  const std::string base =
      folder + "/FlashImage-Code-" + std::to_string(number) + "-" + Hex8(Address()) + "-" + Hex8(BodyLength());
  bool ok = WriteDumpFile(base + ".bin", m_Header, kHeaderSize, nullptr, 0);
  for (const CFlashBlock& block : m_Blocks) {
    BYTE head[8];
    PutU32(head, block.m_dwLength);
    PutU32(head + 4, block.m_dwAddress);
    ok = WriteDumpFile(base + "-Section-" + Hex8(block.m_dwAddress) + "-" + Hex8(block.m_dwLength) + ".bin", head,
                       sizeof head, block.m_Data.data(), block.m_Data.size()) &&
         ok;
  }
  return ok;
}

bool CFlashLogicImage::Dump(const std::string& folder) const {
  const int number = g_logicDumps.fetch_add(1);
  return WriteDumpFile(folder + "/FlashImage-Logic-" + std::to_string(number) + "-" + Hex8(Address()) + "-" +
                           Hex8(BodyLength()) + ".bin",
                       m_Header, kHeaderSize, m_Data.data(), m_Data.size());
}

std::unique_ptr<CFlashFile> LoadFlashFile(CFile& file, const BYTE* key) {
  auto image = std::make_unique<CFlashFile>();
  image->SetKey(key);
  const bool ok = image->Load(file, key != nullptr);
  image->SetKey(nullptr);
  if (!ok) image.reset();
  return image;
}

CFlashFile::CFlashFile() = default;
CFlashFile::~CFlashFile() = default;

void CFlashFile::Clear() {
  m_Sections.RemoveAll();
  m_Sections.m_dwStart = 0;
  m_Sections.m_dwSize = 0;
  m_Images.clear();
}

bool CFlashFile::Load(CFile& file, bool decipher) {
  Clear();
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(file, bytes) || bytes.size() < 2) return false;
  if (decipher && m_pKey == nullptr) return false;
  const WORD layout = ReadU16(bytes.data());
  bool ok = false;
  try {
    if (layout >= 1 && layout <= 3) {
      m_nLayout = layout;
      ok = LoadSections(bytes, decipher);
    } else if (layout == 4) {
      m_nLayout = layout;
      ok = LoadImages(bytes, decipher);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) Clear();
  return ok;
}

bool CFlashFile::LoadSections(std::span<const BYTE> bytes, bool decipher) {
  const std::size_t headerSize = m_nLayout == 1 ? 6 : m_nLayout == 2 ? 8 : 10;
  if (bytes.size() < headerSize) return false;
  std::memset(m_SectionHeader, 0, sizeof m_SectionHeader);
  std::memcpy(m_SectionHeader, bytes.data(), headerSize);
  m_Sections.m_dwStart = ReadU32(bytes.data() + 2);
  std::size_t position = headerSize;
  while (bytes.size() - position >= kSectionHeaderSize) {
    const BYTE* head = bytes.data() + position;
    const DWORD stored = ReadU32(head + 132);
    if (stored == 0 || stored > bytes.size() - position - kSectionHeaderSize) break;
    auto section = std::make_unique<CFlashSection>();
    section->m_sName = ReadName(head);
    section->m_sAttribute = ReadName(head + 64);
    section->m_dwAddress = ReadU32(head + 136);
    section->m_dwLength = ReadU32(head + 140);
    const BYTE* data = head + kSectionHeaderSize;
    if (decipher) {
      std::vector<BYTE> plain;
      if (!FlashDecipher(m_pKey, data, stored, plain)) return false;
      plain.resize(std::min<std::size_t>(plain.size(), section->m_dwLength));
      section->m_Data = std::move(plain);
    } else {
      section->m_Data.assign(data, data + stored);
    }
    m_Sections.AddTail(section.release());
    position += kSectionHeaderSize + stored;
  }
  return true;
}

bool CFlashFile::LoadImages(std::span<const BYTE> bytes, bool decipher) {
  if (bytes.size() < sizeof m_ImageHeader) return false;
  std::memcpy(m_ImageHeader, bytes.data(), sizeof m_ImageHeader);
  const DWORD count = ReadU32(bytes.data() + 12);
  std::size_t position = sizeof m_ImageHeader;
  while (bytes.size() - position >= CFlashImage::kHeaderSize) {
    const BYTE* head = bytes.data() + position;
    const bool code = std::memcmp(head + 8, "NIOS", 4) == 0;
    const bool logic = std::memcmp(head + 8, "FPGA", 4) == 0;
    if (!code && !logic) break;
    const DWORD body = ReadU32(head);
    position += CFlashImage::kHeaderSize;
    const std::size_t available = bytes.size() - position;
    if (code) {
      auto image = std::make_unique<CFlashCodeImage>();
      std::memcpy(image->m_Header, head, CFlashImage::kHeaderSize);
      // The body must be there: its blocks are read from it.
      if (body > available) return false;
      std::size_t offset = 0;
      bool closed = false;
      while (body - offset >= 8) {
        const BYTE* blockHead = bytes.data() + position + offset;
        CFlashBlock block;
        block.m_dwLength = ReadU32(blockHead);
        block.m_dwAddress = ReadU32(blockHead + 4);
        offset += 8;
        if (block.m_dwLength > body - offset) return false;
        block.m_Data.assign(blockHead + 8, blockHead + 8 + block.m_dwLength);
        offset += block.m_dwLength;
        const bool last = block.m_dwLength == 0;
        image->m_Blocks.push_back(std::move(block));
        if (last) {
          closed = true;
          break;
        }
      }
      if (!closed) image->m_Blocks.push_back(CFlashBlock{});
      m_Images.push_back(std::move(image));
      position += body;
    } else {
      auto image = std::make_unique<CFlashLogicImage>();
      std::memcpy(image->m_Header, head, CFlashImage::kHeaderSize);
      // A short read is kept; the memory image then refuses it.
      const std::size_t take = std::min<std::size_t>(body, available);
      image->m_Data.assign(bytes.data() + position, bytes.data() + position + take);
      m_Images.push_back(std::move(image));
      position += take;
    }
  }
  if (m_Images.size() != count) return false;

  for (auto& image : m_Images) {
    auto* codeImage = dynamic_cast<CFlashCodeImage*>(image.get());
    CFlashCrc16 crc;
    if (codeImage != nullptr) {
      for (CFlashBlock& block : codeImage->m_Blocks) {
        if (decipher && !block.m_Data.empty()) {
          std::vector<BYTE> plain;
          if (!FlashDecipher(m_pKey, block.m_Data.data(), block.m_Data.size(), plain)) return false;
          block.m_Data = std::move(plain);
        }
        crc.AddWord(static_cast<WORD>(block.m_dwLength));
        crc.AddWord(static_cast<WORD>(block.m_dwLength >> 16));
        crc.AddWord(static_cast<WORD>(block.m_dwAddress));
        crc.AddWord(static_cast<WORD>(block.m_dwAddress >> 16));
        crc.AddBytes(block.m_Data.data(), block.m_Data.size());
      }
    } else {
      const auto& data = static_cast<CFlashLogicImage&>(*image).m_Data;
      crc.AddBytes(data.data(), data.size());
    }
    image->SetCrc(crc.Value());
  }
  return BuildMemoryImage();
}

bool CFlashFile::BuildMemoryImage() {
  // One write of the memory image: at an address, some bytes.
  struct Piece {
    std::uint64_t address;
    const BYTE* data;
    std::size_t size;
    BYTE head[8];
    bool useHead;
  };
  std::vector<Piece> pieces;
  for (const auto& image : m_Images) {
    std::uint64_t position = image->Address();
    if (image->Address() != 0) {
      pieces.push_back({position, image->m_Header + 8, 48, {}, false});
      position += 48;
    }
    if (const auto* codeImage = dynamic_cast<const CFlashCodeImage*>(image.get())) {
      for (const CFlashBlock& block : codeImage->m_Blocks) {
        Piece head{position, nullptr, 8, {}, true};
        PutU32(head.head, block.m_dwLength);
        PutU32(head.head + 4, block.m_dwAddress);
        pieces.push_back(head);
        position += 8;
        pieces.push_back({position, block.m_Data.data(), block.m_Data.size(), {}, false});
        position += block.m_Data.size();
      }
    } else {
      const auto& data = static_cast<const CFlashLogicImage&>(*image).m_Data;
      if (data.size() != image->BodyLength()) return false;
      pieces.push_back({position, data.data(), data.size(), {}, false});
      position += data.size();
    }
  }
  std::uint64_t low = UINT64_MAX;
  std::uint64_t high = 0;
  for (const Piece& piece : pieces) {
    if (piece.size == 0) continue;
    low = std::min(low, piece.address);
    high = std::max(high, piece.address + piece.size);
  }
  // An image that runs past 32 bits, or a span far beyond any flash, is refused before anything is
  // allocated for it.
  if (low == UINT64_MAX || high > 0x100000000ull || high - low > kMaxMemoryImage) return false;
  // The image is scanned in words: an odd last byte is carried in a word with an erased byte, so that no
  // written byte is left out of the sections.
  std::vector<BYTE> memory(static_cast<std::size_t>((high - low + 1) / 2 * 2), 0xFF);
  for (const Piece& piece : pieces) {
    if (piece.size == 0) continue;
    std::memcpy(memory.data() + (piece.address - low), piece.useHead ? piece.head : piece.data, piece.size);
  }

  const DWORD base = static_cast<DWORD>(low);
  const std::size_t words = memory.size() / 2;
  auto erased = [&](std::size_t word) { return memory[2 * word] == 0xFF && memory[2 * word + 1] == 0xFF; };
  struct Region {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Region> regions;
  std::size_t word = 0;
  while (word < words) {
    while (word < words && erased(word)) ++word;
    if (word == words) break;
    const std::size_t begin = word;
    std::size_t lastUsed = word;
    std::size_t run = 0;
    for (; word < words; ++word) {
      if (erased(word)) {
        if (++run == 513) break;
      } else {
        run = 0;
        lastUsed = word;
      }
    }
    regions.push_back({begin * 2, (lastUsed + 1) * 2});
  }
  if (regions.empty()) return false;

  auto addSection = [&](const std::u16string& name, std::size_t begin, std::size_t end, int filler) {
    auto section = std::make_unique<CFlashSection>();
    section->m_sName = name;
    section->m_dwAddress = base + static_cast<DWORD>(begin);
    section->m_dwLength = static_cast<DWORD>(end - begin);
    section->m_Data.assign(memory.begin() + static_cast<std::ptrdiff_t>(begin),
                           memory.begin() + static_cast<std::ptrdiff_t>(end));
    section->m_nFiller = filler;
    m_Sections.AddTail(section.release());
  };
  std::size_t previousEnd = 0;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions[i].begin > previousEnd) addSection(u"GapSection", previousEnd, regions[i].begin, 1);
    const std::string name = "F_Data" + std::to_string(i);
    addSection(std::u16string(name.begin(), name.end()), regions[i].begin, regions[i].end, 0);
    previousEnd = regions[i].end;
  }
  m_Sections.m_dwStart = base;
  m_Sections.m_dwSize = static_cast<DWORD>(memory.size());
  return true;
}

bool CFlashFile::GetBootVersion(WORD& version) const {
  version = m_nLayout == 2 || m_nLayout == 3 ? ReadU16(m_SectionHeader + 6) : 0;
  return true;
}

bool CFlashFile::SelectSections(char16_t group, bool includeUngrouped, CFlashSectionList& target) const {
  target.RemoveAll();
  for (CFlashSection* section : m_Sections.Sections()) {
    const char16_t own = section->GetGroup();
    if (own == group || (includeUngrouped && own == 0)) target.AddTail(section);
  }
  return true;
}

bool CFlashFile::GetSectionDataSize(const std::u16string& name, DWORD& total) const {
  total = 0;
  for (const CFlashSection* section : m_Sections.Sections()) {
    if (section->m_sName == name) total += section->GetDataSize();
  }
  return true;
}

bool CFlashFile::WriteSectionData(const std::u16string& name, const BYTE* source, DWORD length) {
  if (source == nullptr) return false;
  DWORD total = 0;
  GetSectionDataSize(name, total);
  if (total < length) return false;
  DWORD done = 0;
  for (CFlashSection* section : m_Sections.Sections()) {
    if (done == length) break;
    if (section->m_sName != name) continue;
    if (section->m_Data.empty()) return false;
    const DWORD take = std::min<DWORD>(length - done, section->GetDataSize());
    std::memcpy(section->m_Data.data(), source + done, take);
    done += take;
  }
  return true;
}

bool CFlashFile::ReadSectionData(const std::u16string& name, BYTE* target, DWORD length) const {
  if (target == nullptr) return false;
  DWORD total = 0;
  GetSectionDataSize(name, total);
  if (total < length) return false;
  DWORD done = 0;
  for (const CFlashSection* section : m_Sections.Sections()) {
    if (done == length) break;
    if (section->m_sName != name) continue;
    if (section->m_Data.empty()) return false;
    const DWORD take = std::min<DWORD>(length - done, section->GetDataSize());
    std::memcpy(target + done, section->m_Data.data(), take);
    done += take;
  }
  return true;
}

bool CFlashFile::ComputeCrcOf(std::list<CFlashSection*>::const_iterator crcSection, WORD& crc) const {
  const auto& sections = m_Sections.Sections();
  // The range: from the first counted section after the previous CRC section to the end of the last
  // counted one. "NoCRC" sections are not counted, and do not count as CRC sections either.
  auto counted = [](const CFlashSection* s) { return s->m_sAttribute != u"NoCRC"; };
  auto start = crcSection;
  while (start != sections.begin()) {
    auto previous = std::prev(start);
    if (counted(*previous) && (*previous)->IsCrcSection()) break;
    start = previous;
  }
  const CFlashSection* first = nullptr;
  const CFlashSection* last = nullptr;
  for (auto it = start; it != crcSection; ++it) {
    if (!counted(*it)) continue;
    if (first == nullptr) first = *it;
    last = *it;
  }
  CFlashCrc16 sum;
  if (first != nullptr) {
    std::uint64_t position = first->m_dwAddress;
    const std::uint64_t end = static_cast<std::uint64_t>(last->m_dwAddress) + last->GetDataSize();
    for (const CFlashSection* section : sections) {
      if (section->m_dwAddress != position || position >= end) continue;
      if (section->m_Data.empty()) return false;
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(section->GetDataSize(), end - position));
      sum.AddBytes(section->m_Data.data(), take);
      position += take;
    }
  }
  crc = sum.Value();
  return true;
}

bool CFlashFile::UpdateCrcSections() {
  const auto& sections = m_Sections.Sections();
  for (auto it = sections.begin(); it != sections.end(); ++it) {
    CFlashSection* section = *it;
    if (section->m_sAttribute == u"NoCRC" || !section->IsCrcSection()) continue;
    WORD crc = 0;
    if (!ComputeCrcOf(it, crc) || section->m_Data.size() < 2) return false;
    section->m_Data[0] = static_cast<BYTE>(crc);
    section->m_Data[1] = static_cast<BYTE>(crc >> 8);
  }
  return true;
}

bool CFlashFile::CheckCrcSections() const {
  const auto& sections = m_Sections.Sections();
  for (auto it = sections.begin(); it != sections.end(); ++it) {
    const CFlashSection* section = *it;
    if (section->m_sAttribute == u"NoCRC" || !section->IsCrcSection()) continue;
    WORD crc = 0;
    if (!ComputeCrcOf(it, crc) || section->m_Data.size() < 2) return false;
    if (ReadU16(section->m_Data.data()) != crc) return false;
  }
  return true;
}

bool CFlashFile::EncipherSections() {
  if (m_pKey == nullptr) return false;
  for (CFlashSection* section : m_Sections.Sections()) {
    std::vector<BYTE> enciphered;
    if (!FlashEncipher(m_pKey, section->m_Data.data(), section->m_Data.size(), enciphered)) return false;
    section->m_Data = std::move(enciphered);
  }
  return true;
}
