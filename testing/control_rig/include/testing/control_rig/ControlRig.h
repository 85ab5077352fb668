#pragma once
// What the controls' tests share: the test device DTM (testing/fdt_test_dtm) registered into the test's
// own registry, made inside the frame as a DTM sees it (CFakeProject, whose options server its interface
// provider hands out), and a control's COM face over an implementation, as a shell gives the DTM one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/framework/DtmActiveXControlImpl.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace framework_test {

// The program's one apartment, with the test device DTM registered (one environment for all its files). The
// test programs name the registration tool and the DTM's module (their FAKES).
#if defined(KORVEL_REGSVR) && defined(FDT_TEST_DTM)
[[maybe_unused]] inline auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}));
#endif

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

// The control's interfaces that the DTM calls, forwarding to an implementation (not owned).
class TestControl : public CComObjectRootEx<CComMultiThreadModel>,
                    public IPrivateDtmActiveXControl,
                    public IPrivateDtmActiveXControlInformation,
                    public IPrivateAdjustmentClient {
 public:
  BEGIN_COM_MAP(TestControl)
  COM_INTERFACE_ENTRY(IPrivateDtmActiveXControl)
  COM_INTERFACE_ENTRY(IPrivateDtmActiveXControlInformation)
  COM_INTERFACE_ENTRY(IPrivateAdjustmentClient)
  END_COM_MAP()

  using Object = CComObject<TestControl>;
  static CComPtr<Object> Make(CDtmActiveXControlImpl& implementation) {
    Object* made = nullptr;
    EXPECT_EQ(Object::CreateInstance(&made), S_OK);
    made->implementation_ = &implementation;
    CComPtr<Object> control(made);
    implementation.SetControlInterface(control);
    implementation.SetAdjustmentClient(control);
    return control;
  }
  void Forget() { implementation_ = nullptr; }

  STDMETHOD(Connect)() override { return Do(&CDtmActiveXControlImpl::Connect); }
  STDMETHOD(Disconnect)() override { return Do(&CDtmActiveXControlImpl::Disconnect); }
  STDMETHOD(IsConnected)(VARIANT_BOOL* answer) override { return Ask(&CDtmActiveXControlImpl::IsConnected, answer); }
  STDMETHOD(StartRefresh)() override { return Do(&CDtmActiveXControlImpl::StartRefresh); }
  STDMETHOD(SetRefreshRate)(ULONG rate) override {
    return implementation_ && implementation_->SetRefreshRate(rate) ? S_OK : E_FAIL;
  }
  STDMETHOD(GetRefreshRate)(ULONG* rate) override {
    return implementation_ && implementation_->GetRefreshRate(rate) ? S_OK : E_FAIL;
  }
  STDMETHOD(IsRefreshing)(VARIANT_BOOL* answer) override { return Ask(&CDtmActiveXControlImpl::IsRefreshing, answer); }
  STDMETHOD(StopRefresh)() override { return Do(&CDtmActiveXControlImpl::StopRefresh); }
  STDMETHOD(SetOnline)() override { return Do(&CDtmActiveXControlImpl::SetOnline); }
  STDMETHOD(SetOffline)() override { return Do(&CDtmActiveXControlImpl::SetOffline); }
  STDMETHOD(IsOnline)(VARIANT_BOOL* answer) override { return Ask(&CDtmActiveXControlImpl::IsOnline, answer); }
  STDMETHOD(GetFunctionId)(LONG* id) override {
    if (!implementation_ || !id) return E_FAIL;
    *id = implementation_->GetFunctionId();
    return S_OK;
  }
  STDMETHOD(GetClassId)(BSTR* id) override { return id ? (*id = korvel::com::NewBstr(u""), S_OK) : E_FAIL; }
  STDMETHOD(GetCoClassId)(BSTR* id) override { return GetClassId(id); }
  STDMETHOD(GetInvokeId)(BSTR* id) override {
    if (!implementation_ || !id) return E_FAIL;
    *id = korvel::com::NewBstr(implementation_->GetInvokeId());
    return S_OK;
  }
  STDMETHOD(DoAdjustment)(WORD a, WORD b, WORD c, WORD d, BSTR path, BSTR name) override {
    return implementation_ &&
                   implementation_->DoAdjustment(a, b, c, d, korvel::com::BstrText(path), korvel::com::BstrText(name))
               ? S_OK
               : E_FAIL;
  }

 private:
  HRESULT Do(bool (CDtmActiveXControlImpl::*operation)()) {
    return implementation_ && (implementation_->*operation)() ? S_OK : E_FAIL;
  }
  HRESULT Ask(bool (CDtmActiveXControlImpl::*query)(), VARIANT_BOOL* answer) {
    if (!implementation_ || !answer) return E_FAIL;
    *answer = (implementation_->*query)() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  CDtmActiveXControlImpl* implementation_ = nullptr;
};

// A test device DTM in the frame of a CFakeProject (its environment's container). The frame keeps the DTM
// and its container until the end of the test.
struct TestDevice {
  TestDevice() {
    EXPECT_EQ(dtm.CoCreateInstance(CLSID_TestDeviceDtm, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComPtr<IDtm> frameView;
    if (dtm) dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&frameView));
    VARIANT_BOOL accepted = VARIANT_FALSE;
    if (frameView) frameView->Environment(CComBSTR(std::u16string_view(u"device")), project.GetContainer(), &accepted);
  }
  void Answer(const std::u16string& word, LONG value) { fdt_test::SetAnswer(dtm, word, value); }
  void Text(const std::u16string& word, const std::u16string& text) { fdt_test::SetText(dtm, word, text); }
  std::vector<std::u16string> Log() { return fdt_test::LogLines(dtm); }
  void ClearLog() { fdt_test::ClearLog(dtm); }
  // The lines of the log that start with `prefix`.
  std::vector<std::u16string> LogOf(const std::u16string& prefix) {
    std::vector<std::u16string> lines;
    for (const std::u16string& line : Log()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  template <class I>
  CComPtr<I> As() {
    CComPtr<I> result;
    if (dtm) dtm->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result));
    return result;
  }

  fdt_test::CFakeProject project;
  CComPtr<IUnknown> dtm;
};

// A function-call document of the function `idAttribute` (the whole attribute, or nothing).
inline std::u16string FunctionCall(const std::u16string& idAttribute, bool withApplicationId = true) {
  return u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><FDTFunctionCall fdt:nodeId=\"1\" " + idAttribute +
         u" ops:operationPhase=\"engineering\">" +
         (withApplicationId ? u"<appId:ApplicationId applicationId=\"fdtConfiguration\"/>" : u"") +
         u"</FDTFunctionCall></FDT>";
}

}  // namespace framework_test
