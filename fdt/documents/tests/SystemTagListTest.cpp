// The parent and child lists of a DTM and the channel references of a device.
#include <gtest/gtest.h>

#include "FdtTestSupport.h"
#include "fdt/documents/SystemTagList.h"

namespace {

using fdt_test::DataText;
using Tags = std::vector<CStdStr<WCHAR>>;

TEST(SystemTagLists, ParentList) {
  CDtmSystemTagList list;
  ASSERT_TRUE(ParseXmlFromText(DataText("parent_list.xml").c_str(), &list));
  ASSERT_NE(list.GetParentList(), nullptr);
  EXPECT_EQ(list.GetChildList(), nullptr);
  EXPECT_EQ(list.GetParentList()->GetNodeId(), u"parents");
  EXPECT_EQ(list.GetParentList()->GetPrimaryParentSystemTag(), u"parent-a");
  // A "DtmSystemTag" without "systemTag" gives an empty tag.
  EXPECT_EQ(list.GetParentList()->GetSystemTags(), (Tags{u"parent-a", u"", u"parent-b"}));
}

TEST(SystemTagLists, ChildListEmptiesTheCallersArray) {
  CDtmSystemTagList list;
  ASSERT_TRUE(ParseXmlFromText(DataText("child_list.xml").c_str(), &list));
  ASSERT_NE(list.GetChildList(), nullptr);
  EXPECT_EQ(list.GetChildList()->GetNodeId(), u"children");
  Tags tags = {u"held"};
  ASSERT_TRUE(list.GetChildList()->GetSystemTags(&tags));
  EXPECT_EQ(tags, (Tags{u"child-1", u"child-2"}));
  EXPECT_FALSE(list.GetChildList()->GetSystemTags(nullptr));

  // Without "DtmSystemTagList" the tags are empty and the cursor stays on "DtmChildList".
  auto parser = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(ParseXmlFromText(u"<FDT><DtmChildList fdt:nodeId=\"c\"><Other/></DtmChildList></FDT>", parser.get()));
  parser->GotoRootElement();
  ASSERT_TRUE(parser->GotoChild(u"DtmChildList"));
  const XML_PARSER::Node* at = parser->GetCurrentNode();
  CDtmChildList child;
  ASSERT_TRUE(child.ReadXml(parser.get()));
  EXPECT_EQ(parser->GetCurrentNode(), at);
  ASSERT_TRUE(child.GetSystemTags(&tags));
  EXPECT_TRUE(tags.empty());
  EXPECT_FALSE(child.ReadXml(nullptr));

  // A text that does not parse leaves the lists as they were.
  EXPECT_FALSE(ParseXmlFromText(u"<FDT><DtmChildList>", &list));
  ASSERT_TRUE(list.GetChildList()->GetSystemTags(&tags));
  EXPECT_EQ(tags.size(), 2u);
}

TEST(SystemTagLists, ChannelReferencesOfADevice) {
  auto parser = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(ParseXmlFromText(DataText("dtm_parameters.xml").c_str(), parser.get()));
  parser->GotoRootElement();
  ASSERT_TRUE(parser->GotoChild(u"DtmDevice"));
  const XML_PARSER::Node* device = parser->GetCurrentNode();
  CChannelReferences references;
  ASSERT_TRUE(references.ReadXml(parser.get()));
  EXPECT_EQ(parser->GetCurrentNode(), device);
  ASSERT_EQ(references.GetReferences().size(), 2u);
  EXPECT_EQ(references.GetReferences()[0]->GetNodeId(), u"r1");
  EXPECT_EQ(references.GetReferences()[0]->GetIdRef(), u"a6c1e2b0-0001-4d2e-9f00-000000000001/0");
  EXPECT_EQ(references.GetReferences()[1]->GetIdRef(), u"a6c1e2b0-0001-4d2e-9f00-000000000001/1");
  EXPECT_TRUE(references.GetNodeId().empty());
  // Reading again appends.
  ASSERT_TRUE(references.ReadXml(parser.get()));
  EXPECT_EQ(references.GetReferences().size(), 4u);
  references.DeleteAll();
  EXPECT_TRUE(references.GetReferences().empty());
  EXPECT_FALSE(references.ReadXml(nullptr));
}

}  // namespace
