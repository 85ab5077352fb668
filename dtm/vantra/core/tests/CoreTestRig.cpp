/*
 * Builds the surroundings in which the tests run a real DTM: COM, a simulated device, and a parent
 * that is either the test's own parent channel or a Saldrow DTM created through COM. Start writes
 * the simulation file, brings the parent up, takes the DTM through its states in order and, unless
 * told otherwise, binds it. Restart unbinds, ends and reopens the parent, and binds again.
 * TearDown undoes the chain from the DTM towards the parent. The later steps choose their branch
 * by whether saldrow_ or channel_ is set.
 */
#include "CoreTestRig.h"

#include <cstdlib>

#include "fdt/documents/DtmInformation.h"
#include "fdt/documents/FdtXml.h"
#include "platform/com/atl.h"

namespace vantra_core_tests {

namespace {

std::u16string Number(long long value) { return U16(std::to_string(value)); }

// S_OK is demanded rather than mere success: if the thread had already entered COM, CoInitializeEx
// would answer S_FALSE and the whole run would fail here. CoUninitialize balances that one call.
class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};
// Only the registration matters. It happens during static initialization, before the tests run,
// and googletest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace

// Becomes part of a test's name, where googletest accepts only letters, digits and underscores;
// the readable form with a space belongs in PrintTo.
std::string ParentName(const ::testing::TestParamInfo<Parent>& parent) {
  return parent.param == Parent::kSaldrow ? "UnderSaldrow" : "UnderTheParentChannel";
}

void PrintTo(Parent parent, std::ostream* out) { *out << (parent == Parent::kSaldrow ? "Saldrow" : "parent channel"); }

// Widens char by char without decoding, so the text must be ASCII; a UTF-8 letter of two bytes
// would become two wrong characters.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The numbers are logged in decimal: index 0x2001 with subindex 0 ends the entry with "8193/0".
// The value is left out of the record.
bool RecordingDeviceParameters::Register(const CStdStr<WCHAR>& name, WORD index, BYTE subIndex, const VARIANT&) {
  m_pLog->push_back(u"Register " + name + u" " + Number(index) + u"/" + Number(subIndex));
  return true;
}

bool RecordingDeviceParameters::SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) {
  m_pLog->push_back(u"Set " + name + u"=" + fdt_test::VariantRecord(value) + (backup ? u" backup" : u""));
  return true;
}

bool RecordingDeviceParameters::RestoreDeviceParameter(const CStdStr<WCHAR>& name) {
  m_pLog->push_back(u"Restore " + name);
  return true;
}

// The assertions leave only this function, not the test, so a caller must check HasFatalFailure
// before it touches the DTM.
void CoreRig::Start(const std::string& objects, bool bind, const std::string& program, const std::string& file,
                    Parent parent) {
  temp_.Write("simulation/" + file, objects);
  if (parent == Parent::kSaldrow) {
    // Set before Saldrow is created and goes online, so that its simulation finds the file just
    // written; TearDown removes the variable again.
    ASSERT_EQ(::setenv("KORVEL_SIMULATION_DIR", temp_.File("simulation").c_str(), 1), 0);
    StartSaldrow();
    if (::testing::Test::HasFatalFailure()) return;
    SaldrowOnline();
    if (::testing::Test::HasFatalFailure()) return;
  } else {
    channel_ = korvel::testing::CParentChannel::Create();
    ASSERT_NE(channel_, nullptr);
    ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", program));
  }
  impl_ = std::make_unique<CDtmVantraImpl>();
  ASSERT_TRUE(impl_->InitNewDataSet());
  ASSERT_TRUE(impl_->Environment(u"Dtm1", project_.GetContainer()));
  CDtmDeviceType deviceType;
  korvel::dtm_vantra::FillDeviceType(deviceType);
  BSTR init = nullptr;
  ASSERT_TRUE(deviceType.GetInitXml(&init));
  const bool created = impl_->InitNew(init);
  // Freed before the result is asserted, because a failing assertion returns at once and would
  // leak the string.
  SysFreeString(init);
  ASSERT_TRUE(created);
  ASSERT_EQ(impl_->GetState(), CDtmImpl::kConfigured);
  ASSERT_TRUE(impl_->Config(nullptr));
  // Without binding the DTM stays in kConfigured, and a test can attach the parent itself.
  if (!bind) return;
  if (saldrow_) {
    korvel::com::CComPtr<IFdtCommunication> communication = SaldrowChannel();
    ASSERT_TRUE(communication);
    ASSERT_TRUE(impl_->SetCommunication(communication));
  } else {
    ASSERT_TRUE(impl_->SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
  }
  ASSERT_EQ(impl_->GetState(), CDtmImpl::kCommunicationSet);
}

void CoreRig::Restart(const std::string& program) {
  // The DTM must let go of its channel before the parent below it is closed. The program is used
  // only on the parent channel's road; Saldrow just goes offline and online.
  ASSERT_TRUE(impl_->ReleaseCommunication());
  if (saldrow_) {
    SaldrowOffline();
    SaldrowOnline();
    if (::testing::Test::HasFatalFailure()) return;
    korvel::com::CComPtr<IFdtCommunication> communication = SaldrowChannel();
    ASSERT_TRUE(communication);
    ASSERT_TRUE(impl_->SetCommunication(communication));
    return;
  }
  channel_->CloseAll();
  ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", program));
  ASSERT_TRUE(impl_->SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
}

// Under Saldrow there is no counting channel; -1 keeps that apart from a count of zero.
int CoreRig::ParentCommands() const { return channel_ != nullptr ? channel_->ExecuteCount() : -1; }

void CoreRig::StartSaldrow() {
  ASSERT_EQ(CoCreateInstance(CLSID_SaldrowDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                             reinterpret_cast<void**>(&saldrow_)),
            S_OK);
  project_.AddNode(u"Saldrow1", u"", u"", saldrow_);
  VARIANT_BOOL ok = VARIANT_FALSE;
  korvel::com::CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(saldrow_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  ASSERT_EQ(persist->InitNew(), S_OK);
  BSTR tag = SysAllocString(u"Saldrow1");
  const HRESULT environment = saldrow_->Environment(tag, project_.GetContainer(), &ok);
  SysFreeString(tag);
  ASSERT_EQ(environment, S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  korvel::com::CComPtr<IDtmInformation> source;
  ASSERT_EQ(saldrow_->QueryInterface(KORVEL_IID_OF(IDtmInformation), reinterpret_cast<void**>(&source)), S_OK);
  BSTR information = nullptr;
  ASSERT_EQ(source->GetInformation(&information), S_OK);
  CDtmInformation document;
  const bool parsed = ParseXmlFromText(information, &document);
  SysFreeString(information);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(document.GetDeviceTypes().size(), 1u);
  BSTR init = nullptr;
  ASSERT_TRUE(document.GetDeviceTypes().front()->GetInitXml(&init));
  const HRESULT created = saldrow_->InitNew(init, &ok);
  SysFreeString(init);
  ASSERT_EQ(created, S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(saldrow_->Config(nullptr, &ok), S_OK);
}

void CoreRig::SaldrowOnline() {
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(saldrow_->SetCommunication(nullptr, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
}

// Uses EXPECT so that a refused preparation is recorded but the release still follows.
void CoreRig::SaldrowOffline() {
  VARIANT_BOOL ok = VARIANT_FALSE;
  BSTR none = SysAllocString(u"");
  EXPECT_EQ(saldrow_->PrepareToReleaseCommunication(none, &ok), S_OK);
  SysFreeString(none);
  EXPECT_EQ(saldrow_->ReleaseCommunication(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

// Returns an empty pointer when a step fails, without recording a failure itself; the callers
// assert on the result.
korvel::com::CComPtr<IFdtCommunication> CoreRig::SaldrowChannel() {
  korvel::com::CComPtr<IDtmChannel> channels;
  korvel::com::CComPtr<IFdtChannelCollection> collection;
  korvel::com::CComPtr<IFdtChannel> channel;
  korvel::com::CComPtr<IFdtCommunication> communication;
  VARIANT first;
  VariantInit(&first);
  first.vt = VT_I4;
  first.lVal = 1;
  if (saldrow_->QueryInterface(KORVEL_IID_OF(IDtmChannel), reinterpret_cast<void**>(&channels)) == S_OK &&
      channels->GetChannels(&collection) == S_OK && collection->Item(&first, &channel) == S_OK) {
    channel->QueryInterface(KORVEL_IID_OF(IFdtCommunication), reinterpret_cast<void**>(&communication));
  }
  return communication;
}

// Also runs after a Start that stopped halfway, hence the checks for a missing DTM or channel.
void CoreRig::TearDown() {
  if (saldrow_) {
    // The DTM lets its channel go before Saldrow goes offline (its simulator ends) and is released.
    if (impl_ && impl_->GetState() == CDtmImpl::kCommunicationSet) {
      EXPECT_TRUE(impl_->ReleaseCommunication());
    }
    impl_.reset();
    SaldrowOffline();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(saldrow_->PrepareToRelease(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    project_.SetDtm(u"Saldrow1", nullptr);
    saldrow_.Release();
    ::unsetenv("KORVEL_SIMULATION_DIR");
    return;
  }
  // The DTM may still hold the channel, so it is destroyed before the channel is closed and the
  // rig's reference released.
  impl_.reset();
  if (channel_ != nullptr) {
    channel_->CloseAll();
    static_cast<IPrivateCommunication*>(channel_)->Release();
  }
}

}  // namespace vantra_core_tests
