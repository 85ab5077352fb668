/*
 * Creates the DTM that the core tests work on and walks it through the frame's calls up to a
 * wanted state. SetUp resets the script, makes the COM object and enters it in the fake project as
 * Dtm1; Drive then issues the calls in their fixed order, asserts each step and returns at the
 * state asked for; TearDown takes the object out again. The script is shared by the whole program,
 * so a test sets it after SetUp and before the step that reads it.
 */
#include "CoreTestSupport.h"

#include "common/XmlReader.h"
#include "dtm/core/ChannelsImpl.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"

namespace core_tests {

namespace {
// COM for the program and the scripted test server in its registry.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}));
}  // namespace

// The length is passed explicitly, so embedded nulls survive. The destructor's VariantClear frees
// the string.
Variant Variant::Text(const std::u16string& text) {
  Variant value;
  value.value_.vt = VT_BSTR;
  value.value_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return value;
}

Variant Variant::I4(LONG number) {
  Variant value;
  value.value_.vt = VT_I4;
  value.value_.lVal = number;
  return value;
}

// Each char becomes one UTF-16 unit without decoding, so only ASCII text comes out unchanged.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

korvel::com::CComPtr<IUnknown> CreateTestObject(const CLSID& clsid) {
  korvel::com::CComPtr<IUnknown> object;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
  // failure the caller gets an empty pointer.
  EXPECT_EQ(object.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  return object;
}

void CoreDtmTest::SetUp() {
  core_test::ResetScript();
  korvel::com::CComObject<core_test::CDtmObject>* object = nullptr;
  ASSERT_EQ(korvel::com::CComObject<core_test::CDtmObject>::CreateInstance(&object), S_OK);
  dtm_ = static_cast<IDtm*>(object);
  project_.AddNode(u"Dtm1", u"", u"", dtm_);
}

void CoreDtmTest::TearDown() {
  // Only the node's DTM is cleared. The project, its settings and communication_ live on, so a
  // test may call TearDown and SetUp itself to get a new DTM in the same project.
  project_.SetDtm(u"Dtm1", nullptr);
  dtm_.Release();
}

// Made on first use and owned by the fixture; the caller gets a borrowed pointer, the same one
// each time.
IFdtCommunication* CoreDtmTest::Communication() {
  if (!communication_) {
    korvel::com::CComObject<core_test::CChannelObject>* object = nullptr;
    EXPECT_EQ(korvel::com::CComObject<core_test::CChannelObject>::CreateInstance(&object), S_OK);
    communication_ = static_cast<IFdtCommunication*>(object);
  }
  return communication_;
}

CFdtChannelImpl* CoreDtmTest::Channel(std::size_t index) const {
  return DeviceType()->GetChannels()->GetChannels().at(index).get();
}

bool CoreDtmTest::LoadStored(const std::u16string& name, const std::u16string& vendor) {
  CXmlReader reader;
  reader.AddDeclaration();
  reader.AddElement(u"Configuration");
  reader.AddElement(u"DeviceType");
  reader.AddElement(u"VersionInformation");
  reader.AddElementWithText(u"Name", name);
  reader.AddElementWithText(u"Vendor", vendor);
  reader.AddElementWithText(u"Version", u"1.0");
  reader.GetDocument()->GotoRootElement();
  return Impl()->LoadDeviceType(&reader);
}

// Needs a DTM fresh from SetUp. A failed ASSERT here leaves only Drive, not the calling test. A
// number without its own stop, such as 8, runs through to online.
void CoreDtmTest::Drive(LONG state) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  Bstr tag(u"Dtm1");
  if (state == 1) return;
  // This path skips the persistence's InitNew: the environment is set in state 1, because
  // LoadStored needs the container.
  if (state == 3) {
    ASSERT_EQ(dtm_->Environment(tag, project_.GetContainer(), &ok), S_OK);
    ASSERT_TRUE(LoadStored());
    ASSERT_EQ(Impl()->GetState(), 3);
    return;
  }
  ASSERT_EQ(As<IPersistStreamInit>()->InitNew(), S_OK);
  if (state == 2) return;
  ASSERT_EQ(dtm_->Environment(tag, project_.GetContainer(), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  if (state == 4) return;
  Bstr init(core_test::CTestCoreDtm::DeviceTypeInitText());
  ASSERT_EQ(dtm_->InitNew(init, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  if (state == 5) return;
  ASSERT_EQ(dtm_->Config(nullptr, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  if (state == 6) return;
  if (state == 11) {
    ASSERT_EQ(dtm_->PrepareToDelete(&ok), S_OK);
    return;
  }
  if (state == 12) {
    ASSERT_EQ(dtm_->PrepareToRelease(&ok), S_OK);
    return;
  }
  ASSERT_EQ(dtm_->SetCommunication(Communication(), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  if (state == 7) return;
  DeviceType()->SetOnline();
  ASSERT_EQ(Impl()->GetState(), 9);
}

}  // namespace core_tests
