// The configuration document in the persistence stream: the detection of its form, the XML form's header
// spellings, configuration data and control entries, what is written back, and the chain of converters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dtm/core/PersistenceManager.h"

namespace {

std::unique_ptr<CDtmConfigurationFile> Detect(std::stringstream& stream) {
  CDtmConfigurationFileFactory factory;
  return factory.CreateConfigurationFile(stream);
}

TEST(ConfigurationFile, TheFormIsXmlOnlyWhenTheWholeStreamParses) {
  const struct {
    const char* what;
    std::string text;
    bool xml;
  } cases[] = {
      {"empty", "", false},
      {"binary", std::string("\x01\x00\xff\xfe", 4), false},
      {"cut XML", "<Configuration file=\"a\" version=\"1\"><DeviceType>", false},
      {"a document", "<Configuration file=\"a\" version=\"1\"/>", true},
      {"another root", "<Other/>", true},
  };
  for (const auto& c : cases) {
    std::stringstream stream(c.text);
    auto file = Detect(stream);
    ASSERT_NE(file, nullptr) << c.what;
    EXPECT_EQ(file->IsKindOf(&CDtmXmlConfigurationFile::thisClass), c.xml) << c.what;
    EXPECT_EQ(file->IsKindOf(&CDtmStgConfigurationFile::thisClass), !c.xml) << c.what;
    EXPECT_EQ(file->GetStream(), &stream) << c.what;
  }
}

TEST(ConfigurationFile, TheLowerCaseAttributesWinAndEitherSpellingIsRead) {
  const struct {
    const char* text;
    bool read;
    const char16_t* file;
    const char16_t* version;
  } cases[] = {
      {"<Configuration file=\"Trennick.dll\" version=\"2.0\"/>", true, u"Trennick.dll", u"2.0"},
      {"<Configuration File=\"Old.dll\" Version=\"1.30.0.0\"/>", true, u"Old.dll", u"1.30.0.0"},
      {"<Configuration File=\"B\" file=\"a\" Version=\"2\" version=\"1\"/>", true, u"a", u"1"},
      {"<Configuration version=\"1\"/>", false, u"", u""},
      {"<Configuration file=\"a\"/>", false, u"", u""},
  };
  for (const auto& c : cases) {
    std::stringstream stream(c.text);
    CDtmXmlConfigurationFile file;
    file.SetStream(&stream);
    EXPECT_EQ(file.ReadHeader(), c.read) << c.text;
    EXPECT_EQ(file.Read(), c.read) << c.text;
    if (!c.read) continue;
    EXPECT_EQ(file.GetFileName(), c.file) << c.text;
    EXPECT_EQ(file.GetVersion(), c.version) << c.text;
  }
}

TEST(ConfigurationFile, ControlsAreSplitOffAndOnlyTheKnownPartsAreWrittenBack) {
  std::stringstream stream(
      "<Configuration file=\"Trennick.dll\" version=\"2.0\"><DeviceType><VersionInformation><Name>USB</Name>"
      "</VersionInformation></DeviceType><DeviceTypeSettings><Parameters><Port>USB0</Port></Parameters>"
      "</DeviceTypeSettings><Extra/><Controls><Control><InvokeId>I1</InvokeId><Configuration>x</Configuration>"
      "</Control><Control><InvokeId>I2</InvokeId><Configuration/></Control></Controls></Configuration>");
  CDtmXmlConfigurationFile file;
  file.SetStream(&stream);
  ASSERT_TRUE(file.Read());
  EXPECT_EQ(file.GetConfigurationData().find("Controls"), std::string::npos);
  EXPECT_NE(file.GetConfigurationData().find("Extra"), std::string::npos) << "kept while in memory";
  ASSERT_EQ(file.GetControls().size(), 2u);
  ASSERT_NE(file.FindControlData(u"I2"), nullptr);
  EXPECT_EQ(file.FindControlData(u"i2"), nullptr) << "invoke ids compare exactly";

  std::stringstream out;
  CDtmXmlConfigurationFile written;
  written.SetStream(&out);
  written.SetHeader(u"2.0", u"Trennick.dll");
  written.SetConfigurationData(file.GetConfigurationData());
  ASSERT_TRUE(written.Write());
  const std::string text = out.str();
  EXPECT_NE(text.find("<Port>USB0</Port>"), std::string::npos) << text;
  EXPECT_EQ(text.find("Extra"), std::string::npos) << text;
  EXPECT_NE(text.find("<Controls/>"), std::string::npos) << text;

  // A control without "Configuration" makes the document unreadable.
  std::stringstream broken(
      "<Configuration file=\"a\" version=\"1\"><Controls><Control><InvokeId>I1</InvokeId></Control></Controls>"
      "</Configuration>");
  CDtmXmlConfigurationFile refused;
  refused.SetStream(&broken);
  EXPECT_FALSE(refused.Read());

  // Configuration data without "DeviceType" cannot be written; nothing reaches the stream.
  std::stringstream none;
  CDtmXmlConfigurationFile partial;
  partial.SetStream(&none);
  partial.SetHeader(u"1", u"a");
  partial.SetConfigurationData("<Configuration><DeviceTypeSettings/></Configuration>");
  EXPECT_FALSE(partial.Write());
  EXPECT_TRUE(none.str().empty());
}

TEST(PersistenceManager, TheGenericChainEndsForXmlAndRefusesEverythingElse) {
  CDtmPersistenceManager manager;
  // The XML-to-XML step accepts its own result: it runs once and the walk ends.
  std::stringstream xml("<Configuration file=\"a\" version=\"1\"/>");
  std::unique_ptr<CDtmConfigurationFile> file = CDtmConfigurationFileFactory().CreateConfigurationFile(xml);
  EXPECT_TRUE(manager.RunConverters(file));
  EXPECT_TRUE(file->IsKindOf(&CDtmXmlConfigurationFile::thisClass));
  // Storage data finds no reader here; without owner nothing loads at all.
  std::stringstream empty;
  EXPECT_FALSE(manager.Load(empty));
  EXPECT_FALSE(manager.Load(xml));
  std::stringstream out;
  EXPECT_FALSE(manager.Save(out));
  // Without converters a storage file stays one and is never applied.
  EXPECT_TRUE(manager.RemoveAllConverters());
  std::stringstream binary(std::string("\x01\x02", 2));
  file = CDtmConfigurationFileFactory().CreateConfigurationFile(binary);
  EXPECT_TRUE(manager.RunConverters(file));
  EXPECT_FALSE(manager.Load(binary));
}

}  // namespace
