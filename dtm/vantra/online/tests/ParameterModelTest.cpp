// The parameter model as the controls reach it: through its COM interfaces only.
#include <gtest/gtest.h>

#include <functional>

#include "OnlineTestSupport.h"

using namespace online_fakes;
using namespace online_test;
using parameter_fixture::kModeIndex;
using parameter_fixture::kMotorIndex;
using parameter_fixture::kOptionIndex;
using parameter_fixture::kPlainBaseIndex;
using parameter_fixture::kVelocityIndex;

namespace {

// Gives each test models connected under the client id "control" and takes them back afterwards.
// The vector keeps the first-interface pointer of each connection with its reference, while tests
// work mainly through the second interface.
class ParameterModelTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    // Spells the same id that Model2 connects under, since a view is accepted only for an id that
    // has connected.
    id = SysAllocString(u"control");
  }
  void TearDown() override {
    for (IParameterModel* model : models) {
      // Disconnecting comes first, while the reference held here still keeps the model alive for
      // the call; releasing it follows. Both need the manager, so the base teardown runs last.
      manager->DisconnectParameter(u"control", model);
      model->Release();
    }
    SysFreeString(id);
    OnlineTest::TearDown();
  }
  // The control's form of the model for an address.
  CComPtr<IParameterModel2> Model2(std::uint16_t index, std::uint8_t subIndex = 0) {
    IParameterModel* model = nullptr;
    EXPECT_TRUE(manager->ConnectParameter(u"control", nullptr, index, subIndex, &model));
    models.push_back(model);
    CComPtr<IParameterModel2> model2;
    EXPECT_EQ(model->QueryInterface(&model2), S_OK);
    return model2;
  }

  BSTR id = nullptr;
  std::vector<IParameterModel*> models;
};

TEST_F(ParameterModelTest, InterfacesAnswerInMapOrder) {
  CComPtr<IParameterModel2> model2 = Model2(kModeIndex);
  IParameterModel* model = models.back();
  CComPtr<IUnknown> unknown;
  ASSERT_EQ(model2->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // COM identity: asking for IUnknown through either interface must give one and the same pointer,
  // here that of the first interface. The second interface sits at another address in the object,
  // as the next check shows.
  EXPECT_EQ(static_cast<void*>(unknown.p), static_cast<void*>(model)) << "IUnknown is the first interface";
  EXPECT_NE(static_cast<void*>(model2.p), static_cast<void*>(model));
  CComPtr<IParameterView> view;
  EXPECT_EQ(model->QueryInterface(&view), E_NOINTERFACE);
}

TEST_F(ParameterModelTest, NullOutPointersFailWithoutTouchingTheController) {
  CComPtr<IParameterModel2> model = Model2(kVelocityIndex);
  // Connecting may have caused traffic, so counting starts afresh and covers the calls below
  // alone.
  controller.ResetCounts();
  BYTE buffer[4] = {};
  double m = 0, o = 0;
  BSTR unit = nullptr;
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  // Each call lacks at least one out-pointer or buffer it needs. Not every null is refused:
  // ReadUnit succeeds elsewhere without an offset or error code, so its multiplier is what is
  // missing here.
  const std::function<HRESULT()> calls[] = {
      [&] { return model->ReadValue(4, buffer, nullptr, nullptr, &o, &unit, nullptr, 0); },
      [&] { return model->ReadValue(4, nullptr, nullptr, &m, &o, &unit, nullptr, 0); },
      [&] { return models.back()->ReadValue(4, buffer, nullptr, nullptr, nullptr, nullptr, nullptr); },
      [&] { return model->ReadUnit(nullptr, &o, &unit, nullptr, 0); },
      [&] { return model->WriteValue(4, nullptr, nullptr, 0); },
      [&] { return model->GetRange(nullptr, VT_R8, nullptr, &b, nullptr); },
      [&] { return model->GetRange(nullptr, VT_R8, &a, nullptr, nullptr); },
      [&] { return model->GetEnumRangeString(nullptr, 1, nullptr, nullptr); },
      [&] { return model->GetEnumRangeValue(nullptr, VT_I8, nullptr, nullptr); },
      [&] { return model->GetErrorInfo(kInjectedFailure, nullptr); },
  };
  int n = 0;
  for (const auto& call : calls) EXPECT_EQ(call(), E_FAIL) << "call " << n++;
  // The pointers are checked before any transfer, so a badly formed call costs no read or write.
  // No unit text was allocated either, which leaves nothing to free.
  EXPECT_EQ(controller.ReadCount(kVelocityIndex, 0), 0);
  EXPECT_EQ(controller.WriteCount(), 0);
  EXPECT_EQ(unit, nullptr);
}

TEST_F(ParameterModelTest, ReadValueModesReadTheControllerOrAnswerFromTheCache) {
  CComPtr<IParameterModel2> model = Model2(kVelocityIndex);
  // The rows build on each other: the first two reads bring 1500 into the cache, and the third
  // gets it from there with the controller unreachable. Mode 3 is refused without a read even
  // though the controller answers.
  controller.Set(kVelocityIndex, 0, Le32(1500));
  struct Case {
    ULONG mode;
    bool reachable;
    HRESULT result;
    int reads;
    std::int32_t value;
  } cases[] = {{0, true, S_OK, 1, 1500},
               {1, true, S_OK, 1, 1500},
               {2, false, S_OK, 0, 1500},
               {0, false, E_FAIL, 0, 0},
               {3, true, E_FAIL, 0, 0}};  // unreachable: the unit's read fails first
  for (const Case& c : cases) {
    controller.ResetCounts();
    controller.SetReachable(c.reachable);
    BYTE buffer[4] = {};
    ULONG sizeRead = 0, code = 0;
    // Neither scaling value can be -1 on success, so an unchanged -1 shows that a failed call
    // wrote nothing.
    double m = -1, o = -1;
    BSTR unit = nullptr;
    EXPECT_EQ(model->ReadValue(4, buffer, &sizeRead, &m, &o, &unit, &code, c.mode), c.result) << c.mode;
    EXPECT_EQ(controller.ReadCount(kVelocityIndex, 0), c.reads) << c.mode;
    if (c.result == S_OK) {
      EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4), Le32(c.value));
      EXPECT_EQ(sizeRead, 4u);
      EXPECT_EQ(m, 1.0);
      EXPECT_EQ(o, 0.0);
      ASSERT_NE(unit, nullptr);
      EXPECT_EQ(std::u16string(unit), u"rpm");
    } else {
      EXPECT_EQ(m, -1) << "out-values untouched on failure";
      EXPECT_EQ(unit, nullptr);
    }
    if (c.mode == 0 && !c.reachable) {
      EXPECT_EQ(code, kUnreachable);
    }
    // The text belongs to the caller. After a failed call it is null, which SysFreeString accepts.
    SysFreeString(unit);
  }
}

TEST_F(ParameterModelTest, WriteValueWritesOnlyInModeZeroAndTellsTheWritersOwnView) {
  CComPtr<IParameterModel2> model = Model2(kPlainBaseIndex);
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_EQ(model->AddView(id, 0, view), S_OK);
  BYTE bytes[2] = {0x10, 0x00};
  // A refused mode neither writes nor tells the view; the count of exactly one further down covers
  // these three calls as well.
  for (ULONG mode : {1u, 2u, 7u}) EXPECT_EQ(model->WriteValue(2, bytes, nullptr, mode), E_FAIL) << mode;
  EXPECT_EQ(controller.WriteCount(), 0);
  EXPECT_EQ(model->WriteValue(2, bytes, nullptr, 0), S_OK);
  EXPECT_EQ(controller.Get(kPlainBaseIndex, 0), std::vector<std::uint8_t>({0x10, 0x00}));
  ASSERT_EQ(view->Count(), 1u);
  EXPECT_EQ(view->Updates()[0].bytes, std::vector<std::uint8_t>({0x10, 0x00}));
  EXPECT_EQ(view->Updates()[0].thread, std::this_thread::get_id()) << "after a write, on the writer's thread";

  // Makes the next controller call fail, so the write reports the injected code, which
  // GetErrorInfo then turns into text. The older WriteValue used here takes no mode.
  controller.FailCall(1);
  ULONG code = 0;
  EXPECT_EQ(models.back()->WriteValue(2, bytes, &code), E_FAIL);
  EXPECT_EQ(code, kInjectedFailure);
  BSTR text = nullptr;
  ASSERT_EQ(model->GetErrorInfo(code, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Injected failure");
  SysFreeString(text);
  EXPECT_EQ(model->GetErrorInfo(0x1234, &text), E_FAIL) << "no text for this code";
}

TEST_F(ParameterModelTest, ReadUnitFollowsTheUnitSelection) {
  CComPtr<IParameterModel2> model = Model2(kVelocityIndex);
  // Selects the second unit. One rps is 60 rpm, so the multiplier becomes 1/60 and a raw 1500,
  // shown as 1500 rpm before, would read as 25 rps.
  controller.Set(parameter_fixture::kUnitModeIndex, 0, {1});
  double m = 0;
  BSTR unit = nullptr;
  ASSERT_EQ(model->ReadUnit(&m, nullptr, &unit, nullptr, 0), S_OK);
  EXPECT_NEAR(m, 1.0 / 60.0, 1e-12);
  EXPECT_EQ(std::u16string(unit), u"rps");
  SysFreeString(unit);
  EXPECT_EQ(model->ReadUnit(&m, nullptr, nullptr, nullptr, 3), E_FAIL);
}

TEST_F(ParameterModelTest, GetRangeSetsTheKindFirstAndAnswersThreeKinds) {
  CComPtr<IParameterModel2> model = Model2(kPlainBaseIndex);  // UINT, 0 .. 1000
  VARIANT minimum, maximum;
  VariantInit(&minimum);
  VariantInit(&maximum);
  // The kind is stored before it is checked, so after this failure both variants are marked VT_I4
  // although no limit was delivered. The result, not vt, tells whether there is a value.
  EXPECT_EQ(model->GetRange(nullptr, VT_I4, &minimum, &maximum, nullptr), E_FAIL);
  EXPECT_EQ(minimum.vt, VT_I4);
  EXPECT_EQ(maximum.vt, VT_I4);

  ASSERT_EQ(model->GetRange(nullptr, VT_R8, &minimum, &maximum, nullptr), S_OK);
  EXPECT_EQ(minimum.vt, VT_R8);
  EXPECT_EQ(minimum.dblVal, 0.0);
  EXPECT_EQ(maximum.dblVal, 1000.0);
  ASSERT_EQ(model->GetRange(nullptr, VT_I8, &minimum, &maximum, nullptr), S_OK);
  EXPECT_EQ(maximum.vt, VT_I8);
  EXPECT_EQ(maximum.llVal, 1000);
  ASSERT_EQ(model->GetRange(nullptr, VT_UI8, &minimum, &maximum, nullptr), S_OK);
  EXPECT_EQ(maximum.vt, VT_UI8);
  EXPECT_EQ(maximum.ullVal, 1000u);

  CComPtr<IParameterModel2> motor = Model2(kMotorIndex);
  // A member name picks one part of a structured parameter, with its own limits of 1 and 64; null,
  // as above, means the parameter itself.
  BSTR member = SysAllocString(u"polePairs");
  ASSERT_EQ(motor->GetRange(member, VT_I8, &minimum, &maximum, nullptr), S_OK);
  EXPECT_EQ(minimum.llVal, 1);
  EXPECT_EQ(maximum.llVal, 64);
  SysFreeString(member);
}

TEST_F(ParameterModelTest, AllowedValuesComeAsZeroBasedArraysOfTheAskedKind) {
  CComPtr<IParameterModel2> model = Model2(kOptionIndex);
  // Set after connecting and not read by the test, so the list can be right only if the call
  // itself gets the mode from the controller.
  controller.Set(kModeIndex, 0, {3});  // mode 3 allows opt4 and opt8
  VARIANT list;
  VariantInit(&list);
  ASSERT_EQ(model->GetEnumRangeString(nullptr, 6, &list, nullptr), S_OK);
  EXPECT_EQ(list.vt, VT_ARRAY | VT_BSTR);
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(list.parray, 1, &lower);
  SafeArrayGetUBound(list.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 1);
  std::vector<std::u16string> texts;
  // The upper bound is inclusive: 0 and 1 mean two elements.
  for (LONG i = lower; i <= upper; ++i) {
    BSTR text = nullptr;
    // SafeArrayGetElement hands out a copy of the string, which must be freed here; the array's
    // own strings go with VariantClear.
    SafeArrayGetElement(list.parray, &i, &text);
    texts.emplace_back(text);
    SysFreeString(text);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"opt4", u"opt8"}));
  VariantClear(&list);

  const VARTYPE kinds[] = {VT_R8, VT_I8, VT_UI8};
  for (VARTYPE vt : kinds) {
    ASSERT_EQ(model->GetEnumRangeValue(nullptr, vt, &list, nullptr), S_OK) << vt;
    EXPECT_EQ(list.vt, vt | VT_ARRAY);
    // The array records its element type apart from the variant's vt, and the two must agree for a
    // reader to interpret the elements correctly.
    VARTYPE element = 0;
    SafeArrayGetVartype(list.parray, &element);
    EXPECT_EQ(element, vt);
    SafeArrayGetLBound(list.parray, 1, &lower);
    SafeArrayGetUBound(list.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 1);
    std::int64_t second = 0;
    LONG one = 1;
    // An R8 element is copied out as a double; copied straight into the integer it would leave the
    // bit pattern of 8.0 and not 8. Both 64-bit integer kinds can share the other branch, as 8
    // looks the same signed and unsigned.
    if (vt == VT_R8) {
      double x = 0;
      SafeArrayGetElement(list.parray, &one, &x);
      second = static_cast<std::int64_t>(x);
    } else {
      SafeArrayGetElement(list.parray, &one, &second);
    }
    EXPECT_EQ(second, 8) << vt;
    // Frees this round's array before the next call puts a new one into the same variant.
    VariantClear(&list);
  }
  EXPECT_EQ(model->GetEnumRangeValue(nullptr, VT_I4, &list, nullptr), E_FAIL);
}

TEST_F(ParameterModelTest, EveryMethodFailsOnceItsParameterIsGone) {
  CComPtr<IParameterModel2> model = Model2(kVelocityIndex);
  IParameterModel* first = models.back();
  // Taken out of the vector so that the teardown does not disconnect and release it a second time;
  // its reference now belongs to the test and is given back at the end.
  models.pop_back();
  ASSERT_TRUE(manager->DisconnectParameter(u"control", first));
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  BYTE buffer[4] = {};
  double m = 0;
  BSTR text = nullptr;
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  // The model object outlives its parameter because references are still held, so both interfaces
  // can be called and must fail cleanly. Even the read in mode 2, which otherwise needs no
  // controller, has no cached value to give any more.
  const std::function<HRESULT()> calls[] = {
      [&] { return model->AddView(id, 0, view); },
      [&] { return model->RemoveView(id, view); },
      [&] { return model->ReadValue(4, buffer, nullptr, &m, nullptr, nullptr, nullptr, 2); },
      [&] { return first->ReadValue(4, buffer, nullptr, &m, nullptr, nullptr, nullptr); },
      [&] { return model->WriteValue(4, buffer, nullptr, 0); },
      [&] { return first->WriteValue(4, buffer, nullptr); },
      [&] { return model->ReadUnit(&m, nullptr, nullptr, nullptr, 0); },
      [&] { return first->ReadUnit(&m, nullptr, nullptr, nullptr); },
      [&] { return model->GetRange(nullptr, VT_R8, &a, &b, nullptr); },
      [&] { return model->GetEnumRangeString(nullptr, 1, &a, nullptr); },
      [&] { return model->GetEnumRangeValue(nullptr, VT_R8, &a, nullptr); },
      [&] { return model->GetErrorInfo(kInjectedFailure, &text); },
  };
  int n = 0;
  for (const auto& call : calls) EXPECT_EQ(call(), E_FAIL) << "call " << n++;
  first->Release();
}

}  // namespace
