/*
 * Exercises the XML tree class by parsing literal texts, checking the nodes that result and
 * comparing written text character for character. Parsing fills a tree under a holder element
 * named ?root?, whose children are the top-level nodes, and collects warnings and errors in a
 * message list. Nodes are told apart by m_nKind (0 element, 1 text, 2 comment), and an element is
 * itself the container of its children. Writing starts from the root pointer, so its success
 * depends on where the last parse left that pointer.
 */
#include "common/XXMLFile.h"

#include <gtest/gtest.h>

namespace {

using W = CStdStr<WCHAR>;
using Part = CXXMLFile::CElementPart;
using Element = CXXMLFile::CElement;

// The index must be below the child count, because std::advance checks nothing; callers that want
// a later child assert the size first. The result has the base type, and casting it to Element is
// valid only for kind 0.
const Part* Child(const Element* element, std::size_t index) {
  auto it = element->begin();
  std::advance(it, index);
  return *it;
}

W Written(CXXMLFile& file) {
  W out;
  EXPECT_TRUE(file.Write(&out));
  return out;
}

TEST(XXMLFile, ReadsAndWritesBack) {
  CXXMLFile file;
  ASSERT_TRUE(file.Parse(u"<a b=\"1\"><c/>t</a>"));
  EXPECT_TRUE(file.GetMessages().empty());
  const Element* root = file.GetRoot();
  ASSERT_EQ(root->size(), 1u);
  const auto* a = static_cast<const Element*>(Child(root, 0));
  EXPECT_EQ(a->m_sText, u"a");
  EXPECT_EQ(a->m_Attributes.at(u"b"), u"1");
  ASSERT_EQ(a->size(), 2u);
  EXPECT_EQ(Child(a, 0)->m_nKind, 0);
  EXPECT_EQ(Child(a, 1)->m_nKind, 1);
  EXPECT_EQ(Child(a, 1)->m_sText, u"t");
  EXPECT_EQ(Child(a, 1)->m_pParent, a);
  EXPECT_EQ(Written(file), u"<a b=\"1\">\n <c/>\n t\n</a>");
}

TEST(XXMLFile, BuiltTreesAreWrittenIndented) {
  CXXMLFile file;
  Element* a = file.GetRoot()->AddChildElement();
  a->m_sText = u"a";
  a->SetAttribute(u"z", u"last");
  a->SetAttribute(u"x", u"1");
  auto* text = new CXXMLFile::CText;
  text->m_sText = u"hi";
  a->push_back(text);
  // Attributes come out ordered by name, not in the order they were set: z was set before x. A
  // lone text child stays on the line of its tags.
  EXPECT_EQ(Written(file), u"<a x=\"1\" z=\"last\">hi</a>");
  text->m_sText = u"a<b c";
  EXPECT_EQ(Written(file), u"<a x=\"1\" z=\"last\">a&lt;b&nbsp;c</a>");
  text->m_sText = u" \t\r\n ";  // white space alone is not written
  EXPECT_EQ(Written(file), u"<a x=\"1\" z=\"last\"></a>");

  CXXMLFile pair;
  Element* p = pair.GetRoot()->AddChildElement();
  p->m_sText = u"a";
  p->AddChildElement()->m_sText = u"b";
  // After a single child element the closing tag follows directly; with two or three children, as
  // below, it moves to a line of its own.
  EXPECT_EQ(Written(pair), u"<a>\n <b/></a>");
  p->AddChildElement()->m_sText = u"c";
  EXPECT_EQ(Written(pair), u"<a>\n <b/>\n <c/>\n</a>");
  auto* br = p->AddChildElement();
  br->m_sText = u"BR";
  EXPECT_EQ(Written(pair), u"<a>\n <b/>\n <c/>\n <BR>\n</a>");
  EXPECT_EQ(CXXMLFile::CText().m_nKind, 1);
}

TEST(XXMLFile, AttributeValuesReadBackAsWritten) {
  const W values[] = {u"plain", u"a\"b", u"C:\\dir\\", u"x\\\"y", u"<&>'", u"&amp; literal", u"tab\there", u""};
  CXXMLFile file;
  Element* element = file.GetRoot()->AddChildElement();
  element->m_sText = u"e";
  // Makes the names v0 to v7 from one character, so the table can grow to ten values before the
  // names stop ending in a digit.
  for (std::size_t i = 0; i < std::size(values); ++i) element->SetAttribute(W(u"v") + W(1, u'0' + i), values[i]);
  const W text = Written(file);
  CXXMLFile reader;
  ASSERT_TRUE(reader.Parse(text)) << std::string(text.begin(), text.end());
  const auto* read = static_cast<const Element*>(Child(reader.GetRoot(), 0));
  EXPECT_EQ(read->m_Attributes, element->m_Attributes);
  // Records of older writers escaped a quote with a backslash only.
  ASSERT_TRUE(reader.Parse(u"<e v=\"say \\\"hi\\\"\"/>"));
  EXPECT_EQ(static_cast<const Element*>(Child(reader.GetRoot(), 0))->m_Attributes.at(u"v"), u"say \"hi\"");
}

TEST(XXMLFile, LenientReading) {
  CXXMLFile file;
  ASSERT_TRUE(file.Parse(u""));
  EXPECT_TRUE(file.GetRoot()->empty());
  EXPECT_EQ(file.GetRoot()->m_sText, u"?root?");

  ASSERT_TRUE(file.Parse(u"<?xml version=\"1.0\"?><!--note--><a><b /><c/><br>x&lt;y&bogus;</a>\r\n"));
  ASSERT_EQ(file.GetMessages().size(), 1u);
  EXPECT_EQ(file.GetMessages()[0], u"Warning at line 1: There's some text before EOF, ignoring.");
  const Element* root = file.GetRoot();
  ASSERT_EQ(root->size(), 2u);
  EXPECT_EQ(Child(root, 0)->m_nKind, 2);
  const auto* a = static_cast<const Element*>(Child(root, 1));
  ASSERT_EQ(a->size(), 4u);
  // The known entity is decoded, while the unknown one stays as typed. Writing then escapes its
  // ampersand, which is why the next check expects more characters than were read.
  EXPECT_EQ(Child(a, 3)->m_sText, u"x<y&bogus;");
  EXPECT_EQ(Written(file), u"<!--note-->\n<a>\n <b/>\n <c/>\n <br>\n x&lt;y&amp;bogus;\n</a>");

  ASSERT_TRUE(file.Parse(u"<a>"));  // left open: the root pointer stays at a
  EXPECT_EQ(file.GetRoot()->m_sText, u"a");
  W out;
  // Write refuses a tree that Parse accepted, because the root pointer now stands at a. Success of
  // the parse alone does not mean the tree can be written.
  EXPECT_FALSE(file.Write(&out));
  EXPECT_EQ(file.GetMessages().back(), u"Error: tree root is not named ?root?");
  EXPECT_FALSE(file.Write(nullptr));
}

TEST(XXMLFile, ErrorsReportTheirLine) {
  struct Case {
    const char16_t* text;
    const char16_t* message;
  };
  const Case cases[] = {
      {u"<a>\n<", u"Error at line 2: Tag started buf EOF found."},
      {u"<a><!-- open", u"Error at line 1: Comment tag unclosed."},
      {u"<? pi", u"Error at line 1: Tag <? unclosed."},
      {u"<a></a", u"Error at line 1: Tag unclosed."},
      {u"<a>\n\n</b>", u"Error at line 3: Closing tag differs from open tag."},
      {u"<br></br>", u"Error at line 1: Closing tag differs from open tag."},
      {u"<a x=\"1", u"Error at line 1: Unspected EOF."},
      {u"<a x=1>", u"Error at line 1: Unspected value form."},
      {u"<a ", u"Error at line 1: Unspected EOF."},
      {u"<   ", u"Error at line 1: Unspected EOF."},
      {u"<abc", u"Error at line 1: Unspected EOF."},
      {u"</?root?></x>", u"Error at line 1: Closing tag when no tag???."},
      {u"</?root?><x/>", u"Error at line 1: Opening tag when no tag active."},
  };
  for (const Case& c : cases) {
    CXXMLFile file;
    // Only the first 20 characters go into the failure note, so a message added to the table must
    // be at least that long.
    EXPECT_FALSE(file.Parse(c.text)) << std::string(c.message, c.message + 20);
    ASSERT_FALSE(file.GetMessages().empty());
    EXPECT_EQ(file.GetMessages().back(), c.message);
  }
  CXXMLFile file;
  EXPECT_FALSE(file.Parse(u"<a><b>x</b></c>"));
  // What was read before the error stays, with the root pointer at the element current then.
  EXPECT_EQ(file.GetRoot()->m_sText, u"a");
  EXPECT_EQ(file.GetRoot()->size(), 1u);
}

TEST(XXMLFile, EveryTruncationFailsOrWarnsCleanly) {
  const W text = u"<!-- c --><?pi?><a x=\"1\" y=\"q\\\"\"><b/>t&amp;<c>\n</c></a>";
  for (std::size_t length = 0; length <= text.size(); ++length) {
    CXXMLFile file;
    file.Parse(text.Left(static_cast<int>(length)));
    W out;
    // Both results are ignored on purpose: some prefixes are accepted and others are not, and the
    // test only requires that reading and writing return.
    file.Write(&out);
  }
  CXXMLFile file;
  EXPECT_TRUE(file.Parse(u"</?root?>text"));
  EXPECT_NE(file.GetRoot(), nullptr);  // a fresh root after the old one was closed
  EXPECT_EQ(file.GetRoot()->m_sText, u"?root?");
}

// Journal texts come from other processes: a deeply nested one must read and be released without
// exhausting the thread's stack.
TEST(XXMLFile, DeeplyNestedTextIsReadAndReleased) {
  constexpr std::size_t kDepth = 300000;
  W text;
  // Only opening tags are added. Elements left open are accepted at the end of the text, so the
  // parse succeeds with a tree 300000 levels deep.
  for (std::size_t i = 0; i < kDepth; ++i) text += u"<a>";
  {
    CXXMLFile file;
    EXPECT_TRUE(file.Parse(text));
    EXPECT_TRUE(file.Parse(u"<b/>"));  // the nested tree is deleted here
    EXPECT_EQ(Written(file), u"<b/>");
  }
  CXXMLFile file;
  // This tree is left to the destructor, whereas the one above was released by a second Parse, so
  // both ways of deleting meet the full depth.
  EXPECT_TRUE(file.Parse(text));
}

}  // namespace
