// The two test servers register themselves into a private registry, are created by CLSID from this
// program (a third module) and call each other through their interfaces.
#include <dlfcn.h>
#include <elf.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "peer_base.h"
#include "platform/registry/registry.h"
#include "test_support.h"
#include "testing/support/ChildProcess.h"

using comtest::Bstr;
using korvel::com::CComPtr;

namespace {

// realpath returns null for a path it cannot resolve, and the text then passes through unchanged.
// The registration test expects the absolute form under InprocServer32, and ServerEntry hands it
// to dlopen.
std::string Absolute(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : path;
}

// korvel_regsvr with `arguments`, in this process's environment (and so its registry). Its exit code.
int RunRegsvr(std::vector<std::string> arguments) {
  // The tool's path goes in front of the arguments: {"-u", X} becomes {KORVEL_REGSVR, "-u", X},
  // and an empty list still starts the tool.
  arguments.insert(arguments.begin(), KORVEL_REGSVR);
  return korvel::testing::RunChild(arguments).exitCode;
}

// Both servers registered by the tool in the test process's own registry (the shared test main's).
class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // S_OK rather than S_FALSE shows that COM was not yet initialised on this thread. A fatal
    // failure in SetUp keeps the tests from running, as they depend on both servers being
    // registered.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(RunRegsvr({COM_TEST_ALPHA}), 0);
    ASSERT_EQ(RunRegsvr({COM_TEST_BETA}), 0);
  }
  void TearDown() override { CoUninitialize(); }
};
// The initializer runs before main, so the environment is in place when the tests start.
// GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// --- registry reading -------------------------------------------------------------------------------
std::u16string Text(const std::u16string& key, const WCHAR* name = nullptr) {
  WCHAR buffer[1024] = {};
  DWORD size = sizeof buffer;
  // The size goes in as bytes: 1024 units of two bytes make 2048. A missing key or value, a type
  // other than REG_SZ and text too long for the buffer all give the same marker, which keeps a
  // failed comparison readable.
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
    return u"<missing>";
  }
  return buffer;
}

bool KeyExists(const std::u16string& key) {
  CRegKey handle;
  return handle.Open(HKEY_CLASSES_ROOT, key.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// Every key and value below `key`, one line each, in enumeration order.
void Dump(HKEY parent, const std::u16string& path, std::vector<std::u16string>& lines) {
  CRegKey key;
  // A key that does not exist adds no lines, so its removal shows up as a difference between two
  // dumps and not as an error here.
  if (key.Open(parent, path.c_str(), KEY_READ) != ERROR_SUCCESS) return;
  lines.push_back(path);
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Both lengths are in-out: the call replaces them with the actual sizes, so they must be set
    // back to the buffer capacity on every pass.
    DWORD nameLength = 256;
    BYTE data[2048];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    // The data is taken as raw UTF-16 units whatever its type, which is enough for comparing two
    // dumps. The default value has an empty name, as in
    // "korvel.TestAlpha\CurVer|=korvel.TestAlpha.1"; a four-byte DWORD becomes two units.
    lines.push_back(path + u"|" + name + u"=" + std::u16string(reinterpret_cast<const char16_t*>(data), dataSize / 2));
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The recursion starts again from the same parent with a longer path, so each line holds the
    // full path: "AppID", then "AppID\TestAlpha.DLL". An empty path gets no leading backslash.
    Dump(parent, path.empty() ? std::u16string(name) : path + u"\\" + name, lines);
  }
}

std::vector<std::u16string> DumpClassesRoot() {
  std::vector<std::u16string> lines;
  // ProgID keys sit directly at the root, so they are listed one by one beside the shared
  // branches.
  for (const char16_t* top : {u"AppID", u"CLSID", u"Component Categories", u"TypeLib", u"korvel.TestAlpha",
                              u"korvel.TestAlpha.1", u"korvel.TestBeta", u"korvel.TestBeta.1"}) {
    Dump(HKEY_CLASSES_ROOT, top, lines);
  }
  return lines;
}

// --- ELF symbols ------------------------------------------------------------------------------------
// The names a shared object exports: defined, global or weak, default or protected visibility.
std::set<std::string> ExportedSymbols(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A file that cannot be read also ends here, with an empty set that cannot equal the expected
  // names.
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // The sh_link of a dynamic symbol section is the index of its string table, and st_name below
    // is an offset into that table.
    const char* strings = bytes.data() + sections[sections[i].sh_link].sh_offset;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
    // The number of symbols is the section size over the entry size: 240 bytes at 24 each give 10.
    for (std::size_t s = 0; s < sections[i].sh_size / sizeof(Elf64_Sym); ++s) {
      const Elf64_Sym& symbol = symbols[s];
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // SHN_UNDEF marks the names a module imports, and a local symbol cannot be bound from
      // outside, so neither counts as an export.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (ELF64_ST_VISIBILITY(symbol.st_other) == STV_HIDDEN) continue;
      names.insert(strings + symbol.st_name);
    }
  }
  return names;
}

// --- helpers ----------------------------------------------------------------------------------------
template <class I>
CComPtr<I> Create(REFCLSID clsid) {
  CComPtr<I> object;
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A failure is
  // recorded and the test goes on with the pointer returned here.
  EXPECT_EQ(object.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  return object;
}

std::u16string NameOf(ITestPeer* peer) {
  Bstr name;
  EXPECT_EQ(peer->GetName(&name), S_OK);
  return name.Text();
}

// An entry point of a loaded server module, found by name as the loader finds it.
template <class F>
F ServerEntry(const char* module, const char* name) {
  // RTLD_NOLOAD finds a module only if it is already loaded and gives null otherwise, so a test
  // has to create an object of that server first. The handle stays open, which keeps the module
  // mapped and the returned pointer valid.
  void* handle = dlopen(Absolute(module).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

// A controlling object that aggregates the Alpha object and passes ITestPeer to it.
class Outer final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    // The outer object answers for IUnknown itself, because this pointer is the identity of the
    // whole aggregate. Passing the request on would show a second identity.
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // `inner` holds the aggregated object's own IUnknown, which does not delegate, so this call
    // does not come back here. The ITestPeer it returns does delegate, and its reference is
    // counted in `references`.
    if (IsEqualIID(iid, IID_ITestPeer) && inner) return inner->QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }  // lives on the test's stack

  // Starts at 1 for the test's own hold, so a test that balances its references ends at 1 again.
  std::atomic<ULONG> references{1};
  CComPtr<IUnknown> inner;
};

// --- creation and calls between the servers ---------------------------------------------------------
TEST(Servers, CreatedByClsidCallEachOther) {
  CComPtr<ITestPeer> alpha = Create<ITestPeer>(CLSID_TestAlpha);
  CComPtr<ITestPeer> beta = Create<ITestPeer>(CLSID_TestBeta);
  ASSERT_TRUE(alpha && beta);
  EXPECT_EQ(NameOf(alpha), u"Alpha");
  EXPECT_EQ(NameOf(beta), u"Beta");

  // Each server creates the other by CLSID and is called back through ITestPeer.
  Bstr greeting;
  // Alpha creates a new Beta and calls its Greet with itself; that Beta asks the caller for its
  // name, "Alpha", and builds "Beta greets Alpha". The object held in `beta` takes no part.
  ASSERT_EQ(alpha->Introduce(CLSID_TestBeta, &greeting), S_OK);
  EXPECT_EQ(greeting.Text(), u"Beta greets Alpha");
  Bstr back;
  ASSERT_EQ(beta->Introduce(CLSID_TestAlpha, &back), S_OK);
  EXPECT_EQ(back.Text(), u"Alpha greets Beta");
}

TEST(Servers, RegistrationContent) {
  const std::u16string alpha = u"CLSID\\" + korvel::com::GuidToString(CLSID_TestAlpha);
  const std::u16string beta = u"CLSID\\" + korvel::com::GuidToString(CLSID_TestBeta);
  EXPECT_EQ(Text(alpha), u"korvel.TestAlpha Class");
  EXPECT_EQ(Text(alpha + u"\\ProgID"), u"korvel.TestAlpha.1");
  EXPECT_EQ(Text(alpha + u"\\VersionIndependentProgID"), u"korvel.TestAlpha");
  EXPECT_TRUE(KeyExists(alpha + u"\\Programmable"));
  EXPECT_EQ(Text(alpha + u"\\InprocServer32"), korvel::text::Utf8ToUtf16(Absolute(COM_TEST_ALPHA)));
  EXPECT_EQ(Text(alpha + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
  EXPECT_EQ(Text(beta + u"\\InprocServer32", u"ThreadingModel"), u"Both");
  EXPECT_EQ(Text(alpha, u"AppID"), korvel::com::GuidToString(APPID_TestServers));
  EXPECT_EQ(Text(alpha + u"\\TypeLib"), korvel::com::GuidToString(LIBID_TestAlpha));
  EXPECT_TRUE(KeyExists(alpha + u"\\Implemented Categories\\" + korvel::com::GuidToString(CATID_TestPeers)));
  // TestValue is a DWORD, which Text would report as missing because it accepts REG_SZ only, so it
  // is read directly.
  DWORD extra = 0;
  DWORD size = sizeof extra;
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, (alpha + u"\\InprocServer32").c_str(), u"TestValue", RRF_RT_REG_DWORD,
                         nullptr, &extra, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(extra, 7u);
  EXPECT_EQ(Text(u"Component Categories\\" + korvel::com::GuidToString(CATID_TestPeers)), u"KORVEL TEST PEERS");
  EXPECT_EQ(Text(u"korvel.TestAlpha\\CurVer"), u"korvel.TestAlpha.1");
  EXPECT_EQ(Text(u"AppID\\" + korvel::com::GuidToString(APPID_TestServers)), u"TestAlpha");
  EXPECT_EQ(Text(u"AppID\\TestAlpha.DLL", u"AppID"), korvel::com::GuidToString(APPID_TestServers));

  // ProgID <-> CLSID: both ProgIDs name the class; the class names its versioned ProgID.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"korvel.TestAlpha", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TestAlpha));
  // CLSIDFromString accepts a ProgID as well as the braced form of a CLSID; here it gets the
  // versioned ProgID.
  ASSERT_EQ(CLSIDFromString(u"korvel.TestBeta.1", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TestBeta));
  EXPECT_EQ(CLSIDFromProgID(u"korvel.NoSuchThing", &clsid), CO_E_CLASSSTRING);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestBeta, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"korvel.TestBeta.1");
  // The run time allocated this string for the caller, who has to free it with the matching
  // function.
  CoTaskMemFree(progId);
  EXPECT_EQ(ProgIDFromCLSID(GUID_NULL, &progId), REGDB_E_CLASSNOTREG);
}

TEST(Servers, QueryInterfaceFollowsTheMapOrder) {
  CComPtr<ITestPeer> alpha = Create<ITestPeer>(CLSID_TestAlpha);
  ASSERT_TRUE(alpha);
  CComPtr<IUnknown> unknown;
  ASSERT_EQ(alpha->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown.p), static_cast<void*>(alpha.p));  // IUnknown is the first entry
  CComPtr<IPersist> persist;
  CComPtr<IPersistStreamInit> streamInit;
  ASSERT_EQ(alpha.QueryInterface(&persist), S_OK);
  ASSERT_EQ(alpha.QueryInterface(&streamInit), S_OK);
  EXPECT_EQ(static_cast<void*>(persist.p), static_cast<void*>(streamInit.p));  // IPersist through IPersistStreamInit
  CComPtr<ITestExtra> extra;
  ASSERT_EQ(unknown.QueryInterface(&extra), S_OK);
  LONG answer = 0;
  EXPECT_EQ(extra->Ping(&answer), S_OK);
  EXPECT_EQ(answer, 42);

  // The non-null start value proves that a refused QueryInterface writes null to the output.
  // Starting from nullptr, the check below would pass even if nothing were written.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(alpha->QueryInterface(IID_IStorage, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(alpha->QueryInterface(IID_ITestPeer, nullptr), E_POINTER);
  CComPtr<ITestPeer> beta = Create<ITestPeer>(CLSID_TestBeta);
  CComPtr<IPersist> betaPersist;
  EXPECT_EQ(beta.QueryInterface(&betaPersist), E_NOINTERFACE);
}

TEST(Servers, AggregationSupportedOrRefusedPerClass) {
  Outer outer;
  // An aggregated object must be asked for IUnknown at creation: that pointer is the
  // non-delegating one, through which the outer object controls the inner one's lifetime.
  ASSERT_EQ(CoCreateInstance(CLSID_TestAlpha, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  CComPtr<ITestPeer> peer;
  ASSERT_EQ(outer.QueryInterface(IID_ITestPeer, reinterpret_cast<void**>(&peer)), S_OK);
  EXPECT_EQ(NameOf(peer), u"Alpha");
  // The inner object's interfaces answer for the controlling object.
  CComPtr<IUnknown> identity;
  ASSERT_EQ(peer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity.p, static_cast<IUnknown*>(&outer));
  // The order matters: `peer` points into the inner object but counts on `outer`, so it does not
  // keep the inner object alive, and releasing outer.inner first would leave it dangling. The
  // count goes from 1 to 2 with `peer`, to 3 with `identity`, and back to 1.
  identity.Release();
  peer.Release();
  outer.inner.Release();
  EXPECT_EQ(outer.references.load(), 1u);

  void* object = nullptr;
  // Alpha can be aggregated, yet a request for anything other than IUnknown is refused. Beta,
  // below, refuses even the correct request.
  EXPECT_EQ(CoCreateInstance(CLSID_TestAlpha, &outer, CLSCTX_INPROC_SERVER, IID_ITestPeer, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_TestBeta, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
}

TEST(Servers, ReleasedFromOtherThreads) {
  CComPtr<ITestPeer> alpha = Create<ITestPeer>(CLSID_TestAlpha);
  auto canUnload = ServerEntry<LPFNCANUNLOADNOW>(COM_TEST_ALPHA, "DllCanUnloadNow");
  ASSERT_TRUE(alpha && canUnload);
  EXPECT_EQ(canUnload(), S_FALSE);

  // Detach gives up the pointer without releasing it, so the count is kept by hand from here on
  // and the last Release can be put on a chosen thread.
  ITestPeer* shared = alpha.Detach();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Taken before the thread starts, so each thread begins with a reference of its own. With the
    // test's reference that makes at most 9 before the loops add theirs, and 1 again after the
    // joins.
    shared->AddRef();
    threads.emplace_back([shared] {
      for (int i = 0; i < 2000; ++i) {
        shared->AddRef();
        shared->Release();
      }
      shared->Release();  // the reference handed to this thread
    });
  }
  for (auto& thread : threads) thread.join();
  // The 16000 AddRef and Release pairs must cancel out: the object still lives on the test's
  // reference. A lost update would show here or in the result of the last Release.
  EXPECT_EQ(canUnload(), S_FALSE);
  // The thread is joined within the same statement, so the object is gone before canUnload is
  // asked again.
  std::thread([shared] { EXPECT_EQ(shared->Release(), 0u); }).join();  // the last reference goes elsewhere
  // The answer covers the whole module, so an Alpha object left alive by another test would make
  // this fail.
  EXPECT_EQ(canUnload(), S_OK);

  // A locked server stays, without any object.
  CComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestAlpha, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  // `factory` is still held at this point: a reference to the class object does not keep the
  // server loaded, while LockServer does.
  EXPECT_EQ(canUnload(), S_OK);
}

// Both servers compile in the same static library; each has its own copy of its counter.
TEST(Servers, ModulesKeepSeparateStatics) {
  CComPtr<ITestPeer> alpha = Create<ITestPeer>(CLSID_TestAlpha);
  CComPtr<ITestPeer> beta = Create<ITestPeer>(CLSID_TestBeta);
  LONG b1 = 0, a1 = 0, a2 = 0, b2 = 0;
  // The calls interleave on purpose. With one shared counter the results could be b1 = 1, a1 = 2,
  // a2 = 3, b2 = 4, and b2 would be b1 + 3. Differences are compared, not values, because earlier
  // calls may have moved the counters.
  ASSERT_EQ(beta->NextCount(&b1), S_OK);
  ASSERT_EQ(alpha->NextCount(&a1), S_OK);
  ASSERT_EQ(alpha->NextCount(&a2), S_OK);
  ASSERT_EQ(beta->NextCount(&b2), S_OK);
  EXPECT_EQ(a2, a1 + 1);
  EXPECT_EQ(b2, b1 + 1);
}

TEST(Servers, ExportOnlyTheLoaderEntries) {
  const std::set<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                          "DllUnregisterServer"};
  // Comparing whole sets catches a missing entry point as well as an extra name that leaks out of
  // the server or a library linked into it.
  EXPECT_EQ(ExportedSymbols(COM_TEST_ALPHA), expected);
  EXPECT_EQ(ExportedSymbols(COM_TEST_BETA), expected);
}

TEST(Servers, PersistStreamInitThroughMemoryStream) {
  CComPtr<ITestPeer> source = Create<ITestPeer>(CLSID_TestAlpha);
  // The character outside ASCII and the negative number below check that UTF-16 text and the sign
  // survive the round trip.
  Bstr text(u"Drive 1 \u00b5s");
  ASSERT_EQ(source->SetValue(-17, text.p), S_OK);
  CComPtr<IPersistStreamInit> saver;
  ASSERT_EQ(source.QueryInterface(&saver), S_OK);
  EXPECT_EQ(saver->IsDirty(), S_OK);
  CComPtr<IStream> stream;
  // With a null handle the stream allocates its own memory, and TRUE makes it free that memory
  // with its last reference.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // TRUE asks Save to clear the dirty mark set by SetValue, which IsDirty then reports as S_FALSE.
  ASSERT_EQ(saver->Save(stream, TRUE), S_OK);
  EXPECT_EQ(saver->IsDirty(), S_FALSE);

  CComPtr<ITestPeer> copy = Create<ITestPeer>(CLSID_TestAlpha);
  CComPtr<IPersistStreamInit> loader;
  ASSERT_EQ(copy.QueryInterface(&loader), S_OK);
  LARGE_INTEGER start{};
  // Save leaves the position behind the data it wrote, so Load would find nothing to read without
  // this seek.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(loader->Load(stream), S_OK);
  LONG value = 0;
  Bstr loaded;
  ASSERT_EQ(copy->GetValue(&value, &loaded), S_OK);
  EXPECT_EQ(value, -17);
  EXPECT_EQ(loaded.Text(), text.Text());
  CLSID clsid{};
  EXPECT_EQ(loader->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TestAlpha));

  // A truncated stream is refused.
  ULARGE_INTEGER shorter{};
  shorter.QuadPart = 13;
  stream->SetSize(shorter);
  // The Load above moved the position, so it has to go back again to reach the 13 bytes that are
  // left.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(loader->Load(stream), E_FAIL);
}

TEST(Servers, LoaderErrors) {
  void* object = reinterpret_cast<void*>(1);
  const CLSID unknown = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);

  // A class whose module is missing, and one whose module is no server.
  const std::u16string key = u"CLSID\\" + korvel::com::GuidToString(unknown) + u"\\InprocServer32";
  CRegKey server;
  // With this key the class counts as registered, so the failure moves on from the registry lookup
  // to the loading of the module.
  ASSERT_EQ(server.Create(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
  ASSERT_EQ(server.SetStringValue(nullptr, u"/nonexistent/libnothing.so"), ERROR_SUCCESS);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
  Dl_info info{};
  // dladdr names the file that holds SysAllocString. It can be loaded but lacks the server entry
  // points, hence a different error from that of a missing file.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&SysAllocString), &info), 0);
  ASSERT_EQ(server.SetStringValue(nullptr, korvel::text::Utf8ToUtf16(info.dli_fname).c_str()), ERROR_SUCCESS);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CO_E_ERRORINDLL);
  server.Close();
  // The whole class key goes, not just InprocServer32, so the made-up class is unknown again for
  // later tests.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (u"CLSID\\" + korvel::com::GuidToString(unknown)).c_str());

  // The server itself refuses classes it does not have.
  CComPtr<ITestPeer> beta = Create<ITestPeer>(CLSID_TestBeta);  // loads the module
  auto getClassObject = ServerEntry<LPFNGETCLASSOBJECT>(COM_TEST_BETA, "DllGetClassObject");
  ASSERT_NE(getClassObject, nullptr);
  EXPECT_EQ(getClassObject(CLSID_TestAlpha, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(getClassObject(CLSID_TestBeta, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(getClassObject(CLSID_TestBeta, IID_IStream, &object), E_NOINTERFACE);
  // The class factory is made once and kept.
  CComPtr<IClassFactory> first, second;
  ASSERT_EQ(getClassObject(CLSID_TestBeta, IID_IClassFactory, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(getClassObject(CLSID_TestBeta, IID_IClassFactory, reinterpret_cast<void**>(&second)), S_OK);
  // `first` is still held, so a second factory could not have reused its address: equal pointers
  // mean one object.
  EXPECT_EQ(first.p, second.p);
}

// A class object registered in the process comes before the registry.
class CLocalPeer : public CComObjectRootEx<CComMultiThreadModel>,
                   public CComCoClass<CLocalPeer>,
                   public comtest::PeerBase {
 public:
  // The class has no CLSID or registration data of its own. The test files it under Beta's CLSID,
  // and the name tells which of the two answered.
  CLocalPeer() : PeerBase(u"Local") {}
  BEGIN_COM_MAP(CLocalPeer)
  COM_INTERFACE_ENTRY(ITestPeer)
  END_COM_MAP()
};

TEST(Servers, ClassTableComesFirst) {
  CComPtr<IUnknown> factory;
  ASSERT_EQ(korvel::com::CreateClassObject<CComClassFactory>(&CLocalPeer::_CreatorClass::CreateInstance, IID_IUnknown,
                                                             reinterpret_cast<void**>(&factory)),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_TestBeta, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  CComPtr<ITestPeer> local;
  // Both contexts are allowed, so the class object registered here and Beta's module could each
  // serve the request. "Local" shows that the table is asked first.
  ASSERT_EQ(local.CoCreateInstance(CLSID_TestBeta, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER), S_OK);
  EXPECT_EQ(NameOf(local), u"Local");
  // Revoking hands the CLSID back to the registry; left in place, the entry could answer later
  // requests for Beta. A cookie works once, so the second call finds nothing.
  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  CComPtr<ITestPeer> registered = Create<ITestPeer>(CLSID_TestBeta);
  EXPECT_EQ(NameOf(registered), u"Beta");
  // Only in-process servers are started from the registry.
  CComPtr<ITestPeer> remote;
  EXPECT_EQ(remote.CoCreateInstance(CLSID_TestBeta, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
}

// A module's static objects are constructed inside dlopen; one that asks the run time for a class
// object there must not find the loader holding the run time's lock. Run in a child process, which a
// deadlock ends through its alarm instead of hanging the test run.
TEST(Servers, ModuleUsingComWhileLoading) {
  ASSERT_EQ(RunRegsvr({COM_TEST_GAMMA}), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The default action of SIGALRM ends the process, so a deadlock reaches the parent as a signal
    // after 10 seconds.
    alarm(10);
    ITestPeer* gamma = nullptr;
    // The child is a copy of this process, made from the thread on which ComEnvironment
    // initialised COM, so it does not initialise it again.
    HRESULT hr = CoCreateInstance(CLSID_TestGamma, nullptr, CLSCTX_INPROC_SERVER, IID_ITestPeer,
                                  reinterpret_cast<void**>(&gamma));
    BSTR name = nullptr;
    if (SUCCEEDED(hr)) hr = gamma->GetName(&name);
    // Gamma takes its plain name only if its lookup of Beta during loading gave S_OK. "Gamma
    // without Beta" therefore leads to exit code 1, just like a failed creation.
    const bool found = SUCCEEDED(hr) && std::u16string(name, SysStringLen(name)) == u"Gamma";
    // _exit leaves without running exit handlers or the remaining tests in the child. The exit
    // code carries the result, because an assertion failing here would be recorded only in the
    // child's memory.
    _exit(found ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  // WEXITSTATUS has a meaning only after a normal exit; -1 stands for the other case and cannot
  // equal an exit code.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(RunRegsvr({"-u", COM_TEST_GAMMA}), 0);
}

TEST(Servers, UnregisteringKeepsSharedKeys) {
  const std::vector<std::u16string> before = DumpClassesRoot();
  ASSERT_EQ(RunRegsvr({COM_TEST_ALPHA}), 0);
  EXPECT_EQ(DumpClassesRoot(), before);  // registering twice gives the same content

  // Someone else's category under the shared key.
  CRegKey other;
  // This key stands beside Alpha's own category. Unregistering must remove that one and leave the
  // parent and this neighbour alone.
  ASSERT_EQ(other.Create(HKEY_CLASSES_ROOT, u"Component Categories\\{00000000-0000-0000-0000-00000000000A}"),
            ERROR_SUCCESS);
  other.Close();

  ASSERT_EQ(RunRegsvr({"-u", COM_TEST_ALPHA}), 0);
  const std::u16string alpha = u"CLSID\\" + korvel::com::GuidToString(CLSID_TestAlpha);
  EXPECT_FALSE(KeyExists(alpha));
  EXPECT_FALSE(KeyExists(u"korvel.TestAlpha"));
  EXPECT_FALSE(KeyExists(u"korvel.TestAlpha.1"));
  EXPECT_FALSE(KeyExists(u"TypeLib\\" + korvel::com::GuidToString(LIBID_TestAlpha)));
  EXPECT_FALSE(KeyExists(u"Component Categories\\" + korvel::com::GuidToString(CATID_TestPeers)));
  EXPECT_TRUE(KeyExists(u"Component Categories\\{00000000-0000-0000-0000-00000000000A}"));
  EXPECT_FALSE(KeyExists(u"AppID\\TestAlpha.DLL"));
  EXPECT_TRUE(KeyExists(u"AppID"));
  // Beta's class sits in the same CLSID branch as Alpha's, so removing too much there would show
  // here.
  EXPECT_TRUE(KeyExists(u"CLSID\\" + korvel::com::GuidToString(CLSID_TestBeta) + u"\\InprocServer32"));
  EXPECT_TRUE(KeyExists(u"korvel.TestBeta"));
  void* object = nullptr;
  // The class is looked up in the registry, so an Alpha module still loaded from an earlier test
  // does not make it creatable.
  EXPECT_EQ(CoCreateInstance(CLSID_TestAlpha, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(RunRegsvr({"-u", COM_TEST_ALPHA}), 0);  // unregistering again finds nothing to remove

  // The tool tells its failures apart by exit code: 3 for a module that does not exist, 1 for a
  // call without arguments.
  EXPECT_EQ(RunRegsvr({"/nonexistent/libnothing.so"}), 3);
  EXPECT_EQ(RunRegsvr({}), 1);
  ASSERT_EQ(RunRegsvr({COM_TEST_ALPHA}), 0);  // back for the tests that follow in this process
}

}  // namespace
