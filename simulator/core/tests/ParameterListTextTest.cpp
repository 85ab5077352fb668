// The store's view of the simulation file's text: the parameter elements found past everything a
// document may hold, values set with every other byte kept, and texts that are no document refused.
#include <gtest/gtest.h>

#include <string>

#include "simulator/core/ParameterListText.h"

namespace korvel::simulator {
namespace {

std::string Document(const std::string& parameters, const std::string& head = "") {
  return head + "<ProfileContainer><Profile><ProfileBody><ApplicationProcess><parameterList>" + parameters +
         "</parameterList></ApplicationProcess></ProfileBody></Profile></ProfileContainer>";
}

TEST(ParameterListText, FindsTheParametersPastCommentsInstructionsAndDeclarations) {
  const std::string text = Document(
      "<!-- <parameter> in a comment --><?pi <parameter>?>"
      "<parameter a='>' b=\"'\"><index>1</index><![CDATA[<parameter></parameter>]]></parameter>"
      "<other><parameter/></other><parameter><index>2</index></parameter >",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE x [ <!ENTITY e \"]>\"> ]>\n");
  CParameterListText list;
  ASSERT_TRUE(list.Parse(text));
  EXPECT_EQ(list.ParameterCount(), 2u);
  EXPECT_EQ(list.Result(), text);
}

TEST(ParameterListText, TextsThatAreNoDocumentOrHaveNoParameterListAreRefused) {
  const std::string refused[] = {
      "",
      Document("<parameter><index>1</index>"),              // an element left open
      Document("<parameter><index>1</parameter></index>"),  // crossed
      Document("<parameter><!-- open </parameter>"),        // a comment that does not end
      Document("<parameter><?pi </parameter>"),
      Document("<parameter a=\"1></parameter>"),  // an attribute value that does not end
      Document("<parameter a></parameter>"),
      Document("<parameter><![CDATA[ </parameter>"),
      Document("<parameter><></parameter>"),
      "<ProfileContainer><Profile><ProfileBody><ApplicationProcess/></ProfileBody></Profile></ProfileContainer>",
  };
  for (const std::string& text : refused) {
    CParameterListText list;
    EXPECT_FALSE(list.Parse(text)) << text;
  }
}

TEST(ParameterListText, AValueReplacesItsElementOrFollowsTheDefaultOnALineOfItsOwn) {
  const std::string text = Document(
      "\r\n\t<parameter>\r\n\t\t<index>1</index>\r\n\t\t<defaultValue>0</defaultValue><!-- kept -->\r\n\t</parameter>"
      "\n  <parameter><index>2</index> <actualValue encoding=\"base64\" x=\"1\">AAE=</actualValue></parameter>"
      "\n  <parameter><index>3</index><actualValue/></parameter>"
      "\n  <parameter>\n    <index>4</index>\n  </parameter>");
  CParameterListText list;
  ASSERT_TRUE(list.Parse(text));
  ASSERT_EQ(list.ParameterCount(), 4u);
  EXPECT_TRUE(list.SetActualValue(0, "a<b&c>", false));
  EXPECT_TRUE(list.SetActualValue(1, "7", false));
  EXPECT_TRUE(list.SetActualValue(2, "AAE=", true));
  EXPECT_TRUE(list.SetActualValue(3, "9", false));
  EXPECT_FALSE(list.SetActualValue(3, "9", false));  // once only
  EXPECT_FALSE(list.SetActualValue(4, "9", false));
  EXPECT_EQ(list.Result(),
            Document("\r\n\t<parameter>\r\n\t\t<index>1</index>\r\n\t\t<defaultValue>0</defaultValue>\r\n\t\t"
                     "<actualValue>a&lt;b&amp;c&gt;</actualValue><!-- kept -->\r\n\t</parameter>"
                     "\n  <parameter><index>2</index> <actualValue>7</actualValue></parameter>"
                     "\n  <parameter><index>3</index><actualValue encoding=\"base64\">AAE=</actualValue></parameter>"
                     "\n  <parameter>\n    <index>4</index>\n    <actualValue>9</actualValue>\n  </parameter>"));
}

}  // namespace
}  // namespace korvel::simulator
