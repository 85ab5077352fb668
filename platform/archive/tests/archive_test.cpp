#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "archive_test_util.h"
#include "platform/archive/archive.h"

// The largest single allocation made through operator new, so that a test can show that a hostile
// length is refused before anything of its size is allocated.
static std::atomic<std::size_t> g_largestAllocation{0};

static void* CountedAllocation(std::size_t size) {
  std::size_t seen = g_largestAllocation.load();
  while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using korvel::archive::LoadFromBytes;
using korvel::archive::StoreToBytes;
using korvel::archive::testing::Bytes;

std::u16string Letters(std::size_t n) {
  std::u16string s(n, u'a');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<WCHAR>(u'a' + i % 26);
  return s;
}

// ---- strings --------------------------------------------------------------------------------------

struct StringForm {
  std::size_t length;
  std::vector<BYTE> prefix;
};

TEST(ArchiveString, WideFormAtEveryLengthEscape) {
  const StringForm forms[] = {
      {0, Bytes({0xFF, 0xFE, 0xFF, 0x00})},
      {1, Bytes({0xFF, 0xFE, 0xFF, 0x01})},
      {254, Bytes({0xFF, 0xFE, 0xFF, 0xFE})},
      {255, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
      {0xFFFD, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
      {0xFFFE, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {0xFFFF, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {0x10000, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
  };
  for (const StringForm& form : forms) {
    SCOPED_TRACE(form.length);
    const std::u16string text = Letters(form.length);
    const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) { ar << text; });
    ASSERT_EQ(bytes.size(), form.prefix.size() + 2 * form.length);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + form.prefix.size()), form.prefix);
    if (form.length > 0) {
      EXPECT_EQ(bytes[form.prefix.size()], 'a');
      EXPECT_EQ(bytes[form.prefix.size() + 1], 0);
    }
    std::u16string loaded;
    EXPECT_TRUE(LoadFromBytes(bytes, [&](CArchive& ar) { ar >> loaded; }));
    EXPECT_EQ(loaded, text);
    // Read into a string that already holds a longer and a shorter text: only the stored text is left.
    for (std::u16string held : {Letters(form.length + 300), std::u16string(u"z")}) {
      EXPECT_TRUE(LoadFromBytes(bytes, [&](CArchive& ar) { ar.ReadWideString(held); }));
      EXPECT_EQ(held, text);
    }
  }
}

TEST(ArchiveString, CharactersAreUtf16LittleEndian) {
  const std::u16string text = u"\u00E4\u20AC\U0001F600";
  EXPECT_EQ(StoreToBytes([&](CArchive& ar) { ar << text.c_str(); }),
            Bytes({0xFF, 0xFE, 0xFF, 0x04, 0xE4, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(StoreToBytes([](CArchive& ar) { ar << static_cast<const WCHAR*>(nullptr); }),
            Bytes({0xFF, 0xFE, 0xFF, 0x00}));
}

TEST(ArchiveString, NarrowFormLoadsAsWindows1252) {
  struct Case {
    std::vector<BYTE> bytes;
    std::u16string expected;
  };
  std::vector<Case> cases = {
      {Bytes({0x00}), u""},
      {Bytes({0x03, 'a', 'b', 0x80}), u"ab\u20AC"},
  };
  // 255 and 0x10000 bytes: the 16-bit and 32-bit length escapes of the narrow form.
  for (const std::size_t n : {std::size_t{255}, std::size_t{0x10000}}) {
    Case c;
    c.bytes = n < 0xFFFE ? Bytes({0xFF, static_cast<int>(n & 0xFF), static_cast<int>(n >> 8)})
                         : Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00});
    c.bytes.resize(c.bytes.size() + n, 0xE4);
    c.expected.assign(n, u'\u00E4');
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.size());
    std::u16string loaded = u"old";
    ASSERT_TRUE(LoadFromBytes(c.bytes, [&](CArchive& ar) { ar >> loaded; }));
    EXPECT_EQ(loaded, c.expected);
    std::u16string held = Letters(c.expected.size() + 300);
    ASSERT_TRUE(LoadFromBytes(c.bytes, [&](CArchive& ar) { ar.ReadWideString(held); }));
    EXPECT_EQ(held, c.expected);
  }
}

// The components' text helpers are the wide CString image; reading takes the narrow image as well.
TEST(ArchiveString, StdStrHelpersUseTheWideImage) {
  EXPECT_EQ(StoreToBytes([](CArchive& ar) { WriteStdStr(ar, u"ab"); }),
            Bytes({0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b', 0x00}));
  std::u16string wide, narrow;
  ASSERT_TRUE(LoadFromBytes(Bytes({0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b', 0x00, 0x02, 'c', 0x80}), [&](CArchive& ar) {
    ReadStdStr(ar, wide);
    ReadStdStr(ar, narrow);
  }));
  EXPECT_EQ(wide, u"ab");
  EXPECT_EQ(narrow, u"c\u20AC");
}

TEST(ArchiveString, HostileLengthFailsBeforeAllocating) {
  const std::vector<std::vector<BYTE>> hostile = {
      // wide, 64-bit length 0xFFFFFFFFFFFFFFFF
      Bytes(
          {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
      // wide, 0xFFFFFFFE characters
      Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}),
      // narrow, 0x7FFFFFFF bytes
      Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
  };
  for (std::vector<BYTE> bytes : hostile) {
    bytes.resize(bytes.size() + 10, 'x');
    g_largestAllocation = 0;
    CArchiveException::Cause cause = CArchiveException::none;
    std::u16string loaded;
    EXPECT_FALSE(LoadFromBytes(
        bytes, [&](CArchive& ar) { ar >> loaded; }, &cause));
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    EXPECT_LT(g_largestAllocation.load(), 64u * 1024);
  }
}

// ---- primitives and counts ------------------------------------------------------------------------

TEST(ArchivePrimitives, LittleEndianBytesAndRoundTrip) {
  const std::vector<BYTE> bytes = StoreToBytes([](CArchive& ar) {
    ar << BYTE{0x12} << 'A' << true << false << WORD{0x1234} << short{-2} << WCHAR{u'\u20AC'} << DWORD{0x12345678}
       << LONG{-2} << 7 << ULONGLONG{0x0102030405060708} << LONGLONG{-2} << 1.0f << -2.5;
  });
  EXPECT_EQ(bytes, Bytes({0x12, 'A',  0x01, 0x00,                       // BYTE, char, bool, bool
                          0x34, 0x12, 0xFE, 0xFF, 0xAC, 0x20,           // WORD, short, WCHAR
                          0x78, 0x56, 0x34, 0x12,                       // DWORD
                          0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0,    0,    0,  // LONG, int
                          0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F,  // 1.0f
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}));           // -2.5
  BYTE b = 0;
  char c = 0;
  bool t = false, f = true;
  WORD w = 0;
  short s = 0;
  WCHAR wc = 0;
  DWORD d = 0;
  LONG l = 0;
  int i = 0;
  ULONGLONG uq = 0;
  LONGLONG q = 0;
  float fl = 0;
  double db = 0;
  ASSERT_TRUE(LoadFromBytes(bytes, [&](CArchive& ar) {
    ar >> b >> c >> t >> f >> w >> s >> wc >> d >> l >> i >> uq >> q >> fl >> db;
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
  }));
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(c, 'A');
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(wc, u'\u20AC');
  EXPECT_EQ(d, 0x12345678u);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(uq, 0x0102030405060708u);
  EXPECT_EQ(q, -2);
  EXPECT_EQ(fl, 1.0f);
  EXPECT_EQ(db, -2.5);
}

TEST(ArchivePrimitives, CountEscapesAt0xFFFF) {
  const struct {
    DWORD count;
    std::vector<BYTE> bytes;
  } cases[] = {
      {0, Bytes({0x00, 0x00})},
      {0xFFFE, Bytes({0xFE, 0xFF})},
      {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {0x12345678, Bytes({0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoreToBytes([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
    DWORD loaded = 0;
    EXPECT_TRUE(LoadFromBytes(c.bytes, [&](CArchive& ar) { loaded = ar.ReadCount(); }));
    EXPECT_EQ(loaded, c.count);
  }
}

// The command layout with nothing set: version, empty name, five integers, no error, no parameters,
// journaling on, three zero time values. The other side expects exactly these 64 bytes.
TEST(ArchivePrimitives, FreshCommandLayoutIs64Bytes) {
  const std::vector<BYTE> bytes = StoreToBytes([](CArchive& ar) {
    ar << 1 << std::u16string() << DWORD{0} << DWORD{0} << -1 << 0 << 0;
    ar << 0;            // no error info
    ar << 1 << 0 << 0;  // parameter info: no parameters, no return parameters
    ar << 1 << 1 << DWORD{0} << DWORD{0} << DWORD{0};
  });
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), Bytes({1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0}));
}

TEST(ArchivePrimitives, DirectionIsEnforced) {
  CMemFile file;
  CArchive storing(&file, CArchive::store);
  BYTE b;
  try {
    storing >> b;
    FAIL() << "read from a storing archive";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
  CArchiveException::Cause cause;
  EXPECT_FALSE(LoadFromBytes(
      Bytes({1}), [](CArchive& ar) { ar << BYTE{1}; }, &cause));
  EXPECT_EQ(cause, CArchiveException::readOnly);
  storing.Close();
  EXPECT_THROW(storing << BYTE{1}, CArchiveException);
}

TEST(ArchivePrimitives, ReadBytesAndRawReadStopAtTheEnd) {
  const std::vector<BYTE> data = Bytes({1, 2, 3});
  ASSERT_TRUE(LoadFromBytes(data, [](CArchive& ar) {
    EXPECT_EQ(ar.ReadBytes(2), Bytes({1, 2}));
    EXPECT_THROW(ar.ReadBytes(2), CArchiveException);
    BYTE raw[4] = {};
    EXPECT_EQ(ar.Read(raw, 4), 1u);
    EXPECT_EQ(raw[0], 3);
  }));
}

// ---- buffering -------------------------------------------------------------------------------------

TEST(ArchiveBuffer, FileStandsWhereTheArchiveDoesWhenObserved) {
  CMemFile file;
  CArchive storing(&file, CArchive::store);
  storing << DWORD{0x04030201};
  EXPECT_EQ(storing.GetFile()->GetLength(), 4u);
  storing << WORD{0x0605};
  storing.Flush();
  EXPECT_EQ(file.GetLength(), 6u);
  storing << BYTE{7};
  storing.Close();
  EXPECT_EQ(storing.GetFile(), nullptr);
  const std::vector<BYTE> bytes = file.Detach();
  EXPECT_EQ(bytes, Bytes({1, 2, 3, 4, 5, 6, 7}));

  // A loading archive reads ahead, and gives back what it has not handed out when its file is
  // observed; reading goes on from there.
  CMemFile source(bytes.data(), bytes.size());
  CArchive loading(&source, CArchive::load);
  DWORD d = 0;
  loading >> d;
  EXPECT_EQ(loading.GetBytesLeft(), 3u);
  EXPECT_EQ(loading.GetFile()->GetPosition(), 4u);
  WORD w = 0;
  loading >> w;
  EXPECT_EQ(w, 0x0605);
  EXPECT_EQ(loading.GetBytesLeft(), 1u);

  // The same over bytes read in place.
  EXPECT_TRUE(LoadFromBytes(bytes, [](CArchive& ar) {
    DWORD first = 0;
    ar >> first;
    EXPECT_EQ(ar.GetFile()->GetPosition(), 4u);
    EXPECT_THROW(ar.GetFile()->Write(&first, 1), CFileException);
    BYTE rest[4] = {};
    EXPECT_EQ(ar.Read(rest, sizeof(rest)), 3u);
    EXPECT_EQ(rest[2], 7);
  }));
}

// Items that straddle the end of a small buffer at every offset are written and read as they are with a
// buffer that holds them whole: the in-buffer paths of strings and numbers hand over to the slow ones at
// the right byte.
TEST(ArchiveBuffer, ItemsAcrossTheBufferEndAtEveryOffset) {
  const std::u16string texts[] = {u"", u"a", Letters(3), Letters(7), Letters(30)};
  const auto write = [&](CArchive& ar, int pad) {
    for (int i = 0; i < pad; ++i) ar << BYTE{0xA5};
    for (const std::u16string& text : texts) {
      ar << text << WORD{0x0201} << DWORD{0x06050403} << ULONGLONG{0x0E0D0C0B0A090807ull} << 2.5;
    }
  };
  for (int pad = 0; pad < 24; ++pad) {
    SCOPED_TRACE(pad);
    const std::vector<BYTE> whole = StoreToBytes([&](CArchive& ar) { write(ar, pad); });
    for (const int bufferSize : {16, 17, 23}) {
      SCOPED_TRACE(bufferSize);
      CMemFile file;
      {
        CArchive storing(&file, CArchive::store, bufferSize);
        write(storing, pad);
        storing.Close();
      }
      EXPECT_EQ(file.Detach(), whole);

      CMemFile source(whole.data(), whole.size());
      CArchive loading(&source, CArchive::load, bufferSize);
      for (int i = 0; i < pad; ++i) {
        BYTE b = 0;
        loading >> b;
        ASSERT_EQ(b, 0xA5);
      }
      std::u16string read = u"held before";
      for (const std::u16string& text : texts) {
        WORD w = 0;
        DWORD d = 0;
        ULONGLONG q = 0;
        double x = 0;
        loading.ReadWideString(read);
        loading >> w >> d >> q >> x;
        EXPECT_EQ(read, text);
        EXPECT_EQ(w, 0x0201);
        EXPECT_EQ(d, 0x06050403u);
        EXPECT_EQ(q, 0x0E0D0C0B0A090807ull);
        EXPECT_EQ(x, 2.5);
      }
      EXPECT_EQ(loading.GetBytesLeft(), 0u);
    }
  }
}

// A memory file that cannot grow beyond a limit: a write past it raises the file's exception and writes
// nothing.
class LimitedMemFile : public CMemFile {
 public:
  explicit LimitedMemFile(std::size_t limit) : m_limit(limit) {}
  void Write(const void* buffer, UINT count) override {
    if (GetPosition() + count > m_limit) throw CFileException(CFileException::genericException);
    CMemFile::Write(buffer, count);
  }

 private:
  std::size_t m_limit;
};

TEST(ArchiveBuffer, AFileThatCannotGrowFailsTheStore) {
  // What fits in the buffer reaches the file on Close, which reports the failure and ends the archive.
  {
    LimitedMemFile file(10);
    CArchive ar(&file, CArchive::store);
    ar << ULONGLONG{1} << ULONGLONG{2};
    EXPECT_THROW(ar.Close(), CFileException);
    EXPECT_EQ(file.GetLength(), 0u);
    try {
      ar << BYTE{1};
      FAIL() << "write into a closed archive";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::genericException);
    }
  }
  // A longer store: the write that needs the buffer emptied into the full file raises; the file holds
  // the items that fit, in order. The archive is then destroyed without Close: nothing leaves the
  // destructor.
  {
    LimitedMemFile file(4096);
    CArchive ar(&file, CArchive::store, 64);
    DWORD written = 0;
    EXPECT_THROW(for (;; ++written) ar << written, CFileException);
    EXPECT_GE(written * 4, 4096u);
    const std::vector<BYTE> bytes = file.Detach();
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - 4, bytes.end()), Bytes({0xFF, 0x03, 0, 0}));
  }
  // Flush raises it too.
  {
    LimitedMemFile file(0);
    CArchive ar(&file, CArchive::store);
    ar << BYTE{1};
    EXPECT_THROW(ar.Flush(), CFileException);
  }
}

// ---- memory file -----------------------------------------------------------------------------------

TEST(MemFile, GrowsSeeksAndHandsOutItsBytes) {
  CMemFile file(16);
  const BYTE data[] = {1, 2, 3};
  file.Write(data, 3);
  EXPECT_EQ(file.Seek(5, CFile::begin), 5u);
  file.Write(data, 1);  // the gap is zero-filled
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_THROW(file.Seek(-7, CFile::end), CFileException);
  EXPECT_EQ(file.GetPosition(), 6u);
  file.SeekToBegin();
  BYTE back[8] = {};
  EXPECT_EQ(file.Read(back, 8), 6u);
  EXPECT_EQ(file.Detach(), Bytes({1, 2, 3, 0, 0, 1}));
  EXPECT_EQ(file.GetLength(), 0u);

  file.Attach(Bytes({9, 8}));
  EXPECT_EQ(file.GetPosition(), 0u);
  EXPECT_EQ(file.Read(back, 1), 1u);
  EXPECT_EQ(back[0], 9);
}

// Room taken beforehand changes nothing of what is stored: no room, less than the bytes, exactly them and
// more than them give the same bytes, and the reserved file still reports only what was written.
TEST(MemFile, RoomTakenBeforehandLeavesTheBytesAsWritten) {
  const auto body = [](CArchive& ar) {
    for (int i = 0; i < 3000; ++i) ar << static_cast<DWORD>(i) << Letters(static_cast<std::size_t>(i % 7));
  };
  const std::vector<BYTE> plain = StoreToBytes(body);
  for (const std::size_t room : {std::size_t{0}, std::size_t{1}, plain.size() / 3, plain.size(), 4 * plain.size()}) {
    SCOPED_TRACE(room);
    EXPECT_EQ(StoreToBytes(body, room), plain);
  }
  CMemFile file;
  file.Reserve(1000);
  EXPECT_EQ(file.GetLength(), 0u);
  const BYTE data[] = {7, 8};
  file.Write(data, 2);
  EXPECT_EQ(file.GetLength(), 2u);
  EXPECT_EQ(file.Detach(), Bytes({7, 8}));
}

}  // namespace
