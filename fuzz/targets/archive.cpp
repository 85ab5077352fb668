// The class library's archive format: objects with class and object tags, nested objects, counts, strings
// and primitives, read from bytes as a document or a command archive arrives.
#include <cstdint>
#include <set>
#include <string>

#include "platform/archive/archive.h"

namespace {

// Every object alive, so that what the archive hands out (or keeps inside other objects) is freed once.
std::set<CObject*>& Alive() {
  static std::set<CObject*> alive;
  return alive;
}

class CTracked : public CObject {
 public:
  CTracked() { Alive().insert(this); }
  ~CTracked() override { Alive().erase(this); }
};

class CPoint : public CTracked {
  KORVEL_DECLARE_SERIAL(CPoint)
 public:
  void Serialize(CArchive& ar) override { ar >> m_x >> m_y; }
  LONG m_x = 0;
  LONG m_y = 0;
};
KORVEL_IMPLEMENT_SERIAL(CPoint, CObject, 1)

class CPoint3 : public CPoint {
  KORVEL_DECLARE_SERIAL(CPoint3)
 public:
  void Serialize(CArchive& ar) override {
    CPoint::Serialize(ar);
    ar >> m_z;
  }
  double m_z = 0;
};
KORVEL_IMPLEMENT_SERIAL(CPoint3, CPoint, 2)

// A node refers to a child object (not owned: the same object may come back through its object tag).
class CNode : public CTracked {
  KORVEL_DECLARE_SERIAL(CNode)
 public:
  void Serialize(CArchive& ar) override {
    ar >> m_name;
    ar >> m_child;
    m_bytes = ar.ReadBytes(ar.ReadCount());
  }
  std::u16string m_name;
  CObject* m_child = nullptr;
  std::vector<BYTE> m_bytes;
};
KORVEL_IMPLEMENT_SERIAL(CNode, CObject, 1)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemFile file(data, size);
  {
    CArchive ar(&file, CArchive::load);
    try {
      // Read objects of any class until the archive ends, then the other kinds of field.
      while (ar.GetBytesLeft() > 0) {
        BYTE kind = 0;
        ar >> kind;
        switch (kind % 6) {
          case 0: (void)ar.ReadObject(nullptr); break;
          case 1: (void)ar.ReadObject(KORVEL_RUNTIME_CLASS(CPoint)); break;
          case 2: (void)ar.ReadWideString(); break;
          case 3: (void)ar.ReadBytes(ar.ReadCount()); break;
          case 4: {
            ULONGLONG wide = 0;
            double real = 0;
            ar >> wide >> real;
            break;
          }
          default: {
            CNode* node = nullptr;
            ar >> node;
            break;
          }
        }
      }
    } catch (const CException&) {
      // A damaged archive ends the reading; that is the expected outcome of most inputs.
    }
  }
  while (!Alive().empty()) delete *Alive().begin();
  return 0;
}
