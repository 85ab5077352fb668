// The conversion of stored configurations of version 1.30 to the current layout: which documents it takes,
// what the stylesheet keeps and drops, and that a converted document is not taken again.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "comm/framework/core/CommConstants.h"
#include "common/XmlReader.h"
#include "dtm/trennick/persistence/XsltConverter.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(TRENNICK_PERSISTENCE_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The texts of every element at the path (below the root "Configuration"), in order.
std::vector<std::u16string> Texts(const std::string& document, const std::u16string& parent,
                                  const std::u16string& name) {
  // The result is empty for a document that cannot be loaded, for a path that does not exist and
  // for a parent without such children. An expected empty list therefore does not tell these
  // apart.
  std::vector<std::u16string> texts;
  CXmlReader reader;
  if (!reader.LoadFromMemory(document.data(), static_cast<int>(document.size())) || !reader.GotoRootElement()) {
    return texts;
  }
  std::u16string rest = parent;
  // Goes down one element per round. For DeviceType/VersionInformation the first round enters
  // DeviceType and keeps the remainder; the second finds no slash, takes the whole remainder and
  // empties it, which ends the loop.
  while (!rest.empty()) {
    const std::size_t slash = rest.find(u'/');
    if (!reader.GotoChild(rest.substr(0, slash))) return texts;
    rest = slash == std::u16string::npos ? std::u16string() : rest.substr(slash + 1);
  }
  // Repeated elements are all collected, so two Timeout elements give two texts in document order.
  for (int i = 0; i < reader.CountChildren(name); ++i) {
    CStdStr<WCHAR> text;
    reader.ReadElementText(name, i, text);
    texts.push_back(text);
  }
  return texts;
}

TEST(XsltConverter130To140, TakesOnlyVersion130OfTheTwoUsbModules) {
  const struct {
    const char* fixture;
    bool taken;
  } cases[] = {
      {"trennick_130.xml", true}, {"lirak2_130.xml", true}, {"other_version.xml", false}, {"letter_case.xml", false}};
  korvel::trennick::CXsltConverter130To140 converter;
  for (const auto& c : cases) {
    // The stream is declared before the file that is given its address, so it outlives the file.
    std::stringstream stream(Fixture(c.fixture));
    CDtmXmlConfigurationFile file;
    file.SetStream(&stream);
    EXPECT_EQ(converter.CanConvert(file), c.taken) << c.fixture;
  }
  EXPECT_TRUE(converter.IsSource(u"Trennick.dll", u"1.30.0.0.7")) << "a version that continues after the source's";
  // The prefix test works one way only: the stored version must begin with the registered one, and
  // 1.3 is shorter than 1.30.0.0.
  EXPECT_FALSE(converter.IsSource(u"Trennick.dll", u"1.3"));
}

TEST(XsltConverter130To140, KeepsPortsRatesTimeoutsAndTracingAndFixesTheIdentity) {
  // The second document has no port and no tracing file, and the result must then have no such
  // elements at all, not empty ones. Its rate is no number, so the stylesheet's number() leaves
  // the text NaN. Both timeouts of the first document must survive, in order.
  const struct {
    const char* fixture;
    std::vector<std::u16string> ports;
    std::vector<std::u16string> rates;
    std::vector<std::u16string> timeouts;
    std::vector<std::u16string> tracing;
  } cases[] = {
      {"trennick_130.xml", {u"USB0"}, {u"1000000"}, {u"500", u"750"}, {u"/home/user/trace.txt"}},
      {"lirak2_130.xml", {}, {u"NaN"}, {u"100"}, {}},
  };
  korvel::trennick::CXsltConverter130To140 converter;
  for (const auto& c : cases) {
    std::stringstream stream(Fixture(c.fixture));
    std::unique_ptr<CDtmConfigurationFile> file = std::make_unique<CDtmXmlConfigurationFile>();
    file->SetStream(&stream);
    // CanConvert reads the header from the same stream that Convert then reads in full, so the
    // first call must not spoil the second.
    ASSERT_TRUE(converter.CanConvert(*file)) << c.fixture;
    ASSERT_TRUE(converter.Convert(file)) << c.fixture;
    auto& xml = static_cast<CDtmXmlConfigurationFile&>(*file);
    EXPECT_EQ(xml.GetFileName(), u"Trennick.dll");
    EXPECT_EQ(xml.GetVersion(), u"1.40.0.0");
    EXPECT_FALSE(converter.CanConvert(*file)) << "converted once";
    const std::string data = xml.GetConfigurationData();
    EXPECT_EQ(Texts(data, u"DeviceType/VersionInformation", u"Name"), std::vector<std::u16string>{u"USB"});
    EXPECT_EQ(Texts(data, u"DeviceType/VersionInformation", u"Version"), std::vector<std::u16string>{u"0x0000"});
    // The maker's name as the DTM's device type carries it, or the stored device type is not found.
    EXPECT_EQ(Texts(data, u"DeviceType/VersionInformation", u"Vendor"),
              std::vector<std::u16string>{std::u16string(korvel::comm::kVendorName)});
    const std::u16string parameters = u"DeviceTypeSettings/Parameters";
    EXPECT_EQ(Texts(data, parameters, u"ProtocolStack"), std::vector<std::u16string>{u"LIRAK2_USB"});
    EXPECT_EQ(Texts(data, parameters, u"Port"), c.ports) << c.fixture;
    EXPECT_EQ(Texts(data, parameters, u"Baudrate"), c.rates) << c.fixture;
    EXPECT_EQ(Texts(data, parameters, u"Timeout"), c.timeouts) << c.fixture;
    // The stylesheet builds its output from named elements, so whatever it does not name is
    // dropped.
    EXPECT_TRUE(Texts(data, parameters, u"Other").empty());
    EXPECT_EQ(Texts(data, u"DeviceTypeSettings/Communication", u"TracingFile"), c.tracing) << c.fixture;
    // Written as the current form, it reads back with the target header.
    std::stringstream out;
    // A second object with its own stream shows what Write produces from header and data alone,
    // independent of the converted file.
    CDtmXmlConfigurationFile written;
    written.SetStream(&out);
    written.SetHeader(xml.GetVersion(), xml.GetFileName());
    written.SetConfigurationData(data);
    ASSERT_TRUE(written.Write());
    // Both sides are truth values: the tag must appear exactly when the case expects a port.
    EXPECT_EQ(out.str().find("<Port>") != std::string::npos, !c.ports.empty()) << c.fixture;
    EXPECT_NE(out.str().find("file=\"Trennick.dll\" version=\"1.40.0.0\""), std::string::npos) << c.fixture;
  }
}

TEST(XsltConverter130To140, InAChainA130DocumentIsConvertedOnceAndACurrentOneNotAtAll) {
  CDtmPersistenceManager manager;
  manager.RemoveAllConverters();
  manager.AddConverter(new korvel::trennick::CXsltConverter130To140());
  for (const auto& [fixture, version] :
       {std::pair{"trennick_130.xml", u"1.40.0.0"}, std::pair{"other_version.xml", u"1.20.0.0"}}) {
    std::stringstream stream(Fixture(fixture));
    std::unique_ptr<CDtmConfigurationFile> file = CDtmConfigurationFileFactory().CreateConfigurationFile(stream);
    ASSERT_TRUE(manager.RunConverters(file)) << fixture;
    auto& xml = static_cast<CDtmXmlConfigurationFile&>(*file);
    // The version is known only once the header has been read, and no converter changed the second
    // document.
    ASSERT_TRUE(xml.ReadHeader());
    EXPECT_EQ(xml.GetVersion(), version) << fixture;
  }
}

TEST(XsltConverter130To140, AGenericConverterWithoutStylesheetConvertsNothing) {
  // The base class takes documents by its registered sources, so CanConvert succeeds. It has no
  // stylesheet to offer, so Transform returns false at its first step and Convert fails with the
  // read flag set.
  CXsltDtmConfigurationFileConverter converter;
  converter.AddSource(u"Trennick.dll", u"1.30.0.0");
  std::stringstream stream(Fixture("trennick_130.xml"));
  std::unique_ptr<CDtmConfigurationFile> file = std::make_unique<CDtmXmlConfigurationFile>();
  file->SetStream(&stream);
  ASSERT_TRUE(converter.CanConvert(*file));
  EXPECT_FALSE(converter.Convert(file));
  EXPECT_TRUE(file->GetReadFlag());
  // Called directly, a failed Transform must hand back its argument untouched.
  std::string data = "<Configuration/>";
  EXPECT_FALSE(converter.Transform(data));
  EXPECT_EQ(data, "<Configuration/>");
}

}  // namespace
