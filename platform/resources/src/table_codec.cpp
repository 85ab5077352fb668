// Binary form of a resource table: what the build embeds into a module and what a language pack holds.
// Little-endian; texts are a 32-bit count of UTF-16 units followed by the units. Decoding checks every
// count against the bytes left before it allocates, so a damaged pack file fails cleanly.
#include <cstring>

#include "platform/resources/resources.h"

namespace korvel::resources {
namespace {

constexpr BYTE kMagic[4] = {'K', 'R', 'E', 'S'};
constexpr DWORD kFormatVersion = 1;
// Menus nest popups; a hostile image must not recurse without bound.
constexpr int kMaxMenuDepth = 32;

// Appends values to `out` without padding or field tags. The order of the calls is therefore the
// format, and Reader has to mirror it.
class Writer {
 public:
  std::vector<BYTE> out;
  void U8(BYTE v) { out.push_back(v); }
  // Low byte first: 0x0409 is written as 09 04.
  void U16(WORD v) {
    U8(static_cast<BYTE>(v));
    U8(static_cast<BYTE>(v >> 8));
  }
  void U32(DWORD v) {
    U16(static_cast<WORD>(v));
    U16(static_cast<WORD>(v >> 16));
  }
  void Text(const std::u16string& s) {
    U32(static_cast<DWORD>(s.size()));
    for (char16_t c : s) U16(c);
  }
  void Bytes(const std::vector<BYTE>& b) {
    U32(static_cast<DWORD>(b.size()));
    out.insert(out.end(), b.begin(), b.end());
  }
  // A tag byte, 1 for a name or 0 for a number, precedes the value. A numeric id takes 3 bytes,
  // the smallest form, which the minimum sizes in DecodeTable build on.
  void Id(const ResId& id) {
    U8(id.IsName() ? 1 : 0);
    if (id.IsName()) {
      Text(id.name);
    } else {
      U16(id.id);
    }
  }
  // Writes depth first: an item's children follow its own fields. A leaf still writes a child
  // count of zero, so the smallest item takes 20 bytes.
  void Items(const std::vector<MenuItem>& items) {
    U32(static_cast<DWORD>(items.size()));
    for (const MenuItem& item : items) {
      U32(item.id);
      Text(item.text);
      U32(item.flags);
      U32(item.helpId);
      Items(item.children);
    }
  }
};

// Failure is sticky. Once `ok` is false, reads return zero or empty values and do not advance, so
// a caller can read a whole record and check `ok` afterwards.
class Reader {
 public:
  explicit Reader(std::span<const BYTE> in) : in_(in) {}
  bool ok = true;
  std::size_t Left() const { return in_.size() - pos_; }
  BYTE U8() {
    if (!Need(1)) return 0;
    return in_[pos_++];
  }
  WORD U16() {
    // Read in a statement of its own, because C++ does not fix the order in which the operands of
    // `|` are evaluated.
    const BYTE lo = U8();
    return static_cast<WORD>(lo | (U8() << 8));
  }
  DWORD U32() {
    const WORD lo = U16();
    return lo | (static_cast<DWORD>(U16()) << 16);
  }
  SHORT S16() { return static_cast<SHORT>(U16()); }
  // A count of elements that take at least `unit` bytes each (their smallest encoding); fails when they
  // cannot all be present.
  DWORD Count(std::size_t unit) {
    const DWORD n = U32();
    // Divides instead of multiplying, so a huge count cannot overflow. With 10 bytes left and a
    // unit of 2, a count of 5 passes and 6 fails.
    if (ok && unit != 0 && n > Left() / unit) ok = false;
    return ok ? n : 0;
  }
  std::u16string Text() {
    const DWORD n = Count(2);
    std::u16string s(n, u'\0');
    for (DWORD i = 0; i < n; ++i) s[i] = U16();
    return s;
  }
  std::vector<BYTE> Bytes() {
    // Count(1) has made sure that `n` bytes remain, so both iterators below stay inside the input.
    const DWORD n = Count(1);
    std::vector<BYTE> b(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                        in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return b;
  }
  ResId Id() {
    ResId id;
    const BYTE kind = U8();
    if (kind == 1) {
      id.name = Text();
      // An empty name is rejected, as is a tag other than 0 or 1.
      if (id.name.empty()) ok = false;
    } else if (kind == 0) {
      id.id = U16();
    } else {
      ok = false;
    }
    return id;
  }
  // The top level has depth 0. The recursion also runs for a leaf, to read its child count, so
  // items decode at depths 0 to 31, and a list at depth 32 must be empty.
  void Items(std::vector<MenuItem>& items, int depth) {
    if (depth > kMaxMenuDepth) {
      ok = false;
      return;
    }
    const DWORD n = Count(16);
    for (DWORD i = 0; i < n && ok; ++i) {
      MenuItem item;
      item.id = U32();
      item.text = Text();
      item.flags = U32();
      item.helpId = U32();
      Items(item.children, depth + 1);
      items.push_back(std::move(item));
    }
  }

 private:
  bool Need(std::size_t n) {
    if (!ok || Left() < n) ok = false;
    return ok;
  }
  std::span<const BYTE> in_;
  std::size_t pos_ = 0;
};

}  // namespace

// Writes the header and then the sections in a fixed order. A change in field order or width here
// needs the same change in DecodeTable and in its minimum sizes.
std::vector<BYTE> EncodeTable(const ResourceTable& t) {
  Writer w;
  w.out.assign(std::begin(kMagic), std::end(kMagic));
  w.U32(kFormatVersion);
  w.U16(t.language);
  w.U32(static_cast<DWORD>(t.strings.size()));
  for (const auto& [id, text] : t.strings) {
    w.U32(id);
    w.Text(text);
  }
  w.U32(static_cast<DWORD>(t.dialogs.size()));
  for (const DialogTemplate& d : t.dialogs) {
    w.Id(d.id);
    w.U8(d.extended ? 1 : 0);
    for (DWORD v : {d.style, d.exStyle, d.helpId}) w.U32(v);
    // The cast keeps the bit pattern of negative coordinates: -1 is stored as 0xFFFF and S16()
    // turns it back into -1.
    for (SHORT v : {d.x, d.y, d.cx, d.cy}) w.U16(static_cast<WORD>(v));
    w.Text(d.caption);
    w.Id(d.menu);
    w.Text(d.className);
    w.U16(d.fontSize);
    w.U16(d.fontWeight);
    w.U8(d.fontItalic ? 1 : 0);
    w.U8(d.fontCharset);
    w.Text(d.fontFace);
    w.U32(static_cast<DWORD>(d.controls.size()));
    for (const DialogControl& c : d.controls) {
      w.Text(c.className);
      w.Text(c.text);
      w.U8(c.textIsResource ? 1 : 0);
      w.Id(c.textResource);
      w.U32(static_cast<DWORD>(c.id));
      for (SHORT v : {c.x, c.y, c.cx, c.cy}) w.U16(static_cast<WORD>(v));
      for (DWORD v : {c.style, c.exStyle, c.helpId}) w.U32(v);
    }
  }
  w.U32(static_cast<DWORD>(t.menus.size()));
  for (const Menu& m : t.menus) {
    w.Id(m.id);
    w.U8(m.extended ? 1 : 0);
    w.Items(m.items);
  }
  w.U32(static_cast<DWORD>(t.accelerators.size()));
  for (const AcceleratorTable& a : t.accelerators) {
    w.Id(a.id);
    w.U32(static_cast<DWORD>(a.entries.size()));
    for (const Accelerator& e : a.entries) {
      w.U8(e.flags);
      w.U16(e.key);
      w.U16(e.command);
    }
  }
  w.U32(static_cast<DWORD>(t.files.size()));
  for (const FileResource& f : t.files) {
    w.Id(f.type);
    w.Id(f.name);
    w.Bytes(f.data);
  }
  w.Bytes(t.versionBlock);
  // `w.out` is a member, not a local variable, so a plain return would copy the whole buffer.
  return std::move(w.out);
}

// Clears `t` first and fills it as it reads, so a failed decode can leave partial contents behind.
// A caller that needs an empty table on failure must reset it, as ReadModuleTable does.
bool DecodeTable(std::span<const BYTE> bytes, ResourceTable& t) {
  t = ResourceTable{};
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  Reader r(bytes.subspan(sizeof kMagic));
  // On input that is too short U32() returns 0, which differs from the version and so fails here
  // as well.
  if (r.U32() != kFormatVersion) return false;
  t.language = r.U16();
  for (DWORD n = r.Count(8); n > 0 && r.ok; --n) {
    const DWORD id = r.U32();
    // If an id occurs twice, the later text replaces the earlier one.
    t.strings[id] = r.Text();
  }
  // 40 is a lower bound: an empty dialog takes 49 bytes. A unit above the true minimum would
  // reject valid tables.
  for (DWORD n = r.Count(40); n > 0 && r.ok; --n) {
    DialogTemplate d;
    d.id = r.Id();
    d.extended = r.U8() != 0;
    d.style = r.U32();
    d.exStyle = r.U32();
    d.helpId = r.U32();
    d.x = r.S16();
    d.y = r.S16();
    d.cx = r.S16();
    d.cy = r.S16();
    d.caption = r.Text();
    d.menu = r.Id();
    d.className = r.Text();
    d.fontSize = r.U16();
    d.fontWeight = r.U16();
    d.fontItalic = r.U8() != 0;
    d.fontCharset = r.U8();
    d.fontFace = r.Text();
    // Exactly the smallest control: two empty texts (8), the flag (1), a numeric id (3), the
    // control id (4), four coordinates (8) and three DWORDs (12) make 36.
    for (DWORD c = r.Count(36); c > 0 && r.ok; --c) {
      DialogControl ctl;
      ctl.className = r.Text();
      ctl.text = r.Text();
      ctl.textIsResource = r.U8() != 0;
      ctl.textResource = r.Id();
      ctl.id = static_cast<INT>(r.U32());
      ctl.x = r.S16();
      ctl.y = r.S16();
      ctl.cx = r.S16();
      ctl.cy = r.S16();
      ctl.style = r.U32();
      ctl.exStyle = r.U32();
      ctl.helpId = r.U32();
      d.controls.push_back(std::move(ctl));
    }
    t.dialogs.push_back(std::move(d));
  }
  for (DWORD n = r.Count(8); n > 0 && r.ok; --n) {
    Menu m;
    m.id = r.Id();
    m.extended = r.U8() != 0;
    r.Items(m.items, 0);
    t.menus.push_back(std::move(m));
  }
  // A numeric id (3) and an entry count (4) make 7. Each entry is one byte and two WORDs, which
  // makes 5.
  for (DWORD n = r.Count(7); n > 0 && r.ok; --n) {
    AcceleratorTable a;
    a.id = r.Id();
    for (DWORD e = r.Count(5); e > 0 && r.ok; --e) {
      Accelerator acc;
      acc.flags = r.U8();
      acc.key = r.U16();
      acc.command = r.U16();
      a.entries.push_back(acc);
    }
    t.accelerators.push_back(std::move(a));
  }
  for (DWORD n = r.Count(10); n > 0 && r.ok; --n) {
    FileResource f;
    f.type = r.Id();
    f.name = r.Id();
    f.data = r.Bytes();
    t.files.push_back(std::move(f));
  }
  t.versionBlock = r.Bytes();
  // One check of `ok` covers the reads above because failure is sticky. Bytes left over after the
  // version block make the table invalid too.
  return r.ok && r.Left() == 0;
}

}  // namespace korvel::resources
