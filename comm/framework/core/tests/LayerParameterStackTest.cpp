// Per-layer settings carried with a command.
#include <gtest/gtest.h>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"

namespace {

CLayerParameterSet Set(std::int32_t layer, const char16_t* name, DWORD value) {
  CLayerParameterSet set(layer);
  set.AddEntryWithValue(name, &value, sizeof value, 7);
  return set;
}

class LayerStack : public ::testing::Test {
 protected:
  void SetUp() override {
    stack.Push(Set(3, u"NodeId", 5));
    stack.Push(Set(2, u"Timeout", 100));
  }
  CLayerParameterStack stack;
};

TEST_F(LayerStack, PopLooksOnlyAtTheFront) {
  CLayerParameterSet out(0);
  EXPECT_FALSE(stack.PopLayerSet(&out, 2));
  EXPECT_EQ(stack.GetCount(), 2u);
  EXPECT_TRUE(stack.PopLayerSet(&out, 3));
  EXPECT_EQ(out.GetLayerCode(), 3);
  EXPECT_NE(out.FindEntry(u"NodeId"), nullptr);
  EXPECT_TRUE(stack.PopLayerSet(&out, 2));
  EXPECT_FALSE(stack.PopLayerSet(&out, 2));
}

TEST_F(LayerStack, Equality) {
  CLayerParameterStack copy(stack);
  EXPECT_TRUE(stack.Equals(copy));
  CLayerParameterStack swapped;
  swapped.Push(Set(2, u"Timeout", 100));
  swapped.Push(Set(3, u"NodeId", 5));
  EXPECT_FALSE(stack.Equals(swapped));
  CLayerParameterStack empty;
  EXPECT_TRUE(empty.Equals(stack));
  EXPECT_TRUE(stack.Equals(empty));
}

TEST_F(LayerStack, DataOfTheFirstSetOfALayer) {
  stack.Push(Set(3, u"NodeId", 9));
  DWORD value = 0;
  EXPECT_TRUE(stack.GetParameterData(3, u"NodeId", &value, sizeof value));
  EXPECT_EQ(value, 5u);
  WORD half = 0;
  EXPECT_FALSE(stack.GetParameterData(3, u"NodeId", &half, sizeof half));
  EXPECT_EQ(half, 0);
  EXPECT_FALSE(stack.GetParameterData(1, u"NodeId", &value, sizeof value));

  CCommandRoot command;
  EXPECT_TRUE(command.SetLayerParameterStack(stack));
  command.Reset();  // keeps the stack
  CErrorInfo error;
  EXPECT_TRUE(command.GetLayerParameterData(2, u"Timeout", &value, sizeof value, &error));
  EXPECT_EQ(value, 100u);
  EXPECT_FALSE(command.GetLayerParameterData(2, u"Missing", &value, sizeof value, &error));
  EXPECT_EQ(error.GetErrorCode(), korvel::comm::kErrorBadParameter);

  CCommandRoot copy;
  copy = command;
  EXPECT_TRUE(copy.GetLayerParameterStack()->Equals(stack));
}

TEST(LayerSet, AssignmentAndLayerCode) {
  CLayerParameterSet source = Set(4, u"A", 1);
  CLayerParameterSet entriesOnly(2);
  entriesOnly = source;
  EXPECT_EQ(entriesOnly.GetLayerCode(), 2);
  EXPECT_TRUE(entriesOnly.Equals(source));
  EXPECT_FALSE(entriesOnly.EqualsWithLayer(source));
  entriesOnly.AssignWithLayer(source);
  EXPECT_EQ(entriesOnly.GetLayerCode(), 4);
  EXPECT_TRUE(entriesOnly.EqualsWithLayer(source));
}

}  // namespace
