#include "CoreTestRig.h"

#include "platform/com/atl.h"

namespace vantra_core_tests {

namespace {

std::u16string Number(long long value) { return U16(std::to_string(value)); }

class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace

std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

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

void CoreRig::Start(const std::string& objects, bool bind, const std::string& program, const std::string& file) {
  temp_.Write("simulation/" + file, objects);
  channel_ = korvel::testing::CParentChannel::Create();
  ASSERT_NE(channel_, nullptr);
  ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", program));
  impl_ = std::make_unique<CDtmVantraImpl>();
  ASSERT_TRUE(impl_->InitNewDataSet());
  ASSERT_TRUE(impl_->Environment(u"Dtm1", project_.GetContainer()));
  CDtmDeviceType deviceType;
  korvel::dtm_vantra::FillDeviceType(deviceType);
  BSTR init = nullptr;
  ASSERT_TRUE(deviceType.GetInitXml(&init));
  const bool created = impl_->InitNew(init);
  SysFreeString(init);
  ASSERT_TRUE(created);
  ASSERT_EQ(impl_->GetState(), CDtmImpl::kConfigured);
  ASSERT_TRUE(impl_->Config(nullptr));
  if (!bind) return;
  ASSERT_TRUE(impl_->SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
  ASSERT_EQ(impl_->GetState(), CDtmImpl::kCommunicationSet);
}

void CoreRig::TearDown() {
  impl_.reset();
  if (channel_ != nullptr) {
    channel_->CloseAll();
    static_cast<IPrivateCommunication*>(channel_)->Release();
  }
}

}  // namespace vantra_core_tests
