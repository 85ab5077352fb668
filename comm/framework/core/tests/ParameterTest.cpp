// Typed parameters: values, their text forms, their XML elements and the "ParameterInfo" element.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"
#include "platform/archive/archive.h"

namespace {

using namespace korvel::comm;

TEST(Parameter, ValueSizesAndText) {
  CParameter words;
  words.Init(1, u"P", kTypeUInt16, 3, true, true);
  EXPECT_EQ(words.GetValueLength(), 6u);
  EXPECT_EQ(words.GetValueAsText(), u"0x0000 0x0000 0x0000");
  EXPECT_EQ(words.GetTypeText(), u"UInt16[3]");

  CParameter flag;
  flag.Init(1, u"B", kTypeBool, 1, true, true);
  EXPECT_EQ(flag.GetValueLength(), 4u);  // a boolean is 32 bits
  EXPECT_TRUE(flag.SetValueFromText(u"TRUE", false));
  EXPECT_EQ(flag.GetValue()[0], 1);
  EXPECT_EQ(flag.GetValueAsText(), u"True");

  CParameter text;
  text.Init(1, u"T", kTypeText, 1, true, true);
  EXPECT_EQ(text.GetValueLength(), 0u);
  // The length counts bytes, two a character: what the source holds is copied and no more.
  const char16_t chars[] = u"abcdefgh";
  EXPECT_TRUE(text.SetData(8, chars));
  EXPECT_EQ(text.GetValueLength(), 8u);
  EXPECT_EQ(std::memcmp(text.GetValue(), chars, 8), 0);
  const BYTE counter[4] = {3, 0, 0, 0};
  EXPECT_TRUE(text.SetData(4, counter));
  EXPECT_EQ(text.GetValueLength(), 4u);
  EXPECT_EQ(text.GetTypeText(), u"");
  EXPECT_EQ(text.GetValueAsText(), u"");
}

TEST(Parameter, SetDataOnFixedSizes) {
  CParameter value;
  value.Init(1, u"P", kTypeUInt32, 1, true, true);
  const BYTE bytes[5] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(value.SetData(3, bytes));
  EXPECT_EQ(value.GetValueAsText(), u"0x00030201");
  EXPECT_FALSE(value.SetData(5, bytes));
  EXPECT_EQ(value.GetValueAsText(), u"0x04030201");
  EXPECT_TRUE(value.SetData(4, bytes));
  EXPECT_FALSE(value.SetData(0, bytes));
}

// A variable value set again and again, longer, shorter, empty: each time it holds exactly the new
// bytes, and a copy or a mask covers exactly those.
TEST(Parameter, VariableValueSetAgainHoldsExactlyTheNewBytes) {
  CParameter value;
  value.Init(1, u"T", kTypeText, 1, true, true);
  for (const std::uint32_t length : {8u, 3u, 3u, 12u, 0u, 5u}) {
    SCOPED_TRACE(length);
    BYTE bytes[12];
    for (std::uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(length * 16 + i);
    EXPECT_TRUE(value.SetData(length, bytes));
    ASSERT_EQ(value.GetValueLength(), length);
    if (length == 0) {
      EXPECT_EQ(value.GetValue(), nullptr);
      continue;
    }
    EXPECT_EQ(std::memcmp(value.GetValue(), bytes, length), 0);
    CParameter copy;
    copy = value;
    ASSERT_EQ(copy.GetValueLength(), length);
    EXPECT_EQ(std::memcmp(copy.GetValue(), bytes, length), 0);
  }
  value.MaskValue();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.GetValue()), value.GetValueLength()), "*****");
}

TEST(Parameter, TypeFromText) {
  struct Case {
    const char16_t* text;
    bool accepted;
    std::uint32_t type;
    std::uint32_t length;
  };
  const Case cases[] = {
      {u"uint8", true, kTypeUInt8, 1},     {u"Byte", false, kTypeNone, 0},  {u"UInt8[x]", false, kTypeInt32, 0},
      {u"Int32[4]", true, kTypeInt32, 16}, {u"VOID", true, kTypeOctets, 0}, {u"Int64", true, kTypeInt64, 8},
      {u"", false, kTypeNone, 0},
  };
  for (const Case& c : cases) {
    CParameter parameter;
    parameter.Init(1, u"P", kTypeInt32, 1, true, true);
    EXPECT_EQ(parameter.SetTypeFromText(c.text), c.accepted) << std::u16string(c.text).size();
    EXPECT_EQ(parameter.GetType(), c.type);
    EXPECT_EQ(parameter.GetValueLength(), c.length);
  }
}

TEST(Parameter, ValueFromAndToText) {
  struct Case {
    std::uint32_t type;
    std::uint32_t count;
    const char16_t* input;
    const char16_t* shown;
  };
  const Case cases[] = {
      {kTypeUInt8, 2, u"0x10 20", u"0x10 0x14"},
      {kTypeInt16, 1, u"-2", u"0xFFFE"},
      {kTypeFloat, 1, u"1.0", u"0x3F800000"},
      {kTypeInt32, 1, u"0x7FFFFFFF", u"0x7FFFFFFF"},
      {kTypeInt64, 1, u"-1", u"0xFFFFFFFFFFFFFFFF"},
      {kTypeUInt64, 1, u"0x0123456789ABCDEF", u"0x0123456789ABCDEF"},
      {kTypeBool, 2, u"TRUE no", u"True False"},
      {kTypeOctets, 1, u"  0x01 zz 0xFF ", u"0x01 0xFF"},  // tokens that do not parse are skipped
  };
  for (const Case& c : cases) {
    CParameter parameter;
    parameter.Init(1, u"P", c.type, c.count, true, true);
    EXPECT_TRUE(parameter.SetValueFromText(c.input, false)) << c.type;
    EXPECT_EQ(parameter.GetValueAsText(), c.shown) << c.type;
  }

  // The result is that of the last element; a failed element keeps its bytes.
  CParameter pair;
  pair.Init(1, u"P", kTypeUInt8, 2, true, true);
  EXPECT_TRUE(pair.SetValueFromText(u"zz 7", false));
  EXPECT_EQ(pair.GetValueAsText(), u"0x00 0x07");
  EXPECT_FALSE(pair.SetValueFromText(u"9", false));
  EXPECT_EQ(pair.GetValueAsText(), u"0x09 0x07");
}

// Element counts come from archives and journal texts of other processes: they must not make the text
// forms loop over, or allocate for, elements that the value does not hold.
TEST(Parameter, HostileElementCountsStayBounded) {
  std::vector<BYTE> bytes = {0x00};  // empty narrow name
  for (const std::uint32_t item : {0u, 1u, 1u, std::uint32_t{kTypeUInt8}, 0xFFFFFFFFu, 1u}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(item >> (8 * i)));
  }
  bytes.push_back(0x05);
  CParameter parameter;
  ASSERT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { parameter.Serialize(ar); }));
  ASSERT_EQ(parameter.GetElementCount(), 0xFFFFFFFFu);
  EXPECT_EQ(parameter.GetValueAsText(), u"0x05");
  // The elements after the last token fail, so the result is false; the first element is stored.
  EXPECT_FALSE(parameter.SetValueFromText(u"7", false));
  EXPECT_EQ(parameter.GetValueAsText(), u"0x07");

  // A value larger than a 32-bit length can hold is refused, not thrown.
  CParameter huge;
  huge.Init(1, u"P", kTypeUInt8, 1, true, true);
  EXPECT_FALSE(huge.SetTypeFromText(u"UInt64[1000000000]"));
  EXPECT_EQ(huge.GetValueLength(), 0u);
  // So is one beyond the largest value, before anything is allocated; the largest itself is accepted.
  const struct {
    const char16_t* type;
    bool accepted;
    std::uint32_t length;
  } sizes[] = {
      {u"UInt64[536870911]", false, 0},
      {u"Int32[262145]", false, 0},
      {u"Void[4294967295]", true, 0},
      {u"UInt8[1048576]", true, kMaxValueLength},
      {u"UInt64[131072]", true, kMaxValueLength},
  };
  for (const auto& size : sizes) {
    EXPECT_EQ(huge.SetTypeFromText(size.type), size.accepted) << std::u16string(size.type).size();
    EXPECT_EQ(huge.GetValueLength(), size.length);
  }
  EXPECT_THROW(huge.Init(1, u"P", kTypeUInt16, kMaxValueLength / 2 + 1, true, true), std::bad_alloc);
  EXPECT_EQ(huge.GetValueLength(), 0u);

  CCommandRoot command;
  EXPECT_FALSE(command.ReadJournalXmlFromDocument(
      u"<Command Name=\"C\" Layer=\"Interface Layer\" CommandId=\"1\"><ParameterInfo>"
      u"<Parameter Id=\"0\" Name=\"P\" Type=\"UInt64[1000000000]\" Value=\"\"/></ParameterInfo></Command>"));
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty());
  EXPECT_FALSE(command.ReadJournalXmlFromDocument(
      u"<Command Name=\"C\" Layer=\"Interface Layer\" CommandId=\"1\"><ParameterInfo>"
      u"<Parameter Id=\"0\" Name=\"P\" Type=\"UInt64[536870911]\" Value=\"1\"/></ParameterInfo></Command>"));
  EXPECT_TRUE(command.GetParameterInfo()->GetParameters().empty());
}

TEST(ParameterInfo, GetDataCopiesThePrefix) {
  CParameterInfo info;
  CParameter* parameter = info.FindOrAppendParameter(5);
  parameter->Init(5, u"P", kTypeUInt32, 1, true, true);
  const BYTE bytes[4] = {1, 2, 3, 4};
  parameter->SetData(4, bytes);
  BYTE out[8] = {};
  EXPECT_TRUE(info.GetParameterData(5, out, 2));
  EXPECT_EQ(out[1], 2);
  std::memset(out, 0, sizeof out);
  EXPECT_FALSE(info.GetParameterData(5, out, 8));
  EXPECT_EQ(out[3], 4);
  EXPECT_FALSE(info.GetParameterData(6, out, 4));
  EXPECT_FALSE(info.GetParameterData(5, nullptr, 4));
}

// XML round trips through the "ParameterInfo" element.
class ParameterXml : public ::testing::Test {
 protected:
  CStdStr<WCHAR> Write(const CParameterInfo& info, bool visibleOnly) {
    CXXMLFile document;
    EXPECT_TRUE(info.WriteXml(document.GetRoot(), &document, visibleOnly));
    CStdStr<WCHAR> text;
    document.Write(&text);
    return text;
  }
  bool Read(const CStdStr<WCHAR>& text, CParameterInfo& info) {
    CXXMLFile document;
    EXPECT_TRUE(document.Parse(text));
    CXXMLFile::CElement* root = document.GetRoot();
    if (root->empty()) return false;
    return info.ReadXml(static_cast<CXXMLFile::CElement*>(root->front()), &document);
  }
};

TEST_F(ParameterXml, WrittenAttributesAndRoundTrip) {
  CParameterInfo info;
  info.FindOrAppendParameter(1)->Init(1, u"Node", kTypeUInt8, 1, true, false);
  info.FindOrAppendParameter(2)->Init(2, u"Data", kTypeOctets, 1, false, true);
  info.FindOrAppendReturnParameter(0)->Init(0, u"Value", kTypeInt32, 2, true, false);
  info.FindParameter(1)->SetValueFromText(u"0x2A", false);
  const CStdStr<WCHAR> text = Write(info, false);
  EXPECT_EQ(text,
            u"<ParameterInfo>\n"
            u" <Parameter Editable=\"False\" Id=\"1\" Name=\"Node\" Type=\"UInt8\" Value=\"0x2A\"/>\n"
            u" <Parameter Id=\"2\" Name=\"Data\" Type=\"Void\" Value=\"\" Visible=\"False\"/>\n"
            u" <ReturnParameter Id=\"0\" Name=\"Value\" Type=\"Int32[2]\" Value=\"0x00000000 0x00000000\"/>\n"
            u"</ParameterInfo>");

  CParameterInfo read;
  ASSERT_TRUE(Read(text, read));
  ASSERT_EQ(read.GetParameters().size(), 2u);
  const CParameter* node = read.FindParameter(1);
  EXPECT_FALSE(node->IsEditable());
  EXPECT_TRUE(node->IsVisible());
  EXPECT_EQ(node->GetValueAsText(), u"0x2A");
  const CParameter* data = read.FindParameter(2);
  EXPECT_EQ(data->GetType(), kTypeOctets);
  EXPECT_EQ(data->GetValueLength(), 0u);
  EXPECT_FALSE(data->IsVisible());
  ASSERT_EQ(read.GetReturnParameters().size(), 1u);
  EXPECT_EQ(read.FindReturnParameter(0)->GetElementCount(), 2u);
}

TEST_F(ParameterXml, OnlyInvisibleParametersLeaveNoElement) {
  CParameterInfo info;
  info.FindOrAppendParameter(1)->Init(1, u"Hidden", kTypeUInt8, 1, false, true);
  EXPECT_EQ(Write(info, true), u"");
}

TEST_F(ParameterXml, TextParameterDoesNotReadBack) {
  CParameterInfo info;
  info.FindOrAppendParameter(1)->Init(1, u"Name", kTypeText, 1, true, true);
  const CStdStr<WCHAR> text = Write(info, false);
  EXPECT_NE(text.find(u"Type=\"\" Value=\"\""), std::u16string::npos);
  CParameterInfo read;
  EXPECT_FALSE(Read(text, read));
  EXPECT_TRUE(read.GetParameters().empty());
}

TEST_F(ParameterXml, ReadRequiresEveryAttribute) {
  const char16_t* broken[] = {
      u"<ParameterInfo><Parameter Name=\"a\" Type=\"UInt8\" Value=\"1\"/></ParameterInfo>",
      u"<ParameterInfo><Parameter Id=\"x\" Name=\"a\" Type=\"UInt8\" Value=\"1\"/></ParameterInfo>",
      u"<ParameterInfo><Parameter Id=\"1\" Type=\"UInt8\" Value=\"1\"/></ParameterInfo>",
      u"<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"Byte\" Value=\"1\"/></ParameterInfo>",
      u"<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"UInt8\" Value=\"300\"/></ParameterInfo>",
      u"<ParameterInfo><Parameter Id=\"1\" Name=\"a\" Type=\"UInt8\"/></ParameterInfo>",
      u"<Parameters/>",
  };
  for (const char16_t* text : broken) {
    CParameterInfo info;
    EXPECT_FALSE(Read(text, info)) << std::u16string(text).size();
  }
}

}  // namespace
