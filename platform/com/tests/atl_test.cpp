// The object templates inside one module: construction and release hooks, objects created without a
// reference, the module lock count, and the module-state guard.
#include <gtest/gtest.h>

#include "platform/com/atl.h"
#include "platform/com/module_state.h"
#include "test_interfaces.h"

namespace {

class CHooked : public CComObjectRootEx<CComMultiThreadModel>, public ITestExtra {
 public:
  BEGIN_COM_MAP(CHooked)
  COM_INTERFACE_ENTRY(ITestExtra)
  END_COM_MAP()

  HRESULT FinalConstruct() {
    // A reference taken and given back while constructing must not destroy the object.
    GetUnknown()->AddRef();
    GetUnknown()->Release();
    return s_constructResult;
  }
  void FinalRelease() { ++s_finalReleases; }
  STDMETHOD(Ping)(LONG* answer) override {
    *answer = 1;
    return S_OK;
  }

  static inline HRESULT s_constructResult = S_OK;
  static inline int s_finalReleases = 0;
};

TEST(Templates, ConstructionAndReleaseHooks) {
  const LONG locks = korvel::com::g_moduleLockCount.load();
  CHooked::s_finalReleases = 0;
  CHooked::s_constructResult = S_OK;
  CComObject<CHooked>* object = nullptr;
  ASSERT_EQ(CComObject<CHooked>::CreateInstance(&object), S_OK);
  EXPECT_EQ(object->m_dwRef.load(), 0);  // created without a reference
  EXPECT_EQ(korvel::com::g_moduleLockCount.load(), locks + 1);
  EXPECT_EQ(object->AddRef(), 1u);
  EXPECT_EQ(CHooked::s_finalReleases, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(CHooked::s_finalReleases, 1);
  EXPECT_EQ(korvel::com::g_moduleLockCount.load(), locks);

  // A failing FinalConstruct is the creation's result; the object is gone and the module free.
  CHooked::s_constructResult = E_OUTOFMEMORY;
  EXPECT_EQ(CComObject<CHooked>::CreateInstance(&object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  ITestExtra* extra = nullptr;
  EXPECT_EQ(korvel::com::CComCreator<CComObject<CHooked>>::CreateInstance(nullptr, IID_ITestExtra,
                                                                          reinterpret_cast<void**>(&extra)),
            E_OUTOFMEMORY);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(korvel::com::g_moduleLockCount.load(), locks);
  CHooked::s_constructResult = S_OK;
}

// Every assignment form of the smart pointer keeps the count balanced (moving one into itself too).
TEST(Templates, SmartPointerAssignments) {
  CComObject<CHooked>* object = nullptr;
  ASSERT_EQ(CComObject<CHooked>::CreateInstance(&object), S_OK);
  CHooked::s_finalReleases = 0;
  {
    CComPtr<ITestExtra> first;
    first = static_cast<ITestExtra*>(object);
    EXPECT_EQ(object->m_dwRef.load(), 1);
    CComPtr<ITestExtra> second;
    second = first;
    EXPECT_EQ(object->m_dwRef.load(), 2);
    CComPtr<ITestExtra> third;
    third = std::move(second);
    EXPECT_EQ(second.p, nullptr);
    EXPECT_EQ(object->m_dwRef.load(), 2);
    CComPtr<ITestExtra>& alias = third;
    third = std::move(alias);
    EXPECT_EQ(third.p, static_cast<ITestExtra*>(object));
    first = nullptr;
    EXPECT_EQ(object->m_dwRef.load(), 1);
  }
  EXPECT_EQ(CHooked::s_finalReleases, 1);
}

TEST(Templates, ModuleStateGuardNests) {
  const HINSTANCE before = korvel::resources::CurrentModule();
  int first = 0, second = 0;
  {
    AFX_MANAGE_STATE(&first);
    EXPECT_EQ(korvel::resources::CurrentModule(), &first);
    {
      AFX_MANAGE_STATE(&second);
      EXPECT_EQ(korvel::resources::CurrentModule(), &second);
    }
    EXPECT_EQ(korvel::resources::CurrentModule(), &first);
  }
  EXPECT_EQ(korvel::resources::CurrentModule(), before);
}

}  // namespace
