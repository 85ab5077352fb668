// The frame's helpers: version texts of modules with and without a version block, the sub-keys of a key
// of the user's registry, and the memory stream holder between text streams and COM persistence.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "frame/options/FrameSupport.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"

namespace {

using korvel::text::Utf8ToUtf16;

// The hex digits' letter case tells the two sources apart: a translation read from a module's own
// table is expected in lower case (040904b0), the fallback in upper case (040904B0). A module
// without a block and a path that does not exist must answer alike.
TEST(FileVersionInformation, TextsOfModulesWithAndWithoutBlocks) {
  struct Case {
    const char* module;
    const char16_t* translation;
    const char16_t* version;
    const char16_t* originalName;
  };
  const Case cases[] = {
      {FRAME_VERSION_MODULE_2134, u"040904b0", u"2.1.3.4", u"Versioned.dll"},
      {FRAME_VERSION_MODULE_2104, u"040704e4", u"2.1", u"Deutsch.dll"},
      {FRAME_VERSION_MODULE_2130, u"040904B0", u"2.1", u"Untranslated.dll"},  // no translation table
      {FRAME_VERSION_MODULE_NONE, u"040904B0", u"No data", u""},
      {"/nonexistent/Module.dll", u"040904B0", u"No data", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    const CFileVersionInformation information(Utf8ToUtf16(c.module));
    EXPECT_EQ(information.GetTranslation(), c.translation);
    EXPECT_EQ(information.GetFileVersion(), c.version);
    EXPECT_EQ(information.GetOriginalFilename(), c.originalName);
    // A string the module does not have gives an empty text. The "No data" answer belongs to the
    // file version alone.
    EXPECT_EQ(information.GetStringValue(u"Missing"), u"");
  }
}

TEST(UserRegistrySubkeys, ListedInOrderAndAppended) {
  // RegCreateKeyExW creates missing parent keys too, so Software\Korvel comes into being with its
  // first sub-key. The names are created out of order on purpose: the listing has to sort them.
  for (const char16_t* key : {u"Software\\Korvel\\Vantra Plandek 2.2", u"Software\\Korvel\\Ruz Tools",
                              u"Software\\Korvel\\another", u"Software\\Empty"}) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(handle);
  }
  std::vector<std::u16string> names{u"first"};
  EXPECT_EQ(ListUserRegistrySubkeys(u"Software\\Korvel", names), ERROR_SUCCESS);
  // The order ignores case: by character code "Ruz Tools" ('R' is 0x52) would come before
  // "another" ('a' is 0x61). "first" was in the vector before the call and stays in front, so only
  // the names found are sorted, not the whole vector.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"first", u"another", u"Ruz Tools", u"Vantra Plandek 2.2"}));
  std::vector<std::u16string> unchanged{u"first"};
  EXPECT_EQ(ListUserRegistrySubkeys(u"Software\\Empty", unchanged), ERROR_SUCCESS);
  EXPECT_NE(ListUserRegistrySubkeys(u"Software\\Missing", unchanged), ERROR_SUCCESS);
  // One vector went through both calls, so this covers the empty key, which succeeds and adds
  // nothing, and the missing key, which fails.
  EXPECT_EQ(unchanged, std::vector<std::u16string>{u"first"});
}

// An object that keeps a text and persists it through IPersistStreamInit, as a DTM does its state.
class PersistentText : public IPersistStreamInit {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IPersistStreamInit) {
      *object = static_cast<IPersistStreamInit*>(this);
      // By the COM rule a pointer handed out carries a reference, which the receiver must release.
      // The count checks at the end of the COM test rest on this.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Reaching zero deletes nothing, because these objects live on a test's stack. The count starts
  // at 1 for that owner, so 1 at the end means that calls were balanced.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    char buffer[256];
    ULONG read = 0;
    if (FAILED(stream->Read(buffer, sizeof buffer, &read))) return E_FAIL;
    // The buffer has no terminating zero, so the length must come from `read`. One Read takes at
    // most 256 bytes, which is enough for the 37 characters saved below.
    text.assign(buffer, read);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL) override {
    ULONG written = 0;
    return stream->Write(text.data(), static_cast<ULONG>(text.size()), &written);
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
  std::string text;
  ULONG references = 1;
};

TEST(MemoryStreamHolder, TextStreamsInAndOut) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{99}, std::size_t{100}, std::size_t{200}, std::size_t{250}}) {
    SCOPED_TRACE(size);
    std::string content(size, '\0');
    // The alphabet repeats every 26 characters, so offset 100 holds 'w' (100 % 26 = 22) and not
    // 'a'. A block of 100 copied twice would therefore show.
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
    std::istringstream source(content);
    CMemoryStreamHolder holder;
    ASSERT_TRUE(holder.CreateFromStream(source));
    // Without `ate` the write position would be 0 and the copy would overwrite the prefix.
    std::ostringstream target("prefix:", std::ios::ate);
    holder.SetTextTarget(&target);
    EXPECT_TRUE(holder.CopyToTarget());
    EXPECT_EQ(target.str(), "prefix:" + content);  // appended, in whole
    EXPECT_EQ(holder.GetStream(), nullptr);        // released after the copy
  }
  // A stream in a failed state gives no length: that is a failure, not an empty stream.
  std::istringstream failed("content");
  failed.setstate(std::ios::failbit);
  CMemoryStreamHolder holder;
  EXPECT_FALSE(holder.CreateFromStream(failed));

  // Without stream or target nothing is copied, and a held stream stays.
  CMemoryStreamHolder empty;
  EXPECT_FALSE(empty.CopyToTarget());
  ASSERT_TRUE(empty.Create());
  EXPECT_FALSE(empty.CopyToTarget());
  EXPECT_NE(empty.GetStream(), nullptr);
}

TEST(MemoryStreamHolder, ComObjectsSaveAndLoadThroughIt) {
  PersistentText saved;
  saved.text = "<Configuration File=\"DtmVantra.dll\"/>";
  CMemoryStreamHolder holder;
  EXPECT_FALSE(holder.SaveObject(&saved));  // no stream yet
  ASSERT_TRUE(holder.Create());
  ASSERT_TRUE(holder.SaveObject(&saved));
  PersistentText loaded;
  // Nothing rewinds the stream between saving and loading, so the holder itself must see to it
  // that the object reads from the start and not from where the save ended.
  ASSERT_TRUE(holder.LoadObject(&loaded));
  EXPECT_EQ(loaded.text, saved.text);
  EXPECT_FALSE(holder.SaveObject(nullptr));
  EXPECT_EQ(saved.references, 1u);  // every reference taken was given back
  EXPECT_EQ(loaded.references, 1u);

  std::ostringstream text;
  holder.SetTextTarget(&text);
  ASSERT_TRUE(holder.CopyToTarget());
  EXPECT_EQ(text.str(), saved.text);
  std::istringstream back(text.str());
  ASSERT_TRUE(holder.CreateFromStream(back));
  PersistentText again;
  ASSERT_TRUE(holder.LoadObject(&again));
  EXPECT_EQ(again.text, saved.text);
}

TEST(CopyTextStream, WholeSourceFromTheTargetsStart) {
  std::stringstream source("new content");
  source.seekg(4);  // wherever the source stands, all of it is copied
  std::stringstream target("old content and more");
  EXPECT_TRUE(CopyTextStream(&target, &source));
  // Both "new content" and "old content" have 11 characters. The copy replaces just those and does
  // not truncate the target, so " and more" remains.
  EXPECT_EQ(target.str(), "new content and more");
  EXPECT_FALSE(CopyTextStream(nullptr, &source));
  EXPECT_FALSE(CopyTextStream(&target, nullptr));
}

}  // namespace
