/*
 * Builds version records as trees of length-prefixed blocks, and finds values in such trees after
 * reading them out of an ELF section. Writing goes from Node objects through the recursive Emit
 * into one byte buffer. Reading goes from a File through the section headers to raw bytes, which
 * ParseBlock and FindChild walk one path part at a time without building a tree. The Win32-shaped
 * functions at the end keep no state between calls: both file queries read the file anew, and
 * value queries return pointers into the caller's buffer.
 */
#include "platform/version/version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/text/codec.h"

namespace korvel::version {
namespace {

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40.
constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

WORD Read16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// ---- Writing -----------------------------------------------------------------------------------------

struct Node {
  std::u16string key;
  WORD type = 1;         // 1 text, 0 binary
  // The unit depends on type, so the text "ab" counts 3 with its NUL although it takes 6 bytes.
  WORD valueLength = 0;  // characters for text, bytes for binary
  std::vector<BYTE> value;
  std::vector<Node> children;
};

void Put16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v & 0xFF));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& out, DWORD v) {
  Put16(out, static_cast<WORD>(v & 0xFFFF));
  Put16(out, static_cast<WORD>(v >> 16));
}
void Pad4(std::vector<BYTE>& out) { out.resize(Align4(out.size()), 0); }

// Appends the node and its subtree. Padding follows the offset in the whole buffer, which
// ParseBlock relies on when it aligns offsets the same way.
void Emit(std::vector<BYTE>& out, const Node& node) {
  const std::size_t start = out.size();
  Put16(out, 0);  // wLength, patched below
  Put16(out, node.valueLength);
  Put16(out, node.type);
  for (char16_t c : node.key) Put16(out, c);
  Put16(out, 0);
  Pad4(out);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children) {
    // Padding comes before a child, so it counts in the parent's length but not in that of the
    // preceding sibling. FindChild therefore has to realign after each child.
    Pad4(out);
    Emit(out, child);
  }
  // The length is known only once the children are written, hence the patch of the two bytes
  // reserved at start.
  const std::size_t length = out.size() - start;
  out[start] = static_cast<BYTE>(length & 0xFF);
  out[start + 1] = static_cast<BYTE>((length >> 8) & 0xFF);
}

Node TextNode(const std::u16string& key, const std::u16string& text) {
  Node n;
  n.key = key;
  n.type = 1;
  n.valueLength = static_cast<WORD>(text.size() + 1);
  for (char16_t c : text) Put16(n.value, c);
  Put16(n.value, 0);
  return n;
}

// ---- Reading -----------------------------------------------------------------------------------------

// One block of the tree, located within [begin, end) of the whole buffer.
struct Block {
  // Offsets count from the start of the whole buffer, not from the parent, so they can be used on
  // the full span at any depth.
  std::size_t begin = 0, end = 0;
  std::u16string key;
  WORD type = 0;
  std::size_t valueBegin = 0, valueBytes = 0, childrenBegin = 0;
  WORD valueLength = 0;
};

// Decodes the block at offset at, which must end by limit, the end of its parent. On false, b may
// be partly filled and must not be used.
bool ParseBlock(std::span<const BYTE> buf, std::size_t at, std::size_t limit, Block& b) {
  if (at > limit || limit - at < 6) return false;
  const WORD length = Read16(buf.data() + at);
  // A length below the six header bytes is refused, which also guarantees that a walk over
  // siblings moves forward.
  if (length < 6 || length > limit - at) return false;
  b.begin = at;
  b.end = at + length;
  b.valueLength = Read16(buf.data() + at + 2);
  b.type = Read16(buf.data() + at + 4);
  b.key.clear();
  std::size_t p = at + 6;
  for (;;) {
    if (b.end - p < 2) return false;  // unterminated key
    const char16_t c = Read16(buf.data() + p);
    p += 2;
    if (c == 0) break;
    b.key.push_back(c);
  }
  // For the root, six header bytes and the 16 units of "VS_VERSION_INFO" with its NUL end at 38,
  // so the value starts at 40. Its 52 bytes end at 92, where the children begin.
  b.valueBegin = Align4(p);
  b.valueBytes = b.type == 1 ? std::size_t{b.valueLength} * 2 : b.valueLength;
  if (b.valueBytes == 0) {
    // A block without a value may end right after its key, before the padding, so the aligned
    // start is pulled back to the end instead of being refused.
    b.valueBegin = std::min(b.valueBegin, b.end);
  } else if (b.valueBegin > b.end || b.end - b.valueBegin < b.valueBytes) {
    return false;
  }
  // The last value may lack trailing padding; clamping then leaves an empty child range.
  b.childrenBegin = std::min(Align4(b.valueBegin + b.valueBytes), b.end);
  return true;
}

// Folds just a to z, independent of locale, so "040904B0" matches "040904b0" while other letters
// must be identical.
bool KeyEquals(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Returns the first match among the direct children, so a later duplicate key is not reached. A
// malformed sibling before the match ends the search, since its length cannot lead to the next
// one.
bool FindChild(std::span<const BYTE> buf, const Block& parent, std::u16string_view key, Block& out) {
  std::size_t at = parent.childrenBegin;
  while (at < parent.end && parent.end - at >= 6) {
    Block child;
    if (!ParseBlock(buf, at, parent.end, child)) return false;
    if (KeyEquals(child.key, key)) {
      out = child;
      return true;
    }
    at = Align4(child.end);
  }
  return false;
}

// ---- ELF -----------------------------------------------------------------------------------------------

class File {
 public:
  // If the open fails or the path is not a regular file, size_ stays 0 and any read of at least
  // one byte is refused.
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  std::uint64_t size() const { return size_; }
  // Reads exactly n bytes at offset, which must lie within the file.
  bool Read(std::uint64_t offset, std::size_t n, void* out) const {
    // The subtraction form avoids the overflow that offset + n could have with values taken from
    // the file.
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
    auto* p = static_cast<BYTE*>(out);
    while (n > 0) {
      const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
      // Short reads continue in the loop; zero here means the file shrank after its size was
      // taken.
      if (got <= 0) return false;
      p += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// Starts at the highest byte, so 34 12 gives 0x1234 whatever the byte order of the machine.
std::uint64_t ReadLe(const BYTE* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Common form of the 32- and 64-bit headers, wide enough for either.
struct SectionHeader {
  std::uint32_t name = 0, type = 0, link = 0;
  std::uint64_t offset = 0, size = 0;
};

// A version block is at most 64 KiB (its length field is 16 bits); a larger section is not ours.
constexpr std::uint64_t kMaxSection = 0x10000;
// Such a section occupies no bytes in the file, so its offset and size do not describe readable
// data.
constexpr std::uint32_t kShtNobits = 8;

}  // namespace

std::vector<BYTE> BuildVersionBlock(const VersionInfo& info) {
  Node root;
  root.key = u"VS_VERSION_INFO";
  root.type = 0;
  root.valueLength = sizeof(VS_FIXEDFILEINFO);
  // Packs two version parts with the first on top: 1,2,3,4 gives 0x00010002 and 0x00030004.
  const auto word32 = [](const WORD v[4], int i) { return (static_cast<DWORD>(v[i]) << 16) | v[i + 1]; };
  // The order must match the fields of VS_FIXEDFILEINFO; the 13 values make up the 52 bytes
  // declared as valueLength.
  for (DWORD v : {kFixedSignature, DWORD{0x00010000}, word32(info.fileVersion, 0), word32(info.fileVersion, 2),
                  word32(info.productVersion, 0), word32(info.productVersion, 2), info.fileFlagsMask, info.fileFlags,
                  info.fileOS, info.fileType, info.fileSubtype, DWORD{0}, DWORD{0}}) {
    Put32(root.value, v);
  }
  if (!info.stringTables.empty()) {
    Node sfi;
    sfi.key = u"StringFileInfo";
    for (const auto& table : info.stringTables) {
      Node t;
      t.key = table.key;
      for (const auto& [name, text] : table.values) t.children.push_back(TextNode(name, text));
      sfi.children.push_back(std::move(t));
    }
    root.children.push_back(std::move(sfi));
  }
  if (!info.translations.empty()) {
    Node vfi;
    vfi.key = u"VarFileInfo";
    Node var;
    var.key = u"Translation";
    var.type = 0;
    for (const auto& [lang, cp] : info.translations) {
      // Language comes first: 0x0409 with 0x04B0 is stored as 09 04 B0 04.
      Put16(var.value, lang);
      Put16(var.value, cp);
    }
    var.valueLength = static_cast<WORD>(var.value.size());
    vfi.children.push_back(std::move(var));
    root.children.push_back(std::move(vfi));
  }
  std::vector<BYTE> out;
  Emit(out, root);
  return out;
}

// The result points into block and is valid only as long as those bytes are. When nothing is
// found, isText is left untouched.
std::optional<std::span<const BYTE>> QueryValue(std::span<const BYTE> block, std::u16string_view path, bool* isText) {
  Block current;
  if (!ParseBlock(block, 0, block.size(), current)) return std::nullopt;
  while (!path.empty()) {
    const std::size_t sep = path.find(u'\\');
    const std::u16string_view part = path.substr(0, sep);
    path = sep == std::u16string_view::npos ? std::u16string_view{} : path.substr(sep + 1);
    // Empty parts are skipped, so both an empty path and a lone backslash select the root value.
    if (part.empty()) continue;
    Block child;
    if (!FindChild(block, current, part, child)) return std::nullopt;
    current = child;
  }
  if (isText) *isText = current.type == 1;
  return block.subspan(current.valueBegin, current.valueBytes);
}

std::optional<std::vector<BYTE>> ReadElfSection(const std::string& path, std::string_view name, std::uint64_t maxSize) {
  File file(path);
  // Sized for the larger header. The first 16 bytes tell the class, which decides how much is then
  // read again from offset 0.
  BYTE ident[64] = {};
  if (!file.Read(0, 16, ident) ||
      std::memcmp(ident,
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      ident[5] != 1)
    return std::nullopt;
  const bool is64 = ident[4] == 2;
  if (!is64 && ident[4] != 1) return std::nullopt;
  const std::size_t headerSize = is64 ? 64 : 52;
  if (!file.Read(0, headerSize, ident)) return std::nullopt;
  const std::uint64_t shoff = is64 ? ReadLe(ident + 0x28, 8) : ReadLe(ident + 0x20, 4);
  const std::size_t entsize = static_cast<std::size_t>(ReadLe(ident + (is64 ? 0x3A : 0x2E), 2));
  std::uint64_t shnum = ReadLe(ident + (is64 ? 0x3C : 0x30), 2);
  std::uint64_t shstrndx = ReadLe(ident + (is64 ? 0x3E : 0x32), 2);
  const std::size_t minEnt = is64 ? 64 : 40;
  // Besides refusing short entries, this keeps entsize nonzero for the divisions below.
  if (shoff == 0 || entsize < minEnt) return std::nullopt;

  BYTE raw[64];
  const auto readHeader = [&](std::uint64_t index, SectionHeader& h) {
    // Bounding the index by the entries that fit after shoff also keeps index * entsize from
    // overflowing. Entries may be longer than minEnt; the extra bytes are stepped over.
    if (index >= (file.size() - std::min(file.size(), shoff)) / entsize) return false;
    if (!file.Read(shoff + index * entsize, minEnt, raw)) return false;
    h.name = static_cast<std::uint32_t>(ReadLe(raw, 4));
    h.type = static_cast<std::uint32_t>(ReadLe(raw + 4, 4));
    h.offset = is64 ? ReadLe(raw + 24, 8) : ReadLe(raw + 16, 4);
    h.size = is64 ? ReadLe(raw + 32, 8) : ReadLe(raw + 20, 4);
    h.link = static_cast<std::uint32_t>(ReadLe(raw + (is64 ? 40 : 24), 4));
    return true;
  };
  // Files with very many sections keep the real counts in the first section header.
  if (shnum == 0 || shstrndx == 0xFFFF) {
    SectionHeader first;
    if (!readHeader(0, first)) return std::nullopt;
    if (shnum == 0) shnum = first.size;
    if (shstrndx == 0xFFFF) shstrndx = first.link;
  }
  // The whole section header table must lie within the file.
  if (shoff > file.size() || shnum > (file.size() - shoff) / entsize) return std::nullopt;
  SectionHeader strtab;
  if (shstrndx >= shnum || !readHeader(shstrndx, strtab) || strtab.type == kShtNobits) return std::nullopt;

  const std::string_view wanted(name);
  // One byte more than the name, so that its NUL is compared too and a longer name with the same
  // beginning does not match.
  std::string found(wanted.size() + 1, '\0');
  for (std::uint64_t i = 0; i < shnum; ++i) {
    SectionHeader h;
    if (!readHeader(i, h)) return std::nullopt;  // the table runs past the end of the file
    if (h.name >= strtab.size || strtab.size - h.name < found.size() ||
        !file.Read(strtab.offset + h.name, found.size(), found.data()) ||
        std::string_view(found.data(), wanted.size()) != wanted || found.back() != '\0') {
      // An unreadable name just rules out this section; the search goes on.
      continue;
    }
    // The first section with the name decides: if its data is unusable, no later one is tried.
    if (h.type == kShtNobits || h.size > maxSize || h.offset > file.size() || h.size > file.size() - h.offset)
      return std::nullopt;
    std::vector<BYTE> bytes(static_cast<std::size_t>(h.size));
    if (!file.Read(h.offset, bytes.size(), bytes.data())) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

std::optional<std::vector<BYTE>> ReadVersionSection(const std::string& path) {
  auto section = ReadElfSection(path, kSectionName, kMaxSection);
  if (!section || section->size() < 6) return std::nullopt;
  std::vector<BYTE>& bytes = *section;
  const WORD length = Read16(bytes.data());
  if (length > bytes.size()) return std::nullopt;
  // Drops anything after the root block, so the reported size equals the root's length field.
  bytes.resize(length);
  bool isText = true;
  const auto fixed = QueryValue(bytes, u"", &isText);
  if (!fixed || isText || fixed->size() != sizeof(VS_FIXEDFILEINFO) || ReadLe(fixed->data(), 4) != kFixedSignature) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace korvel::version

namespace {

std::optional<std::vector<BYTE>> ReadBlockOf(LPCWSTR path) {
  if (path == nullptr) return std::nullopt;
  return korvel::version::ReadVersionSection(
      korvel::text::Utf16ToUtf8(std::u16string_view(path, korvel::text::WideLength(path))));
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  const auto block = ReadBlockOf(lptstrFilename);
  return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
  const auto block = ReadBlockOf(lptstrFilename);
  // The size is checked against the block read now, which may differ from the one an earlier size
  // query saw.
  if (!block || lpData == nullptr || dwLen < block->size()) return FALSE;
  std::memcpy(lpData, block->data(), block->size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  // Cleared first, so every FALSE return that follows leaves a null pointer and length 0.
  if (lplpBuffer) *lplpBuffer = nullptr;
  if (puLen) *puLen = 0;
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) return FALSE;
  const auto* bytes = static_cast<const BYTE*>(pBlock);
  // The root's length field is all we know of the caller's buffer, as on Windows.
  const std::span<const BYTE> block(bytes, static_cast<std::size_t>(bytes[0] | (bytes[1] << 8)));
  bool isText = false;
  const auto value = korvel::version::QueryValue(
      block, std::u16string_view(lpSubBlock, korvel::text::WideLength(lpSubBlock)), &isText);
  if (!value) return FALSE;
  static const WCHAR kEmpty[1] = {0};
  if (isText) {
    // Callers take the text as a NUL-terminated string: a text without its NUL is a damaged block.
    if (value->empty()) {
      *lplpBuffer = const_cast<WCHAR*>(kEmpty);
      // The length stays 0 here, while the pointer leads to a static empty string.
      return TRUE;
    }
    // Text sizes are even and nonzero at this point, so both bytes of the last character exist.
    if ((*value)[value->size() - 1] != 0 || (*value)[value->size() - 2] != 0) return FALSE;
    if (puLen) *puLen = static_cast<UINT>(value->size() / 2);
  } else if (puLen) {
    *puLen = static_cast<UINT>(value->size());
  }
  *lplpBuffer = const_cast<BYTE*>(value->data());
  // The pointer leads into pBlock and must not outlive it.
  return TRUE;
}
