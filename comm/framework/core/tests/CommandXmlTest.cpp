// The "Command" element of the journal and the journal time texts.
#include <gtest/gtest.h>

#include "comm/framework/core/CommandRoot.h"

namespace {

using namespace korvel::comm;

TEST(JournalTime, Texts) {
  struct Case {
    std::uint32_t micros;
    const char16_t* runTime;
    const char16_t* duration;
  };
  const Case cases[] = {
      {0, u"00:00:00.000", u"00.000.000"},
      {999500, u"00:00:00.1000", u"00.999.500"},  // the rounded milliseconds do not carry
      {12345, u"00:00:00.012", u"00.012.345"},
      {61000000, u"00:01:01.000", u"01.000.000"},
      {3723456789u, u"01:02:03.457", u"03.456.789"},
  };
  for (const Case& c : cases) {
    CJournalTime time;
    time.m_dRunTime = c.micros;
    time.m_dDuration = c.micros;
    EXPECT_EQ(time.ToText(), c.runTime) << c.micros;
    EXPECT_EQ(time.DurationToText(), c.duration) << c.micros;
  }
  CJournalTime time;
  EXPECT_FALSE(time.FromText(u""));
  EXPECT_TRUE(time.FromText(u"01:02:03.457"));
  EXPECT_EQ(time.m_dRunTime, 3723457000u);
  EXPECT_TRUE(time.FromText(u"250"));  // no separators: milliseconds only
  EXPECT_EQ(time.m_dRunTime, 250000u);
  EXPECT_TRUE(time.DurationFromText(u"03.456.789"));
  EXPECT_EQ(time.m_dDuration, 3456789u);
  EXPECT_TRUE(time.DurationFromText(u"1:00.000.001"));
  EXPECT_EQ(time.m_dDuration, 60000001u);
}

TEST(Command, NamesOfLayerAndStatus) {
  CCommandRoot command;
  EXPECT_TRUE(command.SetLayerByName(u"Device Layer"));
  EXPECT_EQ(command.GetLayerCode(), kLayerDevice);
  EXPECT_TRUE(command.SetLayerByName(u"interface layer"));
  EXPECT_EQ(command.GetLayerCode(), kLayerInterface);
  EXPECT_FALSE(command.SetLayerByName(u"No Layer"));
  EXPECT_EQ(command.GetLayerCode(), kLayerInterface);
  EXPECT_EQ(CCommandRoot::GetStatusName(3), u"");

  EXPECT_FALSE(command.SetStatusFromText(u"Failed", u"x"));
  EXPECT_EQ(command.GetStatus(), kStatusIdle);
  EXPECT_TRUE(command.SetStatusFromText(u"Failed", u"268435468"));
  EXPECT_EQ(command.GetStatus(), kStatusFailed);
  EXPECT_EQ(command.GetError()->GetErrorText(), u"Bad Parameter");
  EXPECT_FALSE(command.SetStatusFromText(u"failed", u"0"));
  EXPECT_EQ(command.GetStatus(), kStatusIdle);
}

class CommandXml : public ::testing::Test {
 protected:
  CStdStr<WCHAR> Write(const CCommandRoot& command, bool visibleOnly = false) {
    CXXMLFile document;
    EXPECT_NE(command.WriteJournalXml(document.GetRoot(), &document, visibleOnly), nullptr);
    CStdStr<WCHAR> text;
    document.Write(&text);
    return text;
  }
};

TEST_F(CommandXml, WithoutParametersHasNoChildAndDoesNotReadBack) {
  CCommandRoot command;
  command.SetCommand(u"Korvel Serial V2 Protocol", kLayerProtocolStack, 0x20002);
  command.GetJournalTime()->m_dRunTime = 3723456789u;
  command.GetJournalTime()->m_dDuration = 12345;
  CErrorInfo error;
  error.SetErrorCode(0x34000003);
  command.SetStatus(false, &error);
  const CStdStr<WCHAR> text = Write(command);
  EXPECT_EQ(text,
            u"<Command CommandDuration=\"00.012.345\" CommandId=\"131074\" ErrorCode=\"872415235\" "
            u"JournalRunTime=\"01:02:03.457\" Layer=\"Protocol Layer\" Name=\"Korvel Serial V2 Protocol\" "
            u"Status=\"Failed\"/>");
  CCommandRoot read;
  EXPECT_FALSE(read.ReadJournalXmlFromDocument(text));  // no child element
  EXPECT_EQ(read.GetName(), u"Korvel Serial V2 Protocol");
  EXPECT_EQ(read.GetCommandId(), 0x20002u);
  EXPECT_EQ(read.GetStatus(), kStatusFailed);
  EXPECT_EQ(read.GetError()->GetErrorCode(), 0x34000003u);
  EXPECT_EQ(read.GetJournalTime()->m_dRunTime, 3723457000u);
  EXPECT_EQ(read.GetJournalTime()->m_dDuration, 12345u);
}

TEST_F(CommandXml, RoundTripWithParameters) {
  CCommandRoot command;
  command.SetCommand(u"Read", kLayerVirtualDevice, 0x10001);
  command.AddParameter(0, u"Index", kTypeUInt16);
  command.AddParameter(1, u"Hidden", kTypeUInt8, false, true);
  command.AddReturnParameter(0, u"Data", kTypeOctets);
  const WORD index = 0x6064;
  command.SetParameterData(0, &index, sizeof index);
  const BYTE data[2] = {0xAB, 0xCD};
  command.SetReturnParameterData(0, data, 2);
  command.SetStatus(true, nullptr);

  const CStdStr<WCHAR> visible = Write(command, true);
  EXPECT_EQ(visible.find(u"Hidden"), std::u16string::npos);

  const CStdStr<WCHAR> text = u"<Journal>\n <Other/>\n" + Write(command) + u"\n</Journal>";
  CCommandRoot read;
  ASSERT_TRUE(read.ReadJournalXmlFromDocument(text));
  EXPECT_EQ(read.GetLayerCode(), kLayerVirtualDevice);
  EXPECT_EQ(read.GetStatus(), kStatusSuccessful);
  EXPECT_EQ(read.GetParameterInfo()->GetParameters().size(), 2u);
  WORD readIndex = 0;
  EXPECT_TRUE(read.GetParameterInfo()->GetParameterData(0, &readIndex, sizeof readIndex));
  EXPECT_EQ(readIndex, 0x6064);
  EXPECT_FALSE(read.GetParameterInfo()->FindParameter(1)->IsVisible());
  BYTE readData[2] = {};
  EXPECT_TRUE(read.GetParameterInfo()->GetReturnParameterData(0, readData, 2));
  EXPECT_EQ(readData[1], 0xCD);
}

TEST_F(CommandXml, RequiredAttributesAndDocumentErrors) {
  const char16_t* refused[] = {
      u"",
      u"<Journal/>",
      u"<Command Layer=\"Device Layer\" CommandId=\"1\"><x/></Command>",
      u"<Command Name=\"a\" Layer=\"No Layer\" CommandId=\"1\"><x/></Command>",
      u"<Command Name=\"a\" Layer=\"Device Layer\" CommandId=\"-1\"><x/></Command>",
      (u"<Command Name=\"a\" Layer=\"Device Layer\" "
       u"CommandId=\"1\"><ParameterInfo><Parameter/></ParameterInfo></Command>"),
      u"<Command Name=\"a\" Layer=\"Device Layer\" CommandId=\"1\"></Commands>",
  };
  for (const char16_t* text : refused) {
    CCommandRoot command;
    EXPECT_FALSE(command.ReadJournalXmlFromDocument(text)) << std::u16string(text).size();
  }
  CCommandRoot command;
  EXPECT_TRUE(
      command.ReadJournalXmlFromDocument(u"<command Name=\"a\" Layer=\"Device Layer\" CommandId=\"1\"><x/></command>"));
  EXPECT_EQ(command.GetCommandId(), 1u);
}

}  // namespace
