#pragma once
// What the DTM core's tests share: the COM environment of the test program (the scripted test DTMs and
// controls registered in its own registry), texts and VARIANTs, and a fixture with the core test DTM as the
// frame holds it (its COM object) inside a fake project.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/atl.h"
#include "testing/core_test_dtm/CoreTestDtm.h"
#include "testing/core_test_dtm/TestBstr.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace core_tests {

using core_test::Bstr;

// A VARIANT owned by the test.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  static Variant Text(const std::u16string& text);
  static Variant I4(LONG number);
  VARIANT& Get() { return value_; }
  VARIANT* operator&() { return &value_; }
  std::u16string Record() const { return fdt_test::VariantRecord(value_); }

 private:
  VARIANT value_;
};

std::u16string U16(const std::string& text);
// A new instance of a registered test class (the scripted DTMs and controls of fdt_test_dtm).
korvel::com::CComPtr<IUnknown> CreateTestObject(const CLSID& clsid);

// The core test DTM's COM object created in this program, inside a fake project as "Dtm1" at the top.
class CoreDtmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Brings a new DTM to a state through the frame's calls: 2 InitNew of the persistence, 4 the
  // environment, 5 the device type, 6 Config, 7 the communication, 9 online; 3 a stored configuration
  // loaded after the environment; 11 PrepareToDelete and 12 PrepareToRelease from 6.
  void Drive(LONG state);
  // Loads a stored configuration whose device type has the name and vendor given.
  bool LoadStored(const std::u16string& name = u"Test Core", const std::u16string& vendor = u"Korvel");

  IDtm* Dtm() const { return dtm_; }
  core_test::CTestCoreDtm* Impl() const { return core_test::LastDtm(); }
  CDtmDeviceTypeImpl* DeviceType() const { return Impl()->GetDeviceTypeImpl(); }
  CFdtChannelImpl* Channel(std::size_t index = 0) const;
  template <class I>
  korvel::com::CComPtr<I> As() const {
    korvel::com::CComPtr<I> object;
    dtm_->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&object));
    return object;
  }
  // The VARIANT_BOOL a call answers: 1 true, 0 false, -1 a failed call.
  template <class Call>
  static int Answer(Call call) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    const HRESULT hr = call(&answer);
    return FAILED(hr) ? -1 : answer == VARIANT_TRUE ? 1 : 0;
  }
  // A communication to set: a detached channel object.
  IFdtCommunication* Communication();

  fdt_test::CFakeProject project_;
  korvel::com::CComPtr<IDtm> dtm_;
  korvel::com::CComPtr<IFdtCommunication> communication_;
};

}  // namespace core_tests
