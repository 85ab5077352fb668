#pragma once
// What the tests of the built DtmVantra module share: the COM environment with the module registered into the
// test's own registry, and a DTM object created through the registry as the frame creates it, driven through
// the FDT calls to a parent channel whose IPC port starts a controller.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/com/atl.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/parent_channel/ParentChannel.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace module_tests {

using korvel::com::CComPtr;

inline std::string Absolute(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) ? resolved : path;
}

inline int Regsvr(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KORVEL_REGSVR);
  return korvel::testing::RunChild(arguments).exitCode;
}

class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(Regsvr({DTM_VANTRA_MODULE}), 0);
  }
  void TearDown() override { CoUninitialize(); }
};

class Bstr {
 public:
  explicit Bstr(const std::u16string& text) : m_bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(m_bstr); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_bstr; }

 private:
  BSTR m_bstr;
};

inline std::u16string Take(BSTR text) {
  std::u16string result(text != nullptr ? text : u"", text != nullptr ? SysStringLen(text) : 0);
  SysFreeString(text);
  return result;
}

// A controller of a few objects (object_table_program): versions, the two error words, a parameter.
inline const std::string kObjectController =
    "5002/01=2:0102\n5002/02=2:0304\n5002/03=2:0506\n5002/04=2:0708\n2003/01=4:00000005\n"
    "2003/02=4:00000004\n3000/00=2:1234\n";

// A DTM object created through the registry as the frame creates it.
class DtmObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_DtmVantraDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                               reinterpret_cast<void**>(&dtm_)),
              S_OK);
    project_.AddNode(u"Dtm1", u"", u"", dtm_);
  }
  void TearDown() override {
    project_.SetDtm(u"Dtm1", nullptr);
    dtm_.Release();
    if (channel_ != nullptr) {
      channel_->CloseAll();
      static_cast<IPrivateCommunication*>(channel_)->Release();
    }
  }
  template <class I>
  CComPtr<I> As() const {
    CComPtr<I> object;
    dtm_->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&object));
    return object;
  }
  // A second instance of the class in the same project under `tag`, its environment given as the frame gives
  // it before a load.
  CComPtr<IDtm> NewInstance(const std::u16string& tag) {
    CComPtr<IDtm> dtm;
    EXPECT_EQ(CoCreateInstance(CLSID_DtmVantraDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                               reinterpret_cast<void**>(&dtm)),
              S_OK);
    project_.AddNode(tag, u"", u"", dtm);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (dtm) EXPECT_EQ(dtm->Environment(Bstr(tag), project_.GetContainer(), &ok), S_OK);
    return dtm;
  }
  // The FDT calls of a new instance up to the device type (5), Config (6) and the parent channel (7).
  void Drive(int state, const std::string& controller = kObjectController,
             const std::string& program = OBJECT_TABLE_PROGRAM, const std::string& file = "controller.sim") {
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(As<IPersistStreamInit>()->InitNew(), S_OK);
    ASSERT_EQ(dtm_->Environment(Bstr(u"Dtm1"), project_.GetContainer(), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    CDtmDeviceType deviceType;
    BSTR information = nullptr;
    ASSERT_EQ(As<IDtmInformation>()->GetInformation(&information), S_OK);
    CDtmInformation document;
    ASSERT_TRUE(ParseXmlFromText(information, &document));
    SysFreeString(information);
    ASSERT_EQ(document.GetDeviceTypes().size(), 1u);
    BSTR init = nullptr;
    ASSERT_TRUE(document.GetDeviceTypes().front()->GetInitXml(&init));
    ASSERT_EQ(dtm_->InitNew(init, &ok), S_OK);
    SysFreeString(init);
    ASSERT_EQ(ok, VARIANT_TRUE);
    if (state == 5) return;
    ASSERT_EQ(dtm_->Config(nullptr, &ok), S_OK);
    if (state == 6) return;
    temp_.Write("simulation/" + file, controller);
    channel_ = korvel::testing::CParentChannel::Create();
    ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", program));
    ASSERT_EQ(dtm_->SetCommunication(static_cast<IFdtCommunication*>(channel_), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }

  fdt_test::CFakeProject project_;
  korvel::testing::TempFolder temp_;
  korvel::testing::CParentChannel* channel_ = nullptr;
  CComPtr<IDtm> dtm_;
};

}  // namespace module_tests
