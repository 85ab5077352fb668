// The settings and project file: its parts read and written, the edge cases of its format, the defaults
// that replace an unusable file, saves that replace the file only when everything was written (and leave
// nothing when killed), and parts that stay as they were read through any number of saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Puts the pieces together unchecked and unescaped, container first and DTM parts after it, both
// directly under the root. Tests can therefore pass malformed or missing pieces on purpose.
// `header` is the root's whole attribute list, so a test that wants "file" or "version" missing
// passes a complete replacement. The text ends with the root's end tag, without a newline.
std::string Document(const std::string& container, const std::string& dtms = "",
                     const std::string& header = "file=\"Vantra Plandek.exe\" version=\"2.2\"") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VantraPlandek " + header + ">" + container + dtms +
         "</VantraPlandek>";
}

// The configuration goes in as the last child of the DTM element. With the default empty text the
// part has no configuration element at all.
std::string Dtm(const std::string& name, const std::string& tag, const std::string& configuration = "") {
  return "<Dtm><Name>" + name + "</Name><SystemTag>" + tag + "</SystemTag>" + configuration + "</Dtm>";
}

// Each test gets its own fixture, and so its own folder and a fresh `file_`. Within a test the
// same `file_` usually goes through several loads and saves, so what one step leaves in it is part
// of what the next step checks.
class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test works on paths built from
    // an empty folder name.
    ASSERT_FALSE(temp_.Path().empty());
    path_ = temp_.File("Settings.xml");
    file_.SetPath(Utf8ToUtf16(path_));
    file_.SetProgramFolder(Utf8ToUtf16(temp_.Path() + "/program"));
  }
  // Replaces the file's whole content, then opens and reads it. False means that either step
  // failed. On success `file_` is left open; tests call this repeatedly without a Close in
  // between.
  bool Load(const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it. A
    // named stream could still hold the text in its buffer when the next line opens the file.
    std::ofstream(path_, std::ios::binary) << text;
    return file_.OpenForReading() && file_.Read();
  }
  // Loads `text` and makes a save of it ready whose container holds "New".
  bool LoadForANewContainer(const std::string& text) {
    CXmlReader part;
    part.AddElement(u"Container");
    part.AddElement(u"New");
    // The order matters: the new container is set after the load, so that it takes the place of
    // the one just read. The file on disk still holds `text` until Write runs.
    return Load(text) && file_.SetContainerData(part) && file_.OpenForWriting();
  }
  // Counts the regular files beside "Settings.xml", so a leftover of a save is noticed without the
  // test knowing its name. Subfolders and their content are not counted.
  std::size_t Strays() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
      count += entry.path().filename() != "Settings.xml" && entry.is_regular_file() ? 1 : 0;
    }
    return count;
  }

  // Declared first and therefore destroyed last: `file_` is gone before the folder object is.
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
  // IsElementName takes the name with its angle brackets, HasChild takes it without them.
  EXPECT_TRUE(container.GetDocument()->IsElementName(u"<Container>"));
  EXPECT_TRUE(container.HasChild(u"Options"));

  CXmlDtmProjectData data;
  ASSERT_TRUE(file_.FindDtmData(u"vantra-tag", data));
  EXPECT_EQ(data.GetSystemTag(), u"vantra-tag");
  EXPECT_EQ(data.GetDtmElement().str().find("Configuration"), std::string::npos);  // kept apart
  EXPECT_NE(data.GetConfiguration().str().find("DtmVantra.dll"), std::string::npos);
  // `data` is reused on purpose. It still holds the configuration of "vantra-tag", so the empty
  // text expected next shows that a find replaces the earlier content.
  ASSERT_TRUE(file_.FindDtmData(u"usb-tag", data));
  EXPECT_EQ(data.GetConfiguration().str(), "");
  EXPECT_FALSE(file_.FindDtmData(u"VANTRA-TAG", data));  // exact comparison

  // Written back: the other root attributes are not, the configuration goes inside its DTM once.
  ASSERT_TRUE(file_.Close());
  ASSERT_TRUE(file_.OpenForWriting());
  ASSERT_TRUE(file_.Write());
  ASSERT_TRUE(file_.Close());
  // Nothing is open any more, so a second Close reports false.
  EXPECT_FALSE(file_.Close());
  const std::string written = ReadFile(path_);
  // rfind with position 0 can match only at the very start, so this is a prefix test. It also
  // shows that no byte order mark precedes the declaration.
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VantraPlandek file=\"Vantra Plandek.exe\" "
                          "version=\"2.2\">",
                          0),
            0u);
  EXPECT_EQ(written.find("xmlns:xsi"), std::string::npos);
  // First and last occurrence at the same position means there is one only. Both would also agree
  // if there were none; the configuration read back below rules that out.
  EXPECT_EQ(written.find("<Configuration"), written.rfind("<Configuration"));
  // A second object knows only what is on disk, so nothing kept in `file_` can make these checks
  // pass.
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
  // The tags are equal, so only the name can tell which of the two parts was returned.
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
    // Declared inside the loop so that the second round starts from 0 again; a read that stored
    // nothing could not pass with the 102 of the first.
    std::int32_t id = 0;
    EXPECT_TRUE(container.ReadElementInt32(u"FunctionId", 0, id));
    // 0x66 is 6 * 16 + 6 = 102, so both spellings name the same id.
    EXPECT_EQ(id, 102);
    // Back to "WindowInformation", because the next GotoChild looks for its "ControlWindow" among
    // the children of the current element.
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
  // With badbit set every read from the stream fails, which stands for an input error rather than
  // an empty document.
  failed.setstate(std::ios::badbit);
  EXPECT_FALSE(file_.ReadDocument(failed));
  CXmlProjectFile closed;
  EXPECT_FALSE(closed.Read());
  EXPECT_FALSE(closed.Write());
  EXPECT_FALSE(closed.CheckHeader());
  EXPECT_FALSE(closed.OpenForReading());  // no path
}

TEST_F(ProjectFileTest, ADtmPartThatDoesNotParseFailsTheWrite) {
  // The version comes first and the file name second.
  ASSERT_TRUE(file_.SetHeader(u"No data", u""));
  CXmlReader part;
  part.AddElement(u"Container");
  part.AddElementWithText(u"Marker", u"kept");
  ASSERT_TRUE(file_.SetContainerData(part));
  CXmlDtmProjectData broken;
  broken.SetSystemTag(u"tag");
  broken.GetDtmElement().str("<Dtm><Name>x");  // the part's element does not parse: the write fails
  // The part is accepted although its text is cut off; the parsing that rejects it happens in
  // Write.
  ASSERT_TRUE(file_.AddDtmData(broken));
  ASSERT_TRUE(file_.OpenForWriting());
  EXPECT_FALSE(file_.Write());
  // The file did not exist before, so this shows that neither OpenForWriting nor the failed Write
  // creates it.
  EXPECT_FALSE(std::filesystem::exists(path_));
  // Nor is a configuration that is no "Configuration" element left out: the write fails.
  for (const char* configuration : {"<Configuration>", "<Other/>", "text"}) {
    // Removes the broken part of the round before, which would otherwise make this write fail
    // whatever the configuration is. The object stays ready for writing, as no further
    // OpenForWriting is needed.
    file_.Clear();
    ASSERT_TRUE(file_.SetContainerData(part));
    CXmlDtmProjectData data;
    data.SetSystemTag(u"tag");
    // The element itself is well formed here, so only the configuration can be the cause of the
    // failure.
    data.GetDtmElement().str(Dtm("x", "tag"));
    data.GetConfiguration().str(configuration);
    ASSERT_TRUE(file_.AddDtmData(data));
    EXPECT_FALSE(file_.Write()) << configuration;
    EXPECT_FALSE(std::filesystem::exists(path_));
  }
  file_.Clear();
  ASSERT_TRUE(file_.SetContainerData(part));
  // The same object saves normally once the bad parts are cleared: earlier failures do not stick.
  ASSERT_TRUE(file_.Write());
  EXPECT_NE(ReadFile(path_).find("<Marker>kept</Marker>"), std::string::npos);
  EXPECT_NE(ReadFile(path_).find("version=\"No data\""), std::string::npos);
}

TEST_F(ProjectFileTest, DefaultsReplaceWhatCannotBeUsed) {
  // The document on disk has one character more after the root's end tag than the built-in text,
  // so the last one is dropped before the comparison.
  const std::string defaults = [] {
    std::string text = ReadFile(DEFAULT_SETTINGS_DOCUMENT);
    text.pop_back();
    return text;
  }();
  // Missing, then broken: the built-in document, without byte order mark, ending with the root's end tag.
  for (const char* before : {static_cast<const char*>(nullptr), "<VantraPlandek file=\"x\">"}) {
    // In the first round nothing is written and the file is missing. In the second this text,
    // without "version" and without an end tag, overwrites the defaults left by the first.
    if (before != nullptr) std::ofstream(path_) << before;
    ASSERT_TRUE(file_.CreateFromDefaults());
    // CreateFromDefaults leaves the file open, which is why CheckHeader and Read follow without
    // OpenForReading.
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
  ASSERT_TRUE(LoadForANewContainer(previous));
  for (const auto step :
       {CXmlProjectFile::SaveStep::CreateTemporary, CXmlProjectFile::SaveStep::WriteText,
        CXmlProjectFile::SaveStep::Flush, CXmlProjectFile::SaveStep::Close, CXmlProjectFile::SaveStep::Rename}) {
    // The hook is asked at each step, and false makes that step fail. Steps before the chosen one
    // go through, so every round breaks the save one stage later than the round before.
    file_.SetFaultHook([step](CXmlProjectFile::SaveStep at) { return at != step; });
    EXPECT_FALSE(file_.Write()) << static_cast<int>(step);
    EXPECT_EQ(ReadFile(path_), previous);
    EXPECT_EQ(Strays(), 0u);
  }
  chmod(path_.c_str(), 0400);
  // Without the hook, the missing write permission is the only thing left that can stop this save.
  file_.SetFaultHook(nullptr);
  EXPECT_FALSE(file_.Write());  // read-only: the rename would go through, the check comes first
  EXPECT_EQ(ReadFile(path_), previous);
  // 0640 differs from the 0600 that a newly created file gets, so the check below can tell kept
  // permissions from default ones.
  chmod(path_.c_str(), 0640);
  ASSERT_TRUE(file_.Write());
  EXPECT_NE(ReadFile(path_).find("<New/>"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the new file keeps the old one's permissions
  EXPECT_EQ(Strays(), 0u);
}

TEST_F(ProjectFileTest, ASaveKilledBeforeItsRenameLeavesNothingAfterTheNextSave) {
  const std::string previous = Document("<Container><Old/></Container>");
  ASSERT_TRUE(LoadForANewContainer(previous));
  // Each round kills another save, yet the count of strays stays at 1 instead of growing to 3,
  // because every save first removes what the one before it left.
  for (int round = 0; round < 3; ++round) {
    // The child works on its own copy of `file_`, already loaded and ready to write. The parent's
    // object is untouched and can still do the final save.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Killed with the new document written, before it takes the file's name.
      file_.SetFaultHook([](CXmlProjectFile::SaveStep step) {
        if (step == CXmlProjectFile::SaveStep::Rename) ::kill(::getpid(), SIGKILL);
        return true;
      });
      file_.Write();
      // Reached only if the kill did not happen. _exit runs no destructors, so the child cannot
      // remove the folder the parent still uses, and a normal exit makes the WIFSIGNALED check
      // fail.
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(path_), previous);
    EXPECT_EQ(Strays(), 1u) << "a killed save leaves its new file; the next one takes it away";
  }
  ASSERT_TRUE(file_.Write());
  EXPECT_EQ(Strays(), 0u);
  CXmlProjectFile again;
  again.SetPath(Utf8ToUtf16(path_));
  ASSERT_TRUE(again.OpenForReading() && again.CheckHeader() && again.Read());
  CXmlReader container;
  ASSERT_TRUE(again.GetContainerData(container));
  EXPECT_TRUE(container.HasChild(u"New"));
}

TEST_F(ProjectFileTest, ANewFileIsTheUsersAlone) {
  // With mask 022 a file created with the usual 0666 would end up as 0644, so 0600 below cannot
  // come from the mask. The mask belongs to the whole process and is put back at the end.
  const mode_t mask = umask(022);
  ASSERT_TRUE(file_.CreateFromDefaults());
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  file_.Close();
  // The next save must create the file; replacing an existing one would only take over its
  // permissions.
  std::filesystem::remove(path_);
  ASSERT_TRUE(file_.SetHeader(u"1.0", u"Vantra Plandek.exe"));
  ASSERT_TRUE(file_.OpenForWriting());
  ASSERT_TRUE(file_.Write());
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  umask(mask);
}

// Load, save, load, save: what the parser read is written back so that it reads the same, and the second
// save is the first byte for byte, whatever mixes text with other nodes.
TEST_F(ProjectFileTest, SavedPartsReadAsTheyWereRead) {
  const std::string configuration =
      "<Configuration File=\"DtmVantra.dll\"><Parameters>text<b/>tail</Parameters>"
      "<Note>one<!-- said twice -->two<?pi data?>three</Note><Script><![CDATA[a < b]]></Script>"
      "<Mixed>head<![CDATA[<x>]]>tail &amp; &#x263A;</Mixed>"
      "<Deep><Level><Inner>x<i/>y</Inner></Level></Deep></Configuration>";
  const std::string original = Document(
      "<Container>\n  <Options>\n    <Option><Name>Refresh</Name>  <Value> 100 </Value></Option>\n  </Options>"
      "<Text>a<!--c-->b</Text>\n</Container>",
      "<Dtm><Name>VANTRA</Name><SystemTag>3c1f6a52<!-- the tag -->-8d0e</SystemTag>" + configuration + "</Dtm>");
  // What one load and save yields: the three parts as they were read, and the file's bytes after
  // the save.
  struct Round {
    std::string saved;
    std::string container;
    std::string element;
    std::string configuration;
  };
  // Uses EXPECT throughout, because the fatal ASSERT macros return without a value and so do not
  // compile in a function that returns a result. The parts are taken before the save, so they show
  // what the load produced.
  const auto round = [&](const std::string& text) {
    Round result;
    EXPECT_TRUE(Load(text));
    CXmlReader container;
    EXPECT_TRUE(file_.GetContainerData(container));
    CStdStr<WCHAR> printed;
    container.GetDocument()->GetXmlText(printed);
    result.container = WideToUtf8(printed);
    CXmlDtmProjectData data;
    EXPECT_TRUE(file_.FindDtmData(u"3c1f6a52-8d0e", data)) << "the tag is the element's whole text";
    result.element = data.GetDtmElement().str();
    result.configuration = data.GetConfiguration().str();
    EXPECT_TRUE(file_.OpenForWriting() && file_.Write());
    file_.Close();
    result.saved = ReadFile(path_);
    return result;
  };
  // The first save is not compared with `original`: comments and processing instructions are
  // dropped and the indentation changes. From then on the text must no longer change.
  const Round first = round(original);
  const Round second = round(first.saved);
  EXPECT_EQ(second.saved, first.saved);
  EXPECT_EQ(second.container, first.container);
  EXPECT_EQ(second.element, first.element);
  EXPECT_EQ(second.configuration, first.configuration);
  EXPECT_EQ(round(second.saved).saved, first.saved);
  // Mixed text stands as it was read; elements alone are indented.
  for (const char* kept : {"<Parameters>text<b/>tail</Parameters>", "<Note>onetwothree</Note>",
                           "<Mixed>head<![CDATA[<x>]]>tail &amp; \xE2\x98\xBA</Mixed>", "<Inner>x<i/>y</Inner>",
                           "<Value> 100 </Value>", "<Text>ab</Text>", "\n\t\t<Options>\n"}) {
    // The comment and the instruction vanish and their neighbours join up, giving "onetwothree".
    // The reference &#x263A; becomes its character, the UTF-8 bytes E2 98 BA, while &amp; stays
    // escaped and CDATA stays CDATA. "Options" lies two levels below the root, hence two tabs.
    EXPECT_NE(first.saved.find(kept), std::string::npos) << kept << "\n" << first.saved;
  }
}

TEST_F(ProjectFileTest, ReferencesToCharactersXmlDoesNotAllowMakeTheFileUnreadable) {
  // XML 1.0 has no character 0 and, below 0x20, allows only tab, line feed and carriage return;
  // "&#;" has no digits at all.
  for (const char* reference : {"&#0;", "&#x0;", "&#;", "&#x1;"}) {
    SCOPED_TRACE(reference);
    const std::string text =
        Document(std::string("<Container><Options><Name>a") + reference + "b</Name></Options></Container>");
    EXPECT_FALSE(Load(text));
    // The root's attributes are fine here, yet the header check fails too: an error anywhere in
    // the document makes all of it unusable.
    EXPECT_FALSE(file_.CheckHeader());
    EXPECT_FALSE(CXmlProjectFile::IsValidXmlFile(Utf8ToUtf16(path_)));
  }
}

TEST_F(ProjectFileTest, AUtf16FileWithItsByteOrderMarkIsRead) {
  const std::string text =
      Document("<Container><Options><Name>\xC3\xA4</Name></Options></Container>", Dtm("USB", "usb-tag"));
  // The declaration inside the text still says utf-8, so the byte order mark has to win over it
  // for the file to be read.
  const std::u16string wide = u"\uFEFF" + Utf8ToUtf16(text);
  for (const bool little : {true, false}) {
    std::string bytes;
    for (const char16_t unit : wide) {
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      // The mark U+FEFF becomes FF FE in the little-endian round and FE FF in the other; U+00E4
      // becomes E4 00 and 00 E4.
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    ASSERT_TRUE(Load(bytes)) << little;
    EXPECT_TRUE(file_.CheckHeader());
    EXPECT_EQ(file_.GetVersionText(), u"2.2");
    CXmlReader container;
    ASSERT_TRUE(file_.GetContainerData(container));
    CStdStr<WCHAR> name;
    ASSERT_TRUE(container.GotoChild(u"Options"));
    EXPECT_TRUE(container.ReadElementText(u"Name", 0, name));
    EXPECT_EQ(name, u"\u00E4");
    CXmlDtmProjectData data;
    EXPECT_TRUE(file_.FindDtmData(u"usb-tag", data));
    EXPECT_TRUE(CXmlProjectFile::IsValidXmlFile(Utf8ToUtf16(path_)));
    // Works straight after a load: a file opened for reading can be saved without calling
    // OpenForWriting.
    ASSERT_TRUE(file_.Write());
    EXPECT_EQ(ReadFile(path_).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << "saved as UTF-8";
  }
}

}  // namespace
