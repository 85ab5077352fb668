// Test in-process server "Alpha": aggregatable, persistent through IPersistStreamInit, with an ordered
// interface map.
#include <cstring>
#include <vector>

#include "peer_base.h"

namespace {

// Serves one COM class whose state, a number and a text, can be written to a stream and read back.
// Save and Load share one layout, a 12-byte header followed by the UTF-16 text, so a change to one
// needs the same change in the other and in GetSizeMax. The state members are inherited and are
// touched here only while m_lock is held. The object map ties the class to its CLSID, and the
// module object at the end joins that map with the registration data for the exported entry
// points.
constexpr DWORD kMagic = 0x48504C41;  // "ALPH"
// In bytes, not characters: 1,048,576 bytes are 524,288 characters. Load checks it before
// allocating, so a damaged header cannot ask for more.
constexpr DWORD kMaxText = 1 << 20;

class CAlpha : public CComObjectRootEx<CComMultiThreadModel>,
               public CComCoClass<CAlpha, &CLSID_TestAlpha>,
               public comtest::PeerBase,
               public IPersistStreamInit,
               public ITestExtra {
 public:
  CAlpha() : PeerBase(u"Alpha") {}

  static constexpr CATID kCategories[] = {CATID_TestPeers};
  static constexpr korvel::com::RegistryValue kExtra[] = {
      {.subKey = u"InprocServer32", .name = u"TestValue", .number = 7, .isNumber = true}};
  DECLARE_CLASS_REGISTRATION({.progId = u"korvel.TestAlpha.1",
                              .versionIndependentProgId = u"korvel.TestAlpha",
                              .description = u"korvel.TestAlpha Class",
                              .threadingModel = u"Apartment",
                              .implementedCategories = kCategories,
                              .extraValues = kExtra})

  BEGIN_COM_MAP(CAlpha)
  COM_INTERFACE_ENTRY(ITestPeer)
  COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)
  COM_INTERFACE_ENTRY(IPersistStreamInit)
  COM_INTERFACE_ENTRY(ITestExtra)
  END_COM_MAP()

  // ITestExtra
  STDMETHOD(Ping)(LONG* answer) override {
    if (!answer) return E_POINTER;
    *answer = 42;
    return S_OK;
  }

  // IPersistStreamInit: magic, value, text byte count, text.
  STDMETHOD(GetClassID)(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_TestAlpha;
    return S_OK;
  }
  STDMETHOD(IsDirty)() override {
    std::lock_guard guard(m_lock);
    // S_FALSE is a success code too, so callers have to compare with S_OK; SUCCEEDED would be true
    // for both answers.
    return m_dirty ? S_OK : S_FALSE;
  }
  STDMETHOD(Load)(IStream* stream) override {
    if (!stream) return E_POINTER;
    DWORD header[3] = {};
    ULONG got = 0;
    // The order of the tests matters: the header fields count only once all 12 bytes have arrived.
    // An odd byte count is refused because a character takes two bytes.
    if (FAILED(stream->Read(header, sizeof header, &got)) || got != sizeof header || header[0] != kMagic ||
        header[2] > kMaxText || header[2] % 2) {
      return E_FAIL;
    }
    // The text goes into a local first, so a failed read leaves the object's value, text and dirty
    // flag as they were.
    std::u16string text(header[2] / 2, u'\0');
    if (header[2] && (FAILED(stream->Read(text.data(), header[2], &got)) || got != header[2])) return E_FAIL;
    std::lock_guard guard(m_lock);
    m_value = static_cast<LONG>(header[1]);
    m_text = std::move(text);
    m_dirty = false;
    return S_OK;
  }
  STDMETHOD(Save)(IStream* stream, BOOL clearDirty) override {
    if (!stream) return E_POINTER;
    std::lock_guard guard(m_lock);
    const DWORD header[3] = {kMagic, static_cast<DWORD>(m_value), static_cast<DWORD>(m_text.size() * 2)};
    // Header and text go out in one write: a text of 3 characters makes 12 + 6 = 18 bytes.
    std::vector<BYTE> bytes(sizeof header + header[2]);
    std::memcpy(bytes.data(), header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, m_text.data(), header[2]);
    ULONG written = 0;
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size()) {
      return E_FAIL;
    }
    // Reached only after a complete write, so a failed save leaves the object dirty.
    if (clearDirty) m_dirty = false;
    return S_OK;
  }
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    std::lock_guard guard(m_lock);
    // The exact size that Save writes for the current text, not just an upper bound.
    size->QuadPart = 12 + m_text.size() * 2;
    return S_OK;
  }
  STDMETHOD(InitNew)() override {
    std::lock_guard guard(m_lock);
    m_value = 0;
    m_text.clear();
    m_dirty = false;
    return S_OK;
  }
};

class CAlphaModule : public CAtlDllModuleT<CAlphaModule> {
 public:
  using CAtlDllModuleT::CAtlDllModuleT;
};

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_TestAlpha, CAlpha)
END_OBJECT_MAP()

constexpr korvel::com::CategoryRegistration kModuleCategories[] = {{&CATID_TestPeers, u"KORVEL TEST PEERS"}};
const korvel::com::ModuleRegistration kRegistration{.appId = &APPID_TestServers,
                                                    .appIdName = u"TestAlpha",
                                                    .appIdModuleKey = u"TestAlpha.DLL",
                                                    .typeLib = &LIBID_TestAlpha,
                                                    .typeLibName = u"TestAlpha 1.0 Type Library",
                                                    .categories = kModuleCategories};
CAlphaModule g_module(ObjectMap, kRegistration);

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
