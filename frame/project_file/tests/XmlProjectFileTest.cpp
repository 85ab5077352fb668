// The settings and project file: its parts read and written, the edge cases of its format, the defaults
// that replace an unusable file, and saves that replace the file only when everything was written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/XmlReader.h"
#include "frame/project_file/XmlProjectFile.h"
#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::ReadFile;
using korvel::text::Utf8ToUtf16;

std::string Document(const std::string& container, const std::string& dtms = "",
                     const std::string& header = "file=\"Vantra Plandek.exe\" version=\"2.2\"") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VantraPlandek " + header + ">" + container + dtms +
         "</VantraPlandek>";
}

std::string Dtm(const std::string& name, const std::string& tag, const std::string& configuration = "") {
  return "<Dtm><Name>" + name + "</Name><SystemTag>" + tag + "</SystemTag>" + configuration + "</Dtm>";
}

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    path_ = temp_.File("Settings.xml");
    file_.SetPath(Utf8ToUtf16(path_));
    file_.SetProgramFolder(Utf8ToUtf16(temp_.Path() + "/program"));
  }
  bool Load(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    return file_.OpenForReading() && file_.Read();
  }
  std::size_t Strays() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
      count += entry.path().filename() != "Settings.xml" && entry.is_regular_file() ? 1 : 0;
    }
    return count;
  }

  korvel::testing::TempFolder temp_;
  std::string path_;
  CXmlProjectFile file_;
};

TEST_F(ProjectFileTest, PartsReadAndWrittenBack) {
  const std::string configuration = "<Configuration File=\"DtmVantra.dll\" Version=\"1.0\"><Controls/></Configuration>";
  ASSERT_TRUE(Load(Document("<Container><ActiveController/><Options/></Container>",
                            Dtm("USB", "usb-tag") + Dtm("VANTRA", "vantra-tag", configuration),
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" file=\"Vantra Plandek.exe\" "
                            "version=\"2.2\"")));
  EXPECT_EQ(file_.GetFileText(), u"Vantra Plandek.exe");
  EXPECT_EQ(file_.GetVersionText(), u"2.2");
  EXPECT_EQ(file_.GetDtmDataCount(), 2u);
  CXmlReader container;
  ASSERT_TRUE(file_.GetContainerData(container));
  EXPECT_TRUE(container.GetDocument()->IsElementName(u"<Container>"));
  EXPECT_TRUE(container.HasChild(u"Options"));

  CXmlDtmProjectData data;
  ASSERT_TRUE(file_.FindDtmData(u"vantra-tag", data));
  EXPECT_EQ(data.GetSystemTag(), u"vantra-tag");
  EXPECT_EQ(data.GetDtmElement().str().find("Configuration"), std::string::npos);  // kept apart
  EXPECT_NE(data.GetConfiguration().str().find("DtmVantra.dll"), std::string::npos);
  ASSERT_TRUE(file_.FindDtmData(u"usb-tag", data));
  EXPECT_EQ(data.GetConfiguration().str(), "");
  EXPECT_FALSE(file_.FindDtmData(u"VANTRA-TAG", data));  // exact comparison

  // Written back: the other root attributes are not, the configuration goes inside its DTM once.
  ASSERT_TRUE(file_.Close());
  ASSERT_TRUE(file_.OpenForWriting());
  ASSERT_TRUE(file_.Write());
  ASSERT_TRUE(file_.Close());
  EXPECT_FALSE(file_.Close());
  const std::string written = ReadFile(path_);
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VantraPlandek file=\"Vantra Plandek.exe\" "
                          "version=\"2.2\">",
                          0),
            0u);
  EXPECT_EQ(written.find("xmlns:xsi"), std::string::npos);
  EXPECT_EQ(written.find("<Configuration"), written.rfind("<Configuration"));
  CXmlProjectFile again;
  again.SetPath(Utf8ToUtf16(path_));
  ASSERT_TRUE(again.OpenForReading() && again.CheckHeader() && again.Read());
  ASSERT_TRUE(again.FindDtmData(u"vantra-tag", data));
  EXPECT_NE(data.GetConfiguration().str().find("Version=\"1.0\""), std::string::npos);
}

TEST_F(ProjectFileTest, EdgeCasesOfTheFormat) {
  // Two DTM parts with one tag: the first is found. No DTM part at all reads as well.
  ASSERT_TRUE(Load(Document("<Container/>", Dtm("first", "tag") + Dtm("second", "tag"))));
  CXmlDtmProjectData data;
  ASSERT_TRUE(file_.FindDtmData(u"tag", data));
  EXPECT_NE(data.GetDtmElement().str().find("first"), std::string::npos);
  ASSERT_TRUE(Load(Document("<Container><ActiveController/></Container>")));
  EXPECT_EQ(file_.GetDtmDataCount(), 0u);  // a second read starts afresh

  // The container is carried as it stands: both forms of a function id reach their reader, which takes
  // decimal and hexadecimal with "0x" alike.
  ASSERT_TRUE(
      Load(Document("<Container><WindowInformation><ControlWindow><FunctionId>0x00000066</FunctionId>"
                    "</ControlWindow><ControlWindow><FunctionId>102</FunctionId></ControlWindow>"
                    "</WindowInformation></Container>")));
  CXmlReader container;
  ASSERT_TRUE(file_.GetContainerData(container));
  ASSERT_TRUE(container.GotoChild(u"WindowInformation"));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(container.GotoChild(u"ControlWindow", i));
    std::int32_t id = 0;
    EXPECT_TRUE(container.ReadElementInt32(u"FunctionId", 0, id));
    EXPECT_EQ(id, 102);
    container.GotoParent();
  }

  // What cannot be read.
  const std::string failures[] = {
      Document("", Dtm("USB", "tag")),                              // no "Container"
      Document("<Container/>", "<Dtm><Name>USB</Name></Dtm>"),      // a part without its tag
      Document("<Container/>", "", "file=\"Vantra Plandek.exe\""),  // no "version"
      Document("<Container/>", "", "version=\"1.0\""),              // no "file"
      "<VantraPlandek file=\"x\" version=\"1\"><Container>",        // cut off
  };
  for (const std::string& text : failures) EXPECT_FALSE(Load(text)) << text;
  std::istringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_FALSE(file_.ReadDocument(failed));
  CXmlProjectFile closed;
  EXPECT_FALSE(closed.Read());
  EXPECT_FALSE(closed.Write());
  EXPECT_FALSE(closed.CheckHeader());
  EXPECT_FALSE(closed.OpenForReading());  // no path
}

TEST_F(ProjectFileTest, ADtmPartThatDoesNotParseFailsTheWrite) {
  ASSERT_TRUE(file_.SetHeader(u"No data", u""));
  CXmlReader part;
  part.AddElement(u"Container");
  part.AddElementWithText(u"Marker", u"kept");
  ASSERT_TRUE(file_.SetContainerData(part));
  CXmlDtmProjectData broken;
  broken.SetSystemTag(u"tag");
  broken.GetDtmElement().str("<Dtm><Name>x");  // the part's element does not parse: the write fails
  ASSERT_TRUE(file_.AddDtmData(broken));
  ASSERT_TRUE(file_.OpenForWriting());
  EXPECT_FALSE(file_.Write());
  EXPECT_FALSE(std::filesystem::exists(path_));
  file_.Clear();
  ASSERT_TRUE(file_.SetContainerData(part));
  ASSERT_TRUE(file_.Write());
  EXPECT_NE(ReadFile(path_).find("<Marker>kept</Marker>"), std::string::npos);
  EXPECT_NE(ReadFile(path_).find("version=\"No data\""), std::string::npos);
}

TEST_F(ProjectFileTest, DefaultsReplaceWhatCannotBeUsed) {
  const std::string defaults = [] {
    std::string text = ReadFile(DEFAULT_SETTINGS_DOCUMENT);
    text.pop_back();
    return text;
  }();
  // Missing, then broken: the built-in document, without byte order mark, ending with the root's end tag.
  for (const char* before : {static_cast<const char*>(nullptr), "<VantraPlandek file=\"x\">"}) {
    if (before != nullptr) std::ofstream(path_) << before;
    ASSERT_TRUE(file_.CreateFromDefaults());
    EXPECT_TRUE(file_.IsOpen());
    EXPECT_EQ(ReadFile(path_), defaults);
    EXPECT_TRUE(file_.CheckHeader());
    EXPECT_TRUE(file_.Read());
    EXPECT_EQ(file_.GetDtmDataCount(), 2u);
    file_.Close();
  }
  // A usable file stays as it is.
  const std::string mine = Document("<Container/>");
  std::ofstream(path_) << mine;
  ASSERT_TRUE(file_.CreateFromDefaults());
  EXPECT_EQ(ReadFile(path_), mine);
  file_.Close();
  // A read-only file is never replaced.
  std::ofstream(path_) << "broken";
  chmod(path_.c_str(), 0444);
  EXPECT_TRUE(file_.IsReadOnly());
  EXPECT_FALSE(file_.CreateFromDefaults());
  EXPECT_EQ(ReadFile(path_), "broken");
  chmod(path_.c_str(), 0644);
  EXPECT_FALSE(file_.IsReadOnly());
  EXPECT_TRUE(CXmlProjectFile::IsValidXmlFile(Utf8ToUtf16(DEFAULT_SETTINGS_DOCUMENT)));
  EXPECT_FALSE(CXmlProjectFile::IsValidXmlFile(Utf8ToUtf16(path_)));
  EXPECT_FALSE(CXmlProjectFile::IsValidXmlFile(u"/nonexistent/Settings.xml"));
}

TEST_F(ProjectFileTest, AWriteReplacesTheFileOnlyWhenItIsComplete) {
  const std::string previous = Document("<Container><Old/></Container>");
  ASSERT_TRUE(Load(previous));
  CXmlReader part;
  part.AddElement(u"Container");
  part.AddElement(u"New");
  file_.SetContainerData(part);
  ASSERT_TRUE(file_.OpenForWriting());
  for (const auto step :
       {CXmlProjectFile::SaveStep::CreateTemporary, CXmlProjectFile::SaveStep::WriteText,
        CXmlProjectFile::SaveStep::Flush, CXmlProjectFile::SaveStep::Close, CXmlProjectFile::SaveStep::Rename}) {
    file_.SetFaultHook([step](CXmlProjectFile::SaveStep at) { return at != step; });
    EXPECT_FALSE(file_.Write()) << static_cast<int>(step);
    EXPECT_EQ(ReadFile(path_), previous);
    EXPECT_EQ(Strays(), 0u);
  }
  chmod(path_.c_str(), 0400);
  file_.SetFaultHook(nullptr);
  EXPECT_FALSE(file_.Write());  // read-only: the rename would go through, the check comes first
  EXPECT_EQ(ReadFile(path_), previous);
  chmod(path_.c_str(), 0640);
  ASSERT_TRUE(file_.Write());
  EXPECT_NE(ReadFile(path_).find("<New/>"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the new file keeps the old one's permissions
  EXPECT_EQ(Strays(), 0u);
}

}  // namespace
