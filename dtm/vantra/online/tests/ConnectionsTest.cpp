// Connecting and disconnecting parameters per invoke id, views and their priorities, and what each kind
// of view receives.
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"

using namespace online_fakes;
using namespace online_test;
using parameter_fixture::kModeIndex;
using parameter_fixture::kPlainBaseIndex;
using parameter_fixture::kVelocityIndex;

namespace {

using ConnectionTest = OnlineTest;

TEST_F(ConnectionTest, InvokeIdsShareOneParameterPerAddressAndCaseDoesNotMatter) {
  CConnectedParameter* first = Connect(u"5a1f-ab", kVelocityIndex);
  CConnectedParameter* same = Connect(u"5A1F-AB", kVelocityIndex);
  CConnectedParameter* second = Connect(u"other", kVelocityIndex);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, same);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetClientCount(), 2u);
  EXPECT_EQ(manager->GetConnectedParameterCount(), 1u);

  EXPECT_TRUE(manager->DisconnectEntry(u"5A1f-aB", first));
  EXPECT_EQ(manager->GetConnectedParameterCount(), 1u) << "the other invoke id still uses it";
  EXPECT_FALSE(manager->DisconnectEntry(u"5a1f-ab", first)) << "that client is gone";
  EXPECT_TRUE(manager->DisconnectEntry(u"other", first));
  EXPECT_EQ(manager->GetConnectedParameterCount(), 0u);
  EXPECT_FALSE(manager->DisconnectEntry(u"other", first)) << "a deleted parameter is recognised, not touched";
}

TEST_F(ConnectionTest, ConnectAnswersForAddressesTheCacheHoldsOnly) {
  struct Case {
    std::uint16_t index;
    std::uint8_t subIndex;
    bool connects;
  } cases[] = {{kVelocityIndex, 0, true}, {kVersionIndex, 4, true}, {kVelocityIndex, 1, false}, {0x7777, 0, false}};
  for (const Case& c : cases) {
    CConnectedParameter* parameter = nullptr;
    EXPECT_EQ(manager->ConnectEntry(u"id", c.index, c.subIndex, &parameter), c.connects) << c.index;
    EXPECT_EQ(parameter != nullptr, c.connects);
  }
  manager->SetParameterDictionary(nullptr);
  EXPECT_FALSE(manager->ConnectEntry(u"id", kModeIndex, 0, nullptr)) << "no cache";
}

TEST_F(ConnectionTest, NullModelPointerAddsTheClientAndAnswersFalse) {
  EXPECT_FALSE(manager->ConnectParameter(u"id", nullptr, kModeIndex, 0, nullptr));
  CConnectedParameter* parameter = manager->FindConnectedParameter(kModeIndex, 0);
  ASSERT_NE(parameter, nullptr);
  EXPECT_NE(parameter->FindClient(u"ID"), nullptr);

  IParameterModel* model = nullptr;
  EXPECT_TRUE(manager->ConnectParameter(u"second", nullptr, kModeIndex, 0, &model));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(parameter->GetClientCount(), 2u);
  EXPECT_TRUE(manager->DisconnectParameter(u"second", model));
  model->Release();
}

TEST_F(ConnectionTest, DisconnectAllKeepsParametersAnotherIdStillUses) {
  Connect(u"a", kVelocityIndex);
  Connect(u"a", kModeIndex);
  Connect(u"b", kModeIndex);
  Connect(u"a", kPlainBaseIndex);
  EXPECT_TRUE(manager->DisconnectAllParameters(u"A"));
  EXPECT_EQ(manager->GetConnectedParameterCount(), 1u);
  CConnectedParameter* kept = manager->FindConnectedParameter(kModeIndex, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->FindClient(u"a"), nullptr);
  EXPECT_NE(kept->FindClient(u"b"), nullptr);
}

TEST_F(ConnectionTest, SinkIsAskedToReleaseTheModelAndARefusalKeepsTheClient) {
  CComPtr<FakeDictionaryEvents> sink = FakeDictionaryEvents::Make();
  IParameterModel* model = nullptr;
  ASSERT_TRUE(manager->ConnectParameter(u"control", sink, kModeIndex, 0, &model));

  sink->result = E_FAIL;
  EXPECT_FALSE(manager->DisconnectParameter(u"control", model));
  EXPECT_EQ(sink->releases, 1);
  EXPECT_EQ(sink->lastModel, model);
  EXPECT_EQ(manager->GetConnectedParameterCount(), 1u) << "a sink that refuses keeps its client";

  sink->result = S_OK;
  EXPECT_TRUE(manager->DisconnectParameter(u"control", model));
  EXPECT_EQ(manager->GetConnectedParameterCount(), 0u);
  EXPECT_FALSE(manager->DisconnectParameter(u"control", model)) << "no parameter has this model any more";
  model->Release();
}

TEST_F(ConnectionTest, ViewsNeedAConnectedClientAndAreRegisteredOnce) {
  CConnectedParameter* parameter = Connect(u"control", kVelocityIndex);
  CComPtr<FakeParameterView> view = FakeParameterView::Make();

  EXPECT_FALSE(parameter->AddView(u"stranger", 0, view)) << "the invoke id never connected";
  EXPECT_FALSE(parameter->HasViews());

  EXPECT_TRUE(parameter->AddView(u"control", 4, view));
  EXPECT_TRUE(parameter->AddView(u"CONTROL", 2, view));
  EXPECT_EQ(parameter->GetMinimumPriority(), 2u) << "the second registration replaced the priority";
  EXPECT_EQ(manager->firstViews, 1);

  controller.Set(kVelocityIndex, 0, Le32(42));
  ASSERT_TRUE(parameter->Update(nullptr, 0));
  EXPECT_EQ(view->Count(), 1u) << "one call per change, whatever the registrations";

  CComPtr<FakeParameterView> unknown = FakeParameterView::Make();
  EXPECT_TRUE(parameter->RemoveView(u"control", unknown)) << "an unregistered view changes nothing";
  EXPECT_TRUE(parameter->HasViews());
  EXPECT_EQ(manager->lastViews, 0);
  EXPECT_TRUE(parameter->RemoveView(u"control", view));
  EXPECT_FALSE(parameter->HasViews());
  EXPECT_EQ(manager->lastViews, 1);
  EXPECT_FALSE(parameter->RemoveView(u"stranger", view));
}

TEST_F(ConnectionTest, ClientWithoutViewsMakesTheMinimumPriorityZero) {
  CConnectedParameter* parameter = Connect(u"watcher", kVelocityIndex);
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  EXPECT_EQ(parameter->GetMinimumPriority(), 0u);
  ASSERT_TRUE(parameter->AddView(u"watcher", 3, view));
  EXPECT_EQ(parameter->GetMinimumPriority(), 3u);
  Connect(u"viewless", kVelocityIndex);
  EXPECT_EQ(parameter->GetMinimumPriority(), 0u);
}

TEST_F(ConnectionTest, RawViewOfAWriteOnlyEntryReceivesZeroesNotTheValue) {
  CConnectedParameter* parameter = Connect(u"control", kCommandIndex);
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_TRUE(parameter->AddView(u"control", 0, view));
  const std::uint8_t command[2] = {0x34, 0x12};
  ASSERT_TRUE(parameter->WriteValue(command, 2, nullptr, 0));
  EXPECT_EQ(controller.Get(kCommandIndex, 0), std::vector<std::uint8_t>({0x34, 0x12}));
  ASSERT_EQ(view->Count(), 1u);
  EXPECT_EQ(view->Updates()[0].bytes, std::vector<std::uint8_t>({0, 0}));
}

TEST_F(ConnectionTest, EachViewKindReceivesTheValueInItsForm) {
  CConnectedParameter* parameter = Connect(u"inside", kVelocityIndex);
  RecordingCallback raw, text, unsignedView, signedView, doubleView, unknownKind;
  ASSERT_TRUE(parameter->AddInternalView(u"inside", 0, &raw, kViewRaw));
  ASSERT_TRUE(parameter->AddInternalView(u"inside", 0, &text, kViewText));
  ASSERT_TRUE(parameter->AddInternalView(u"inside", 0, &unsignedView, kViewUnsigned));
  ASSERT_TRUE(parameter->AddInternalView(u"inside", 0, &signedView, kViewSigned));
  ASSERT_TRUE(parameter->AddInternalView(u"inside", 0, &doubleView, kViewDouble));
  ASSERT_TRUE(parameter->AddInternalView(u"inside", 0, &unknownKind, 5));

  controller.Set(kVelocityIndex, 0, Le32(120));
  EXPECT_TRUE(parameter->Update(nullptr, 0)) << "the read succeeded even though one view failed";
  EXPECT_EQ(raw.raw, Le32(120));
  EXPECT_EQ(raw.unit, u"rpm");
  EXPECT_EQ(text.textValue, u"120");
  EXPECT_EQ(unsignedView.unsignedValue, 120u);
  EXPECT_EQ(signedView.signedValue, 120);
  EXPECT_DOUBLE_EQ(doubleView.doubleValue, 120.0);
  EXPECT_EQ(unknownKind.calls, 0);
  EXPECT_FALSE(parameter->NotifyViews()) << "a view of an unknown kind fails, after every other view was told";
  EXPECT_EQ(raw.calls, 2);

  ASSERT_TRUE(parameter->RemoveInternalView(u"inside", &unknownKind));
  EXPECT_TRUE(parameter->NotifyViews());
}

TEST_F(ConnectionTest, AViewIsToldOfTheUnitItsValueIsShownIn) {
  CConnectedParameter* parameter = Connect(u"control", kVelocityIndex);
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_TRUE(parameter->AddView(u"control", 0, view));
  controller.Set(parameter_fixture::kUnitModeIndex, 0, {1});
  controller.Set(kVelocityIndex, 0, Le32(240));
  ASSERT_TRUE(parameter->Update(nullptr, 0));
  ASSERT_EQ(view->Count(), 1u);
  const ViewUpdate update = view->Updates()[0];
  EXPECT_EQ(update.bytes, Le32(240));
  EXPECT_NEAR(update.multiplier, 1.0 / 60.0, 1e-12);
  EXPECT_EQ(update.offset, 0.0);
  EXPECT_EQ(update.unit, u"rps");
}

TEST_F(ConnectionTest, NewInvokeIdsAreGuidTextsWithTheThirdGroupInLowerCase) {
  const std::u16string id = CParameterConnectionManagerBase::NewInvokeId();
  ASSERT_EQ(id.size(), 36u);
  for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[i], u'-');
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char16_t c = id[i];
    if (i >= 14 && i < 18) {
      EXPECT_FALSE(c >= u'A' && c <= u'F') << "third group upper case";
    } else {
      EXPECT_FALSE(c >= u'a' && c <= u'f') << "lower case outside the third group";
    }
  }
  EXPECT_NE(id, CParameterConnectionManagerBase::NewInvokeId());
}

TEST_F(ConnectionTest, SupportAndAccessQueriesFollowTheCache) {
  struct Case {
    std::uint16_t index;
    std::uint8_t subIndex;
    bool supported, readable, writable;
  } cases[] = {{kVelocityIndex, 0, true, true, true},
               {kVersionIndex, 1, true, true, false},
               {kCommandIndex, 0, true, false, true},
               {0x7777, 0, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(manager->IsParameterSupported(c.index, c.subIndex), c.supported) << c.index;
    EXPECT_EQ(manager->IsParameterReadable(c.index, c.subIndex), c.readable) << c.index;
    EXPECT_EQ(manager->IsParameterWritable(c.index, c.subIndex), c.writable) << c.index;
  }
}

}  // namespace
