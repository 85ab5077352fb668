#pragma once
// The code image of a firmware package ("VantraCode.msd" or "VantraCode.msdc") and the flash sections a
// download writes into the controller.
//
// Two families of file, told apart by their first 16-bit word (all numbers little-endian):
// - layouts 1 to 3, section files: a short header, then sections that name and address themselves;
// - layout 4, image files: a header, then code images ("NIOS") and logic images ("FPGA") that are placed
//   at their flash addresses in one memory image, which the container cuts into sections itself.
// Section names carry a group letter when their second character is '_': "B" boot block, "P" program
// block, "S" static block, "U" utility block, "W" static block of the processor's boot loader.
//
// Code images come from packages, that is from outside: every length and count is checked against the
// bytes that are there before anything is allocated, an address range that wraps past 32 bits fails, and
// a layout 4 memory image larger than kMaxMemoryImage fails to load.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/text/wintypes.h"

class CFile;

// The CRC of code images and of their CRC sections: polynomial 0x1021, initial value 0, fed with 16-bit
// little-endian words most significant bit first and closed by one zero word. Only whole words count, so
// an odd last byte of a run is left out. Runs fed one after the other make one CRC.
class CFlashCrc16 {
 public:
  void AddBytes(const BYTE* data, std::size_t size);
  void AddWord(WORD word);
  WORD Value() const { return m_crc; }

 private:
  WORD m_crc = 0;
};
WORD FlashCrc16(const BYTE* data, std::size_t size);

// The 16-byte initialisation vector of the section cipher: the one the packages' section data was
// enciphered with. A setting: KORVEL_FIRMWARE_CIPHER_IV (32 hexadecimal digits) when it is set and valid,
// else the default (16 zero bytes). Read here and nowhere else.
void GetFlashCipherIv(BYTE iv[16]);

// AES-128-CBC of one buffer with the vector above, restarted for every buffer. The buffer is padded with
// zero bytes to a multiple of 16 first; the result has that padded length. False without a key.
bool FlashEncipher(const BYTE* key, const BYTE* data, std::size_t size, std::vector<BYTE>& out);
bool FlashDecipher(const BYTE* key, const BYTE* data, std::size_t size, std::vector<BYTE>& out);

class CFlashSection {
 public:
  std::u16string m_sName;
  std::u16string m_sAttribute;
  DWORD m_dwAddress = 0;
  // The plain length of layouts 1 to 3, the section size of layout 4.
  DWORD m_dwLength = 0;
  std::vector<BYTE> m_Data;
  // 1 for the gap sections of layout 4.
  int m_nFiller = 0;

  DWORD GetAddress() const { return m_dwAddress; }
  DWORD GetLength() const { return m_dwLength; }
  DWORD GetDataSize() const { return static_cast<DWORD>(m_Data.size()); }
  // False when the section has no data.
  bool GetData(const BYTE*& data, DWORD& size) const;
  // The number of chunks of `chunk` bytes that cover the data (0 for a chunk of 0).
  DWORD GetChunkCount(DWORD chunk) const;
  // The group letter ("B" of "B_Main"), or 0 when the second character is not '_'.
  char16_t GetGroup() const;
  // A name ending in '_' and three characters reading "CRC" in any case.
  bool IsCrcSection() const;
};

// Sections in list order. An owning list (the container's) deletes its sections; a selection made from it
// holds the same pointers without owning them and must not outlive it.
class CFlashSectionList {
 public:
  explicit CFlashSectionList(bool owning = false) : m_bOwning(owning) {}
  ~CFlashSectionList() { RemoveAll(); }
  CFlashSectionList(const CFlashSectionList&) = delete;
  CFlashSectionList& operator=(const CFlashSectionList&) = delete;

  void AddTail(CFlashSection* section) { m_Sections.push_back(section); }
  void RemoveAll();
  // Copies the pointers into `target` (cleared first) or appends them to it.
  void CopyTo(CFlashSectionList& target) const;
  void AppendTo(CFlashSectionList& target) const;
  DWORD GetTotalDataSize() const;
  std::size_t GetCount() const { return m_Sections.size(); }
  const std::list<CFlashSection*>& Sections() const { return m_Sections; }
  std::list<CFlashSection*>& Sections() { return m_Sections; }

  // Layouts 1 to 3: the header's start value; layout 4: the base address of the memory image.
  DWORD m_dwStart = 0;
  // Layout 4: the size of the memory image; else 0.
  DWORD m_dwSize = 0;

 private:
  bool m_bOwning;
  std::list<CFlashSection*> m_Sections;
};

struct CFlashBlock {
  DWORD m_dwLength = 0;
  DWORD m_dwAddress = 0;
  std::vector<BYTE> m_Data;
};

// One image of a layout 4 file with its 56-byte header.
class CFlashImage {
 public:
  static constexpr std::size_t kHeaderSize = 56;
  virtual ~CFlashImage() = default;
  // Writes the image's diagnosis files into `folder` (see the derived classes); false when one cannot be
  // written.
  virtual bool Dump(const std::string& folder) const = 0;

  DWORD BodyLength() const;
  DWORD Address() const;
  void SetCrc(WORD crc);
  DWORD Crc() const;

  BYTE m_Header[kHeaderSize] = {};
};

// "FlashImage-Code-<n>-0x<address>-0x<body length>.bin" with the header, and per block
// "<same base>-Section-0x<block address>-0x<block length>.bin" with its 8 header bytes and its data.
class CFlashCodeImage : public CFlashImage {
 public:
  bool Dump(const std::string& folder) const override;
  std::vector<CFlashBlock> m_Blocks;
};

// "FlashImage-Logic-<n>-0x<address>-0x<body length>.bin" with the header and the data.
class CFlashLogicImage : public CFlashImage {
 public:
  bool Dump(const std::string& folder) const override;
  std::vector<BYTE> m_Data;
};

class CFlashFile;
// A container loaded from `file`, deciphered with `key` when one is given (the key is set for the load
// only); null when the load fails.
std::unique_ptr<CFlashFile> LoadFlashFile(CFile& file, const BYTE* key);

class CFlashFile {
 public:
  // The bound of a layout 4 memory image: far beyond any controller's flash.
  static constexpr DWORD kMaxMemoryImage = 16u * 1024u * 1024u;

  CFlashFile();
  ~CFlashFile();
  CFlashFile(const CFlashFile&) = delete;
  CFlashFile& operator=(const CFlashFile&) = delete;

  // Reads the whole code image from `file` (from its start), replacing what an earlier load read; with
  // `decipher` the section data (layouts 1 to 3) or the code blocks (layout 4) are deciphered with the key
  // of SetKey, which must be set then.
  bool Load(CFile& file, bool decipher);
  // The 16-byte key, not owned; null clears it. Callers set it right before a deciphering load or
  // EncipherSections and clear it right after.
  void SetKey(const BYTE* key) { m_pKey = key; }
  bool GetBootVersion(WORD& version) const;
  int GetLayout() const { return m_nLayout; }

  // Clears `target` and appends the sections of group `group` in list order (and, with
  // `includeUngrouped`, those without a group).
  bool SelectSections(char16_t group, bool includeUngrouped, CFlashSectionList& target) const;
  bool GetSectionDataSize(const std::u16string& name, DWORD& total) const;
  // Copies `length` bytes into (out of) the data of the sections named `name`, taken in list order as one
  // run from its start. False for no source (target), a run that is too short or a touched section
  // without data.
  bool WriteSectionData(const std::u16string& name, const BYTE* source, DWORD length);
  bool ReadSectionData(const std::u16string& name, BYTE* target, DWORD length) const;
  // Recomputes every CRC section of layouts 1 to 3.
  bool UpdateCrcSections();
  // True when every CRC section already holds the CRC of its range (what UpdateCrcSections would store);
  // false for a mismatch or a CRC section that cannot hold one.
  bool CheckCrcSections() const;
  // Replaces the data of every section by its enciphered form (key of SetKey).
  bool EncipherSections();

  const CFlashSectionList& GetSections() const { return m_Sections; }
  const std::vector<std::unique_ptr<CFlashImage>>& GetImages() const { return m_Images; }

 private:
  void Clear();
  bool LoadSections(std::span<const BYTE> bytes, bool decipher);
  bool LoadImages(std::span<const BYTE> bytes, bool decipher);
  bool BuildMemoryImage();
  // The CRC that the CRC section at `crcSection` should hold; false when a section of its range has no
  // data.
  bool ComputeCrcOf(std::list<CFlashSection*>::const_iterator crcSection, WORD& crc) const;

  CFlashSectionList m_Sections{true};
  const BYTE* m_pKey = nullptr;
  int m_nLayout = 2;
  BYTE m_SectionHeader[10] = {};
  BYTE m_ImageHeader[16] = {};
  std::vector<std::unique_ptr<CFlashImage>> m_Images;
};
