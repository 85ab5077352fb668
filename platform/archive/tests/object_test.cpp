/*
 * Checks the archive's object format from both sides: the bytes a store produces and the object
 * graph a load rebuilds. Small serialisable classes supply the objects, StoreToBytes and
 * LoadFromBytes run a lambda against an archive, and hand-written images supply damaged tags.
 * Loaded objects go to an owner declared outside the load, so those handed out before a failure
 * are still freed. The last test pins the format to a stored image.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive_test_util.h"
#include "platform/archive/archive.h"

namespace {

using korvel::archive::LoadFromBytes;
using korvel::archive::StoreToBytes;
using korvel::archive::testing::Bytes;

class CPoint : public CObject {
  KORVEL_DECLARE_SERIAL(CPoint)
 public:
  CPoint() = default;
  CPoint(LONG x, LONG y) : m_x(x), m_y(y) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_x << m_y;
    } else {
      ar >> m_x >> m_y;
    }
  }
  LONG m_x = 0;
  LONG m_y = 0;
};
KORVEL_IMPLEMENT_SERIAL(CPoint, CObject, 1)

class CPoint3 : public CPoint {
  // Has no Serialize of its own: the body is CPoint's, and only the class name in the stream tells
  // them apart.
  KORVEL_DECLARE_SERIAL(CPoint3)
};
KORVEL_IMPLEMENT_SERIAL(CPoint3, CPoint, 1)

// A node owns its child, which it loads through the archive: objects inside objects.
class CNode : public CObject {
  KORVEL_DECLARE_SERIAL(CNode)
 public:
  // Deletes the whole chain, so a child must be on the heap with one owner; a child also put into
  // Loaded would be deleted twice.
  ~CNode() override { delete m_child; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_name << m_child;
    } else {
      ar >> m_name >> m_child;
    }
  }
  std::u16string m_name;
  CNode* m_child = nullptr;
};
KORVEL_IMPLEMENT_SERIAL(CNode, CObject, 2)

// Owns the top-level objects a load hands out (one pointer may come back several times).
struct Loaded {
  ~Loaded() {
    for (CObject* o : objects) delete o;
  }
  // A repeated object comes back as the same pointer, which the set keeps once and so deletes
  // once. Without a requested class, objects of different classes can be read in a row.
  CObject* Read(CArchive& ar, const CRuntimeClass* requested = nullptr) {
    CObject* o = ar.ReadObject(requested);
    if (o != nullptr) objects.insert(o);
    return o;
  }
  std::set<CObject*> objects;
};

std::vector<BYTE> Concat(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Little-endian words: new-class tag 0xFFFF, schema 1, name length 6, then the name without a
// terminator.
const std::vector<BYTE> kPointClass = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'P', 'o', 'i', 'n', 't'});
const std::vector<BYTE> kNodeClass = Bytes({0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00, 'C', 'N', 'o', 'd', 'e'});
const std::vector<BYTE> kEmptyString = Bytes({0xFF, 0xFE, 0xFF, 0x00});

TEST(ArchiveObjects, NewClassClassTagObjectTagAndNull) {
  CPoint a(1, 2);
  CPoint b(3, 4);
  const std::vector<BYTE> bytes =
      StoreToBytes([&](CArchive& ar) { ar << &a << &b << &a << static_cast<const CObject*>(nullptr); });
  // Classes and objects share one index sequence: class 1, a 2, b 3. A class tag is the index with
  // 0x8000 set, so b starts with 0x8001, stored as 01 80.
  EXPECT_EQ(bytes, Concat({kPointClass, Bytes({1, 0, 0, 0, 2, 0, 0, 0}),  // new class (index 1), a (index 2)
                           Bytes({0x01, 0x80, 3, 0, 0, 0, 4, 0, 0, 0}),   // class tag of index 1, b
                           Bytes({0x02, 0x00}),                           // object tag of a
                           Bytes({0x00, 0x00})}));                        // null

  Loaded loaded;
  std::vector<CObject*> read;
  ASSERT_TRUE(LoadFromBytes(bytes, [&](CArchive& ar) {
    for (int i = 0; i < 4; ++i) read.push_back(loaded.Read(ar, KORVEL_RUNTIME_CLASS(CPoint)));
  }));
  ASSERT_NE(read[0], nullptr);
  ASSERT_NE(read[1], nullptr);
  EXPECT_EQ(static_cast<CPoint*>(read[0])->m_y, 2);
  EXPECT_EQ(static_cast<CPoint*>(read[1])->m_x, 3);
  EXPECT_NE(read[0], read[1]);
  EXPECT_EQ(read[2], read[0]);
  EXPECT_EQ(read[3], nullptr);
  EXPECT_EQ(read[0]->GetRuntimeClass(), KORVEL_RUNTIME_CLASS(CPoint));
}

TEST(ArchiveObjects, NestedObjectsAndRequestedClass) {
  CNode root;
  root.m_name = u"root";
  root.m_child = new CNode;
  root.m_child->m_name = u"child";
  root.m_child->m_child = new CNode;
  CPoint3 point;
  point.m_x = 9;
  const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) { ar << &root << &point; });

  Loaded loaded;
  ASSERT_TRUE(LoadFromBytes(bytes, [&](CArchive& ar) {
    CNode* node = nullptr;
    ar >> node;
    // The typed operator bypasses Loaded::Read, so the root is added by hand. Its descendants stay
    // out because the root deletes them.
    loaded.objects.insert(node);
    ASSERT_NE(node->m_child, nullptr);
    EXPECT_EQ(node->m_name, u"root");
    EXPECT_EQ(node->m_child->m_name, u"child");
    ASSERT_NE(node->m_child->m_child, nullptr);
    EXPECT_EQ(node->m_child->m_child->m_child, nullptr);
    // A derived class satisfies a request for its base.
    CObject* p = loaded.Read(ar, KORVEL_RUNTIME_CLASS(CPoint));
    EXPECT_TRUE(p->IsKindOf(KORVEL_RUNTIME_CLASS(CPoint3)));
    EXPECT_EQ(static_cast<CPoint*>(p)->m_x, 9);
  }));

  // The stream starts with a CNode, which is no CPoint, so requesting CPoint first must fail.
  CArchiveException::Cause cause;
  EXPECT_FALSE(LoadFromBytes(
      bytes, [&](CArchive& ar) { loaded.Read(ar, KORVEL_RUNTIME_CLASS(CPoint)); }, &cause));
  EXPECT_EQ(cause, CArchiveException::badClass);
}

TEST(ArchiveObjects, DamagedTagsAndClassesFail) {
  // A good prefix that gives the class index 1 and the object index 2. After it, 0x0001 is an
  // object tag naming a class, 0x8002 a class tag naming an object, and 3 the first free index.
  const std::vector<BYTE> point = Concat({kPointClass, Bytes({1, 0, 0, 0, 2, 0, 0, 0})});
  // The over-long name case ends right after the length 0x40: badClass rather than endOfFile means
  // the length is refused before any name bytes are read.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    CArchiveException::Cause cause;
  } cases[] = {
      {"schema differs",
       Concat({Bytes({0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00, 'C', 'P', 'o', 'i', 'n', 't'}),
               Bytes({1, 0, 0, 0, 2, 0, 0, 0})}),
       CArchiveException::badSchema},
      {"unknown class", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'C', 'X', 'y'}), CArchiveException::badClass},
      {"class not serialisable", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 'C', 'O', 'b', 'j', 'e', 'c', 't'}),
       CArchiveException::badClass},
      {"class name too long", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}), CArchiveException::badClass},
      {"object tag names a class", Concat({point, Bytes({0x01, 0x00})}), CArchiveException::badIndex},
      {"class tag names an object", Concat({point, Bytes({0x02, 0x80})}), CArchiveException::badIndex},
      {"class tag 0", Bytes({0x00, 0x80}), CArchiveException::badIndex},
      {"object tag beyond the map", Concat({point, Bytes({0x03, 0x00})}), CArchiveException::badIndex},
      {"big object tag beyond the map", Bytes({0xFF, 0x7F, 0x10, 0x00, 0x00, 0x00}), CArchiveException::badIndex},
      {"big class tag beyond the map", Bytes({0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::badIndex},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded loaded;
    CArchiveException::Cause cause = CArchiveException::none;
    EXPECT_FALSE(LoadFromBytes(
        c.bytes,
        [&](CArchive& ar) {
          // Only an exception ends the loop. If a damaged tag were accepted, reading would run on
          // and end with another cause, such as endOfFile.
          for (;;) loaded.Read(ar);
        },
        &cause));
    EXPECT_EQ(cause, c.cause);
  }
}

TEST(ArchiveObjects, BigIndexesEscapeToDwordTags) {
  // Class 1 and objects 2..0x8000 use up the 15-bit tags; what follows needs the big-tag form.
  std::vector<CPoint> points(0x7FFF);
  CNode first;
  CNode second;
  const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) {
    // points[i] gets index i + 2. The last, points[0x7FFE], has 0x8000 and needs a big tag;
    // points[0x7FFC] has 0x7FFE, the highest a short tag can carry, because 0x7FFF is the escape.
    for (const CPoint& p : points) ar << &p;
    ar << &first << &second << &points[0x7FFE] << &points[0x7FFC];
  });
  // The class of first takes index 0x8001, so second names it as 0x80008001: in the 32-bit form
  // the class flag is the top bit.
  const std::vector<BYTE> tail = Concat({kNodeClass, kEmptyString, Bytes({0, 0}),      // class 0x8001, first
                                         Bytes({0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80}),  // big class tag
                                         kEmptyString, Bytes({0, 0}),                  // second
                                         Bytes({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}),  // big object tag 0x8000
                                         Bytes({0xFE, 0x7F})});                        // object tag 0x7FFE
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

  Loaded loaded;
  std::vector<CObject*> read;
  ASSERT_TRUE(LoadFromBytes(bytes, [&](CArchive& ar) {
    // The four extra reads are first, second and the two repeated points, landing at read[0x7FFF]
    // to read[0x8002].
    for (std::size_t i = 0; i < points.size() + 4; ++i) read.push_back(loaded.Read(ar));
  }));
  EXPECT_TRUE(read[0x7FFF]->IsKindOf(KORVEL_RUNTIME_CLASS(CNode)));
  EXPECT_TRUE(read[0x8000]->IsKindOf(KORVEL_RUNTIME_CLASS(CNode)));
  EXPECT_NE(read[0x7FFF], read[0x8000]);
  EXPECT_EQ(read[0x8001], read[0x7FFE]);
  EXPECT_EQ(read[0x8002], read[0x7FFC]);
}

TEST(ArchiveObjects, DeepHostileNestingFailsCleanly) {
  std::vector<BYTE> bytes = kNodeClass;
  // Each round adds the open node's empty name and tag 0x8001 for its child: 5000 levels from only
  // 11 + 5000 * 6 = 30011 bytes.
  for (int i = 0; i < 5000; ++i) {
    bytes.insert(bytes.end(), kEmptyString.begin(), kEmptyString.end());
    bytes.insert(bytes.end(), {0x01, 0x80});  // the child: another node
  }
  Loaded loaded;
  CArchiveException::Cause cause;
  EXPECT_FALSE(LoadFromBytes(
      bytes, [&](CArchive& ar) { loaded.Read(ar); }, &cause));
  // The data also ends inside the innermost node, so genericException instead of endOfFile means
  // the load gave up before reaching that depth.
  EXPECT_EQ(cause, CArchiveException::genericException);
}

// A small archive of every kind of item, cut at every byte: each cut fails with endOfFile, nothing
// leaks (the sanitizer build checks) and the whole archive loads.
TEST(ArchiveObjects, TruncatedAtEveryByteFailsCleanly) {
  CPoint a(1, 2);
  CPoint b(3, 4);
  CNode node;
  node.m_name = u"n\u00E4me";
  node.m_child = new CNode;
  const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) {
    ar << 7 << u"text" << &a << &b << &a << &node;
    ar.WriteCount(0x12345);
    ar << 2.5 << short{-1};
  });
  // Must mirror the store order; the object reads take a, b, a again and node. On a cut archive
  // the throw leaves before later expectations are evaluated.
  auto load = [](CArchive& ar, Loaded& loaded) {
    LONG i;
    std::u16string s;
    double d;
    short sh;
    ar >> i >> s;
    for (int k = 0; k < 4; ++k) loaded.Read(ar);
    EXPECT_EQ(ar.ReadCount(), 0x12345u);
    ar >> d >> sh;
  };
  // Stops one short of the full size, the only length that must load. Cut 0 is the empty archive.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Loaded loaded;
    CArchiveException::Cause cause = CArchiveException::none;
    EXPECT_FALSE(LoadFromBytes(
        std::span(bytes.data(), cut), [&](CArchive& ar) { load(ar, loaded); }, &cause));
    EXPECT_EQ(cause, CArchiveException::endOfFile);
  }
  Loaded loaded;
  EXPECT_TRUE(LoadFromBytes(bytes, [&](CArchive& ar) { load(ar, loaded); }));
  // Four reads give three pointers: a counts once, and node's child belongs to node.
  EXPECT_EQ(loaded.objects.size(), 3u);
}

// ---- a stored archive ---------------------------------------------------------------------------

// Every kind of item, with strings and raw blocks longer than an archive buffer so that items straddle
// its refills, and objects tagged by class and by object. testing/data/archive/items.arc holds what an
// earlier version of the archive wrote for it: the format must not drift.
std::u16string StoredText(std::size_t n) {
  std::u16string s(n, u'a');
  // Units stay within 0x20 to 0xD01F, so no null or surrogate appears: i = 1 gives 0x1F0F, and i =
  // 7 wraps to 0x08A9.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<WCHAR>(0x20 + (i * 7919) % 0xD000);
  return s;
}

std::vector<BYTE> StoredBlock() {
  std::vector<BYTE> block(5000);
  // The cast keeps the low 8 bits: 7, 38, 69 and so on, with i = 9 giving 286 - 256 = 30.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 31 + 7);
  return block;
}

// Store and load both walk these tables, so changing an entry also changes the bytes compared with
// the stored image.
constexpr std::size_t kStoredTextLengths[] = {0, 1, 254, 255, 3000, 0xFFFE};
constexpr DWORD kStoredCounts[] = {0, 0xFFFE, 0xFFFF, 0x12345};

void StoreItems(CArchive& ar) {
  CPoint a(1, -2);
  CPoint3 b;
  b.m_x = 0x12345678;
  CNode node;
  node.m_name = u"n\u00E4me";
  node.m_child = new CNode;
  node.m_child->m_name = StoredText(300);
  // The explicit types choose the overload and with it the item's width; a bare 0xA5 would go out
  // as an int.
  ar << BYTE{0xA5} << true << WORD{0xBEEF} << short{-3} << WCHAR{u'\u20AC'} << DWORD{0xDEADBEEF} << LONG{-4}
     << ULONGLONG{0x0123456789ABCDEF} << LONGLONG{-5} << 0.1f << -1e300;
  for (const std::size_t n : kStoredTextLengths) ar << StoredText(n);
  for (const DWORD count : kStoredCounts) ar.WriteCount(count);
  const std::vector<BYTE> block = StoredBlock();
  // Only the first round writes object bodies. Later rounds write just tags, such as 02 00 for a
  // and 04 00 for b, since CPoint, a, CPoint3 and b take indexes 1 to 4.
  for (int i = 0; i < 3; ++i) {
    ar << &a << &b << &node << &a << static_cast<const CObject*>(nullptr);
    ar.Write(block.data(), static_cast<UINT>(block.size()));
    ar << BYTE{static_cast<BYTE>(i)};
  }
}

void LoadItems(CArchive& ar, Loaded& loaded) {
  BYTE b = 0;
  bool t = false;
  WORD w = 0;
  short s = 0;
  WCHAR wc = 0;
  DWORD d = 0;
  LONG l = 0;
  ULONGLONG uq = 0;
  LONGLONG q = 0;
  float f = 0;
  double db = 0;
  // The variable types must match StoreItems one by one, because a wrong width would shift
  // everything read after it.
  ar >> b >> t >> w >> s >> wc >> d >> l >> uq >> q >> f >> db;
  EXPECT_EQ(b, 0xA5);
  EXPECT_TRUE(t);
  EXPECT_EQ(w, 0xBEEF);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(wc, u'\u20AC');
  EXPECT_EQ(d, 0xDEADBEEF);
  EXPECT_EQ(l, -4);
  EXPECT_EQ(uq, 0x0123456789ABCDEFu);
  EXPECT_EQ(q, -5);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(db, -1e300);
  for (const std::size_t n : kStoredTextLengths) EXPECT_EQ(ar.ReadWideString(), StoredText(n)) << n;
  for (const DWORD count : kStoredCounts) EXPECT_EQ(ar.ReadCount(), count);
  const std::vector<BYTE> block = StoredBlock();
  for (int i = 0; i < 3; ++i) {
    CObject* read[5];
    // In rounds two and three these are the pointers of round one, so loaded still holds three
    // objects.
    for (CObject*& o : read) o = loaded.Read(ar);
    ASSERT_NE(read[0], nullptr);
    EXPECT_EQ(static_cast<CPoint*>(read[0])->m_y, -2);
    ASSERT_TRUE(read[1]->IsKindOf(KORVEL_RUNTIME_CLASS(CPoint3)));
    EXPECT_EQ(static_cast<CPoint*>(read[1])->m_x, 0x12345678);
    ASSERT_TRUE(read[2]->IsKindOf(KORVEL_RUNTIME_CLASS(CNode)));
    const CNode* node = static_cast<CNode*>(read[2]);
    EXPECT_EQ(node->m_name, u"n\u00E4me");
    ASSERT_NE(node->m_child, nullptr);
    EXPECT_EQ(node->m_child->m_name, StoredText(300));
    EXPECT_EQ(read[3], read[0]);
    EXPECT_EQ(read[4], nullptr);
    std::vector<BYTE> back(block.size());
    EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), back.size());
    EXPECT_EQ(back, block);
    ar >> b;
    EXPECT_EQ(b, i);
  }
  EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(ArchiveStoredImage, LoadsAndStoresToTheSameBytes) {
  std::ifstream in(ARCHIVE_DATA "/items.arc", std::ios::binary);
  ASSERT_TRUE(in) << ARCHIVE_DATA "/items.arc";
  const std::vector<BYTE> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Comparing bytes catches a format change made alike in store and load, which a round trip alone
  // would miss.
  EXPECT_EQ(StoreToBytes(StoreItems), stored);
  Loaded loaded;
  EXPECT_TRUE(LoadFromBytes(stored, [&](CArchive& ar) { LoadItems(ar, loaded); }));

  // Other buffer sizes put the refills at other places inside the items.
  for (const int bufferSize : {16, 33, 1000}) {
    SCOPED_TRACE(bufferSize);
    CMemFile out;
    {
      // Close passes the buffered rest to out, so it must come before Detach takes the bytes.
      CArchive ar(&out, CArchive::store, bufferSize);
      StoreItems(ar);
      ar.Close();
    }
    EXPECT_EQ(out.Detach(), stored);
    CMemFile file(stored.data(), stored.size());
    CArchive ar(&file, CArchive::load, bufferSize);
    Loaded again;
    // A new CPoint takes 20 bytes, 12 for the class and 8 for the body, so with the 16-byte buffer
    // it cannot fit in one fill.
    LoadItems(ar, again);
  }
}

}  // namespace
