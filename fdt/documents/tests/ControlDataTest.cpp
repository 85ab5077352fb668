// The stored configuration of a DTM's control, between its two texts and the "Control" element of the
// configuration file.
#include <gtest/gtest.h>

#include "FdtTestSupport.h"
#include "common/XmlReader.h"
#include "fdt/documents/DtmXmlControlData.h"
#include "fdt/documents/FdtXml.h"

namespace {

using fdt_test::DataText;

// Checks how a control's stored configuration is split into two texts on loading and joined again
// on saving. Reader parses a text into a fresh reader, CDtmXmlControlData loads from it, and
// Printed turns a reader's document back into text. Comparing two printed documents leaves the
// layout of the input file out of the comparison, since both sides pass through the same printer.
// Both helpers report a failure with EXPECT, so a test goes on after a bad parse.
std::unique_ptr<CXmlReader> Reader(const std::u16string& text) {
  auto reader = std::make_unique<CXmlReader>();
  EXPECT_TRUE(ParseXmlFromText(text.c_str(), reader->GetDocument()));
  return reader;
}

std::string Printed(CXmlReader& reader) {
  CStdStr<WCHAR> text;
  EXPECT_TRUE(reader.GetDocument()->GetXmlText(text));
  return WideToUtf8(text);
}

TEST(DtmXmlControlData, LoadsTheControlAndItsConfiguration) {
  auto reader = Reader(DataText("control_with_configuration.xml"));
  CDtmXmlControlData data;
  ASSERT_TRUE(data.LoadFromConfiguration(reader.get()));
  EXPECT_EQ(data.GetInvokeId(), u"9A1B2C3D-0001-4abc-8D9E-0123456789AB");
  // The control text comes without its Configuration element, which is held apart in the second
  // text.
  EXPECT_EQ(data.GetControlText(),
            "<Control>\n\t<InvokeId>9A1B2C3D-0001-4abc-8D9E-0123456789AB</InvokeId>\n"
            "\t<Title>Controller monitor</Title>\n</Control>\n\n");
  EXPECT_EQ(data.GetConfigurationText(),
            "<Configuration>\n\t<Window left=\"10\" top=\"20\" width=\"640\" "
            "height=\"480\"/>\n\t<Channels>3</Channels>\n</Configuration>\n\n");
}

TEST(DtmXmlControlData, SavedAndLoadedBack) {
  auto source = Reader(DataText("control_with_configuration.xml"));
  CDtmXmlControlData data;
  ASSERT_TRUE(data.LoadFromConfiguration(source.get()));
  CXmlReader saved;
  ASSERT_TRUE(data.SaveToConfiguration(&saved));
  // Saving has to put the configuration back inside the control, or the two prints would differ.
  EXPECT_EQ(Printed(saved), Printed(*source));

  CDtmXmlControlData reloaded;
  ASSERT_TRUE(reloaded.LoadFromConfiguration(&saved));
  EXPECT_EQ(reloaded.GetInvokeId(), data.GetInvokeId());
  EXPECT_EQ(reloaded.GetControlText(), data.GetControlText());
  EXPECT_EQ(reloaded.GetConfigurationText(), data.GetConfigurationText());
}

TEST(DtmXmlControlData, FailsWithoutConfigurationAndKeepsWhatItHeld) {
  auto good = Reader(DataText("control_with_configuration.xml"));
  CDtmXmlControlData data;
  ASSERT_TRUE(data.LoadFromConfiguration(good.get()));
  const std::string control = data.GetControlText();

  auto withoutConfiguration = Reader(DataText("control_without_configuration.xml"));
  EXPECT_FALSE(data.LoadFromConfiguration(withoutConfiguration.get()));
  // Here the configuration is present and only the InvokeId is missing, so both parts are
  // required.
  auto withoutInvokeId = Reader(u"<Control><Configuration/></Control>");
  EXPECT_FALSE(data.LoadFromConfiguration(withoutInvokeId.get()));
  auto noControl = Reader(u"<Other><Configuration/></Other>");
  EXPECT_FALSE(data.LoadFromConfiguration(noControl.get()));
  EXPECT_FALSE(data.LoadFromConfiguration(nullptr));
  // Four failed loads lie between this and the good one; a load that cleared its texts first would
  // show up here.
  EXPECT_EQ(data.GetControlText(), control);
  EXPECT_EQ(data.GetInvokeId(), u"9A1B2C3D-0001-4abc-8D9E-0123456789AB");

  // A new entry has no texts to save.
  CDtmXmlControlData empty;
  CXmlReader target;
  EXPECT_FALSE(empty.SaveToConfiguration(&target));
  // ReadInvokeId takes the id from the control text, and a new entry has none.
  EXPECT_FALSE(empty.ReadInvokeId());
}

TEST(DtmXmlControlData, CopiesTakeTheTextsButNotTheInvokeId) {
  auto reader = Reader(DataText("control_with_configuration.xml"));
  CDtmXmlControlData data;
  ASSERT_TRUE(data.LoadFromConfiguration(reader.get()));
  const auto copy = CDtmXmlControlData::Create(data);
  EXPECT_EQ(copy->GetControlText(), data.GetControlText());
  EXPECT_EQ(copy->GetConfigurationText(), data.GetConfigurationText());
  // The id isn't copied with the texts. A caller who needs it must call ReadInvokeId on the copy
  // first, which reads it again from the copied control text.
  EXPECT_TRUE(copy->GetInvokeId().empty());
  ASSERT_TRUE(copy->ReadInvokeId());
  EXPECT_EQ(copy->GetInvokeId(), data.GetInvokeId());
  // The copy's texts are its own.
  CXmlReader saved;
  ASSERT_TRUE(copy->SaveToConfiguration(&saved));
  EXPECT_EQ(copy->GetControlText(), data.GetControlText());
  CDtmXmlControlData& alias = data;
  // An assignment onto itself keeps the id, although a copy made by Create starts without one.
  data = alias;
  EXPECT_EQ(data.GetInvokeId(), u"9A1B2C3D-0001-4abc-8D9E-0123456789AB");
}

}  // namespace
