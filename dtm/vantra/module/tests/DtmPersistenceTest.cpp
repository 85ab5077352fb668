// The DTM's data set in the frame's project: saved through IPersistStreamInit and IPersistStorage as the
// configuration document, loaded into a new instance, and refused (the instance as it was) for a stream that
// is not a current document of this DTM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleTestRig.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/atl.h"
#include "platform/storage/storage.h"
#include "platform/text/codec.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/support/TempFolder.h"

namespace module_tests {
namespace {

std::string ReadAll(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  std::string text;
  char block[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(block, sizeof block, &read)) && read > 0) text.append(block, read);
  return text;
}

CComPtr<IStream> StreamOf(const std::string& bytes) {
  CComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << text;
  text.replace(at, from.size(), to);
}

class DtmPersistence : public DtmObject {
 protected:
  HRESULT SetText(IDtm* dtm, const std::u16string& name, const std::u16string& text) {
    CComPtr<IPrivateDtmParameter> parameters;
    dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    const HRESULT hr = parameters ? parameters->SetPrivateParameter(Bstr(name), value) : E_NOINTERFACE;
    VariantClear(&value);
    return hr;
  }
  // The text of a private parameter; "<none>" when the DTM does not answer it.
  std::u16string Text(IDtm* dtm, const std::u16string& name) {
    CComPtr<IPrivateDtmParameter> parameters;
    dtm->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters));
    VARIANT value;
    VariantInit(&value);
    if (!parameters || parameters->GetPrivateParameter(Bstr(name), &value) != S_OK || value.vt != VT_BSTR) {
      VariantClear(&value);
      return u"<none>";
    }
    std::u16string text(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
  }
  // A configured instance (device type given, "Name" and "Identifier" set) saved through its stream interface.
  std::string SavedDocument() {
    Drive(5);
    EXPECT_EQ(SetText(dtm_, u"Name", u"Axis 7 left"), S_OK);
    EXPECT_EQ(SetText(dtm_, u"Identifier", u"ID-4711"), S_OK);
    CComPtr<IStream> stream = StreamOf("");
    EXPECT_EQ(As<IPersistStreamInit>()->Save(stream, TRUE), S_OK);
    return ReadAll(stream);
  }
  // The second instance of these tests.
  CComPtr<IDtm> NewInstance() { return DtmObject::NewInstance(u"Dtm2"); }
  void TearDown() override {
    project_.SetDtm(u"Dtm2", nullptr);
    DtmObject::TearDown();
  }
  static HRESULT LoadStream(IDtm* dtm, const std::string& bytes) {
    CComPtr<IPersistStreamInit> persist;
    dtm->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    return persist ? persist->Load(StreamOf(bytes)) : E_NOINTERFACE;
  }
};

TEST_F(DtmPersistence, ASavedInstanceLoadsIntoANewOneWithItsDeviceTypeAndName) {
  const std::string saved = SavedDocument();
  if (HasFatalFailure()) return;
  // The current form written by this module: its file name and version, the device type, the persistent
  // private parameters only, and no control.
  EXPECT_NE(saved.find("<Configuration file=\"DtmVantra.dll\" version=\"1.1\">"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<DeviceType"), std::string::npos) << saved;
  EXPECT_NE(saved.find("VANTRA"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Axis 7 left"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("ID-4711"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Identifier"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("ActiveLanguage"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Controls/>"), std::string::npos) << saved;

  CComPtr<IDtm> second = NewInstance();
  ASSERT_EQ(LoadStream(second, saved), S_OK);
  EXPECT_EQ(Text(second, u"Name"), u"Axis 7 left");
  // Not stored: as the new device type sets it.
  EXPECT_EQ(Text(second, u"Identifier"), u"");
  // The loaded instance saves the same document again.
  CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(second->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  CComPtr<IStream> again = StreamOf("");
  ASSERT_EQ(persist->Save(again, TRUE), S_OK);
  EXPECT_EQ(ReadAll(again), saved);
}

// A project reopened: the loaded instance binds to its parent channel and reads the controller as the saved one
// did.
TEST_F(DtmPersistence, ALoadedInstanceBindsToItsParentChannelAndReadsTheController) {
  Drive(7);
  if (HasFatalFailure()) return;
  CComPtr<IStream> stream = StreamOf("");
  ASSERT_EQ(As<IPersistStreamInit>()->Save(stream, TRUE), S_OK);
  const std::string saved = ReadAll(stream);
  CComPtr<IDtm> second = NewInstance();
  ASSERT_EQ(LoadStream(second, saved), S_OK);
  // The frame's steps after a load: the environment again, Config, the parent channel.
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(second->Environment(Bstr(u"Dtm2"), project_.GetContainer(), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(second->Config(nullptr, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(second->SetCommunication(static_cast<IFdtCommunication*>(channel_), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  CComPtr<IParameterDictionary> dictionary;
  ASSERT_EQ(second->QueryInterface(KORVEL_IID_OF(IParameterDictionary), reinterpret_cast<void**>(&dictionary)), S_OK);
  BYTE value[2] = {};
  ULONG read = 0;
  ULONG code = 99;
  ASSERT_EQ(dictionary->GetParameterValue(0x5002, 1, 2, value, &read, &code), S_OK);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(value[0] | (value[1] << 8), 0x0102);
  EXPECT_EQ(second->ReleaseCommunication(&ok), S_OK);
}

// The root's attributes in either spelling; the reader finds the rest of the document as before.
TEST_F(DtmPersistence, TheHeaderAttributesLoadInEitherSpelling) {
  std::string saved = SavedDocument();
  if (HasFatalFailure()) return;
  Replace(saved, "file=\"DtmVantra.dll\"", "File=\"DtmVantra.dll\"");
  Replace(saved, "version=\"1.1\"", "Version=\"1.1\"");
  if (HasFatalFailure()) return;
  CComPtr<IDtm> second = NewInstance();
  ASSERT_EQ(LoadStream(second, saved), S_OK);
  EXPECT_EQ(Text(second, u"Name"), u"Axis 7 left");
}

// A project's data set is outside input: anything but a whole current document of this DTM fails and leaves the
// instance as it was.
TEST_F(DtmPersistence, HostileStreamsFailAndLeaveTheInstanceAsItWas) {
  const std::string saved = SavedDocument();
  if (HasFatalFailure()) return;
  ASSERT_EQ(SetText(dtm_, u"Name", u"Kept"), S_OK);
  auto without = [&](const std::string& from, const std::string& to) {
    std::string text = saved;
    Replace(text, from, to);
    return text;
  };
  std::string deep = "<?xml version=\"1.0\"?><Configuration file=\"DtmVantra.dll\" version=\"1.1\">";
  for (int level = 0; level < 1200; ++level) deep += "<DeviceType>";
  for (int level = 0; level < 1200; ++level) deep += "</DeviceType>";
  deep += "</Configuration>";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not XML", "\x01\x02 binary data set of an older version \xFF\xFE"},
      {"truncated", saved.substr(0, saved.size() / 2)},
      {"cut before the closing bracket", saved.substr(0, saved.rfind('>'))},
      {"no file attribute", without("file=\"DtmVantra.dll\"", "")},
      {"no version attribute", without("version=\"1.1\"", "")},
      {"another root", without("<Configuration ", "<Konfiguration ")},
      {"a device type of another DTM", without("VANTRA", "TRENNICK")},
      {"nested past the XML layer's bound", deep},
      {"a root without content", "<?xml version=\"1.0\"?><Configuration file=\"DtmVantra.dll\" version=\"1.1\"/>"},
  };
  for (const auto& hostile : cases) {
    SCOPED_TRACE(hostile.what);
    EXPECT_EQ(LoadStream(dtm_, hostile.bytes), E_FAIL);
    EXPECT_EQ(Text(dtm_, u"Name"), u"Kept");
  }
  // The instance still works: its own document loads.
  CComPtr<IDtm> second = NewInstance();
  EXPECT_EQ(LoadStream(second, saved), S_OK);
  EXPECT_EQ(LoadStream(second, ""), E_FAIL);
  EXPECT_EQ(Text(second, u"Name"), u"Axis 7 left");
}

// The same document in the storage's stream "Contents"; a data set of the older binary form there is refused
// (the device DTM converts no older form).
TEST_F(DtmPersistence, TheStorageKeepsTheDocumentAndRefusesTheOlderBinaryForm) {
  const std::string saved = SavedDocument();
  if (HasFatalFailure()) return;
  const std::u16string path = korvel::text::Utf8ToUtf16(temp_.File("project.stg"));
  {
    CComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
    ASSERT_EQ(As<IPersistStorage>()->Save(storage, TRUE), S_OK);
    ASSERT_EQ(storage->Commit(0), S_OK);
  }
  {
    CComPtr<IStorage> storage;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
    CComPtr<IStream> contents;
    ASSERT_EQ(storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents), S_OK);
    EXPECT_EQ(ReadAll(contents), saved);
    CComPtr<IDtm> second = NewInstance();
    CComPtr<IPersistStorage> load;
    ASSERT_EQ(second->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&load)), S_OK);
    ASSERT_EQ(load->Load(storage), S_OK);
    EXPECT_EQ(Text(second, u"Name"), u"Axis 7 left");
  }
  // A binary data set in "Contents".
  const std::u16string older = korvel::text::Utf8ToUtf16(temp_.File("older.stg"));
  {
    CComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(older.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
    CComPtr<IStream> contents;
    ASSERT_EQ(storage->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &contents),
              S_OK);
    const char binary[] = "\x01\x00\x14\x00 version 1.20 data set \x00\xFF";
    ULONG written = 0;
    ASSERT_EQ(contents->Write(binary, sizeof binary, &written), S_OK);
    contents.Release();
    ASSERT_EQ(storage->Commit(0), S_OK);
  }
  CComPtr<IStorage> storage;
  ASSERT_EQ(StgOpenStorage(older.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
  ASSERT_EQ(SetText(dtm_, u"Name", u"Kept"), S_OK);
  EXPECT_EQ(As<IPersistStorage>()->Load(storage), E_FAIL);
  EXPECT_EQ(Text(dtm_, u"Name"), u"Kept");
}

}  // namespace
}  // namespace module_tests
