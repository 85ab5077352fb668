// The INI parser: what a line is and how it fails (the five messages with their line and column), the
// layout kept from reading to writing (comments, blank lines, line ends, bytes above 0x7F), lookups
// that ignore letter case and resume where the last one ended, the editing operations, a file read across
// the read buffer's boundary at every offset, and a write that fails without throwing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/IniFileParser.h"
#include "platform/archive/DiskFile.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/support/TempFolder.h"

namespace {

// The parser's elements in one line: [section] opens a section, k=v a key line, #text a comment, _ a
// blank line; each line end written after its line as \n or \r\n (none for a line without one).
std::string Describe(const CIniFileParser& parser) {
  const auto end = [](CIniFileParser::LineEnd e) {
    return e == CIniFileParser::LineEnd::CrLf ? std::string("\\r\\n") : e == CIniFileParser::LineEnd::Lf ? "\\n" : "";
  };
  const auto text = [](const CStdStr<WCHAR>& t) { return korvel::text::Utf16ToUtf8(t); };
  std::string out;
  for (const auto& element : parser.GetElements()) {
    if (element->IsSection()) {
      out += "[" + text(element->GetText()) + "]" + end(element->end);
      for (const auto& line : static_cast<const CIniFileParser::CSection&>(*element).GetElements()) {
        if (line->IsLine()) {
          out += text(line->GetText()) + "=" + text(static_cast<const CIniFileParser::CSectionLine&>(*line).GetValue());
        } else if (line->IsComment()) {
          out += "#" + text(line->GetText());
        } else {
          out += "_";
        }
        out += end(line->end);
      }
    } else if (element->IsComment()) {
      out += "#" + text(element->GetText()) + end(element->end);
    } else {
      out += "_" + end(element->end);
    }
  }
  return out;
}

bool Load(CIniFileParser& parser, const std::string& bytes) {
  CMemFile file(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  parser.showErrors = 0;
  parser.AttachFile(&file);
  const bool loaded = parser.Load();
  parser.AttachFile(nullptr);
  return loaded;
}

std::string Save(CIniFileParser& parser) {
  CMemFile file;
  file.Write("stale content that must go", 26);
  parser.AttachFile(&file);
  EXPECT_TRUE(parser.Save());
  parser.AttachFile(nullptr);
  const std::vector<BYTE> bytes = file.Detach();
  return {bytes.begin(), bytes.end()};
}

// The value of `key` in `section` once `bytes` are loaded anew; a failure where they do not load or the
// key is not there.
CStdStr<WCHAR> ValueReadBack(const std::string& bytes, const CStdStr<WCHAR>& section, const CStdStr<WCHAR>& key) {
  CIniFileParser reread;
  CStdStr<WCHAR> value;
  EXPECT_TRUE(Load(reread, bytes)) << bytes;
  EXPECT_TRUE(reread.GetValue(section, key, value));
  return value;
}

std::string ErrorOf(const CIniFileParser& parser) {
  CStdStr<WCHAR> text;
  parser.GetErrorText(text);
  return korvel::text::Utf16ToUtf8(text);
}

}  // namespace

TEST(IniFileParser, LinesTokensAndErrors) {
  struct Case {
    const char* input;
    bool loads;
    const char* elements;
    const char* error;
  };
  const Case cases[] = {
      {"", true, "", ""},
      {"[A]\r\nk=v", true, "[A]\\r\\nk=v", ""},
      {";note", true, "#note", ""},
      {"[A]\r\nk=\r\n", true, "[A]\\r\\nk=\\r\\n", ""},
      {"[A]\r\n k = v  ; note\r\n", true, "[A]\\r\\nk=v\\r\\n", ""},
      {"[A]\r\nk=a=b\r\n", true, "[A]\\r\\nk=a=b\\r\\n", ""},
      // A value is the rest of its line up to an inline comment (";" after a blank); the key's token rules
      // are not the value's.
      {"[A]\r\nk==\r\nName=[Axis 1] Controlword\r\n", true, "[A]\\r\\nk==\\r\\nName=[Axis 1] Controlword\\r\\n", ""},
      {"[A]\r\nk=Servo; Brake ; note\r\nx= ; only a note\r\n", true, "[A]\\r\\nk=Servo; Brake\\r\\nx=\\r\\n", ""},
      {"[A]\r\nk= \" a ; b \" ; note\r\nq=\"a\"b\r\n", true, "[A]\\r\\nk= a ; b \\r\\nq=\"a\"b\\r\\n", ""},
      {"[ A B ]\r\n", true, "[A B]\\r\\n", ""},
      {"[A] rest ; of the line\r\n", true, "[A]\\r\\n", ""},
      {"; a  = b\r\n", true, "# a= b\\r\\n", ""},
      {";a\rb\r\n", true, "#a\rb\\r\\n", ""},
      {"[A]\nk=v\n;c\n\n[B]\r\nx=1\n", true, "[A]\\nk=v\\n#c\\n_\\n[B]\\r\\nx=1\\n", ""},
      {"\r\n\n[A]\r\n\r\n", true, "_\\r\\n_\\n[A]\\r\\n_\\r\\n", ""},
      {"[A]", false, "[A]", "End of file detected. (Line 1/Column 4)"},
      {"[A]\r\nk=", false, "[A]\\r\\n", "Bad Symbol detected. (Line 2/Column 1): 'k'"},
      {"[A]\r\nkey\r\n", false, "[A]\\r\\n", "Bad Symbol detected. (Line 2/Column 1): 'key'"},
      {"[A]\r\nk\r=v\r\n", false, "[A]\\r\\n", "Bad Symbol detected. (Line 2/Column 1): 'k'"},
      {"[A]\r\n=v\r\n", false, "[A]\\r\\n", "Bad Symbol detected. (Line 2/Column 1): '='"},
      // A key of blanks a line's start does not skip is no key either (taken as the empty key, it was written
      // as the line above, which no longer read).
      {"[A]\r\n\v=v\r\n", false, "[A]\\r\\n", "Bad Symbol detected. (Line 2/Column 2): '='"},
      {"[A]\r\n\f =v\r\n", false, "[A]\\r\\n", "Bad Symbol detected. (Line 2/Column 3): '='"},
      {"[A]\r\nk=;c\r\n", true, "[A]\\r\\nk=;c\\r\\n", ""},
      {"[A]\r\nk=  ", false, "[A]\\r\\n", "Bad Symbol detected. (Line 2/Column 1): 'k'"},
      {"[\r\n", false, "", "New Line detected. (Line 1/Column 2)"},
      {"[A\rB]\r\n", false, "", "CarriageReturn detected. (Line 1/Column 3)"},
      {"\r\n\r\n  [A\n", false, "_\\r\\n_\\r\\n", "New Line detected. (Line 3/Column 5)"},
      {"k=v\r\n[A]\r\n", false, "", ""},
      {"]\r\n", false, "", ""},
      {"\rx", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    CIniFileParser parser;
    EXPECT_EQ(Load(parser, c.input), c.loads);
    EXPECT_EQ(Describe(parser), c.elements);
    EXPECT_EQ(ErrorOf(parser), c.error);
  }
}

TEST(IniFileParser, KeyLineErrorsReportTheirOwnTokenFirst) {
  // The key line reports the token after the key, then the body quotes the key: with messages shown
  // both boxes come in this order, and the last one stays in the error text.
  struct Case {
    const char* input;
    const char* first;
  };
  const Case cases[] = {{"[A]\r\nk=", "End of file detected. (Line 2/Column 3)"},
                        {"[A]\r\nk\r\n", "New Line detected. (Line 2/Column 2)"},
                        {"[A]\r\nk]=\r\n", "Bad Symbol detected. (Line 2/Column 2): 'k'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    korvel::common::ScriptedMessagePresenter boxes;
    CIniFileParser parser;
    CMemFile file(reinterpret_cast<const BYTE*>(c.input), std::char_traits<char>::length(c.input));
    parser.AttachFile(&file);
    EXPECT_FALSE(parser.Load());
    const auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(korvel::text::Utf16ToUtf8(requests[0].text), c.first);
    EXPECT_EQ(korvel::text::Utf16ToUtf8(requests[1].text), "Bad Symbol detected. (Line 2/Column 1): 'k'");
    EXPECT_EQ(ErrorOf(parser), "Bad Symbol detected. (Line 2/Column 1): 'k'");
  }
  // A load discards what an earlier load left.
  CIniFileParser parser;
  ASSERT_FALSE(Load(parser, "[A]\r\nk\r\n"));
  ASSERT_TRUE(Load(parser, "[B]\r\n"));
  EXPECT_EQ(Describe(parser), "[B]\\r\\n");
  EXPECT_EQ(ErrorOf(parser), "");
}

TEST(IniFileParser, WritesBackWhatItReadWithEveryLineEndAndByte) {
  // Every byte from 0x80 to 0xFF in a value and a comment, both line ends, a last line without one.
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  const std::string files[] = {
      "[FileInfo]\r\nFileName=x.dcf\r\n;" + high + "\r\n\r\n[1018]\nParameterName=" + high + "\nObjectType=0x9",
      ";header\n\n[A]\r\nk=v\r\n;trailing\r\n\r\n",
      "",
      "[A]\r\n",
  };
  for (const std::string& bytes : files) {
    CIniFileParser parser;
    ASSERT_TRUE(Load(parser, bytes));
    const std::string saved = Save(parser);
    EXPECT_EQ(saved, bytes);
  }
  // Blanks around "=", notes behind a value and blanks in comments and headers are written back as they
  // were read while the line is not changed; a changed value writes its line anew, and the note goes.
  const std::string kept = "[A]  ; head\r\n k = v ; note\r\n;  c  = d\r\n  \r\nw=1 ; set again\r\n\t";
  CIniFileParser first;
  ASSERT_TRUE(Load(first, kept));
  EXPECT_EQ(Save(first), kept);
  CIniFileParser::CSection* section = nullptr;
  ASSERT_TRUE(first.FindSection(u"A", &section));
  section->SetString(u"w", u"1", true);
  section->SetString(u"k", u"changed", true);
  const std::string once = Save(first);
  EXPECT_EQ(once, "[A]  ; head\r\nk=changed\r\n;  c  = d\r\n  \r\nw=1 ; set again\r\n\t");
  CIniFileParser second;
  ASSERT_TRUE(Load(second, once));
  EXPECT_EQ(Save(second), once);
}

TEST(IniFileParser, CharactersWithoutAByteAndLineBreaksInValuesStayInTheirLine) {
  CIniFileParser parser;
  CIniFileParser::CSection* section = parser.AddSection(u"A");
  section->SetString(u"Name", u"two\r\nlines\rand\nmore", false);
  section->SetString(u"Euro", u"\u20AC \u0081 \u4E2D", false);
  const std::string saved = Save(parser);
  EXPECT_EQ(saved, "[A]\r\nName=two  lines and more\r\nEuro=\x80 \x81 ?\r\n");
  EXPECT_EQ(ValueReadBack(saved, u"a", u"NAME"), u"two  lines and more");
  EXPECT_EQ(ValueReadBack(saved, u"A", u"euro"), u"\u20AC \u0081 ?");
}

TEST(IniFileParser, LookupsIgnoreCaseAndResumeWhereTheLastEnded) {
  CIniFileParser parser;
  ASSERT_TRUE(Load(parser, "[A]\r\nx=1\r\nX=2\r\n[b]\r\ny=3\r\n[a]\r\nx=4\r\n"));
  CIniFileParser::CSection* first = nullptr;
  ASSERT_TRUE(parser.FindSection(u"a", &first));
  EXPECT_EQ(first->GetText(), u"A");
  // The search resumes at its last hit: the same duplicate again, the next one after another section.
  CIniFileParser::CSection* again = nullptr;
  ASSERT_TRUE(parser.FindSection(u"A", &again));
  EXPECT_EQ(again, first);
  ASSERT_TRUE(parser.FindSection(u"B"));
  CIniFileParser::CSection* second = nullptr;
  ASSERT_TRUE(parser.FindSection(u"A", &second));
  EXPECT_NE(second, first);
  // Keys likewise, within their section.
  CIniFileParser::CSectionLine* line = nullptr;
  ASSERT_TRUE(first->FindLine(u"x", &line));
  EXPECT_EQ(line->GetValue(), u"1");
  ASSERT_TRUE(first->FindLine(u"X", &line));
  EXPECT_EQ(line->GetValue(), u"1");
  EXPECT_FALSE(first->FindLine(u"y"));
  EXPECT_FALSE(parser.FindSection(u"C"));
  // The section before the one found; before the first section comes the last one.
  ASSERT_TRUE(parser.FindSection(u"b"));
  CStdStr<WCHAR> name;
  ASSERT_TRUE(parser.GetPreviousSectionName(name));
  EXPECT_EQ(name, u"A");
  ASSERT_TRUE(parser.GetPreviousSectionName(name));
  EXPECT_EQ(name, u"a");
  // Removing the section last found clears the cursor: the next search starts at the first element.
  ASSERT_TRUE(parser.RemoveSection(u"a"));
  CIniFileParser::CSection* found = nullptr;
  ASSERT_TRUE(parser.FindSection(u"A", &found));
  CStdStr<WCHAR> value;
  ASSERT_TRUE(CIniFileParser::GetValue(found, u"x", value));
  EXPECT_EQ(value, u"4");
  std::vector<CStdStr<WCHAR>> names;
  ASSERT_TRUE(parser.GetSectionNames(&names, CStdStr<WCHAR>()));
  EXPECT_EQ(names, (std::vector<CStdStr<WCHAR>>{u"b", u"a"}));
  EXPECT_FALSE(parser.GetSectionNames(nullptr, CStdStr<WCHAR>()));
}

TEST(IniFileParser, EditingKeepsTheLayoutAroundTheChange) {
  CIniFileParser parser;
  ASSERT_TRUE(Load(parser, ";top\r\n[A]\r\nk=1\r\n;about A\r\n\r\n[B]\r\nz=0\r\n"));
  CIniFileParser::CSection* a = nullptr;
  ASSERT_TRUE(parser.FindSection(u"A", &a));
  a->SetString(u"k", u"2", true);
  a->SetUInt16(u"Hex16", 255, true, true);
  a->SetUInt16(u"Dec16", 255, false, true);
  a->SetUInt8(u"Hex8", 15, true, true);
  a->SetUInt32(u"Hex32", 255, true, true);
  a->SetUInt32(u"Dec32", 4294967295u, false, true);
  a->AddLine(u"appended", u"x", false);
  parser.InsertSectionAfter(u"AfterA", u"a");
  parser.InsertSectionAfter(u"First", u"missing")->SetString(u"f", u"1", false);
  EXPECT_EQ(Save(parser),
            "[First]\r\nf=1\r\n;top\r\n[A]\r\nk=2\r\nHex16=0x00FF\r\nDec16=255\r\nHex8=0x0F\r\nHex32=0x000000FF\r\n"
            "Dec32=4294967295\r\n;about A\r\n\r\nappended=x\r\n[AfterA]\r\n[B]\r\nz=0\r\n");
}

TEST(IniFileParser, TypedValuesFollowTheNumberDateAndTimeRules) {
  CIniFileParser parser;
  ASSERT_TRUE(
      Load(parser, "[V]\r\nhex=0xFF\r\noct=0377\r\nbig=256\r\nnode=$NODEID+1\r\nd=02-31-2010\r\nt=01:30PM\r\n"));
  std::uint8_t u8 = 0;
  EXPECT_TRUE(parser.GetUInt8(u"V", u"hex", u8));
  EXPECT_EQ(u8, 255);
  EXPECT_TRUE(parser.GetUInt8(u"V", u"oct", u8));
  EXPECT_EQ(u8, 255);
  EXPECT_FALSE(parser.GetUInt8(u"V", u"big", u8));
  std::uint16_t u16 = 0;
  EXPECT_TRUE(parser.GetUInt16(u"V", u"big", u16));
  EXPECT_EQ(u16, 256);
  std::uint32_t u32 = 0;
  EXPECT_FALSE(parser.GetUInt32(u"V", u"node", u32));
  EXPECT_FALSE(parser.GetUInt32(u"V", u"missing", u32));
  EXPECT_FALSE(parser.GetUInt32(u"W", u"hex", u32));
  korvel::exchange::TimeValue time = 0;
  ASSERT_TRUE(parser.GetDate(u"V", u"d", time));
  EXPECT_EQ(korvel::exchange::FormatLocalTime(time, "%Y-%m-%d %H:%M"), u"2010-03-03 01:00");
  ASSERT_TRUE(parser.GetTime(u"V", u"t", time));
  EXPECT_EQ(korvel::exchange::FormatLocalTime(time, "%H:%M"), u"13:30");
}

TEST(IniFileParser, ReadsAcrossTheReadBufferAtEveryOffset) {
  // A comment fills the first block up to the offset; the key line, its CR LF, the next section header
  // and a lone CR in a comment then meet the block boundary at every position.
  const int capacity = CIniFileParser::kBufferCapacity;
  for (int fill = capacity - 12; fill <= capacity + 2; ++fill) {
    SCOPED_TRACE(fill);
    const std::string padding(static_cast<std::size_t>(fill - 3), 'p');
    const std::string bytes = ";" + padding + "\r\n[A]\r\nkey = value\r\n;x\ry\r\n[B]\nz=9";
    CIniFileParser parser;
    ASSERT_TRUE(Load(parser, bytes));
    EXPECT_EQ(Describe(parser), "#" + padding + "\\r\\n[A]\\r\\nkey=value\\r\\n#x\ry\\r\\n[B]\\nz=9");
    EXPECT_EQ(Save(parser), bytes);
  }
  // An error position is counted across the boundary as well.
  const std::string lines(static_cast<std::size_t>(capacity), '\n');
  CIniFileParser parser;
  ASSERT_FALSE(Load(parser, lines + "[A]\r\nbad\r\n"));
  EXPECT_EQ(ErrorOf(parser), "Bad Symbol detected. (Line " + std::to_string(capacity + 2) + "/Column 1): 'bad'");
}

TEST(IniFileParser, AWriteThatFailsAnswersFalseAndThrowsNothing) {
  korvel::testing::TempFolder folder;
  CIniFileParser parser;
  parser.AddSection(u"A")->SetString(u"k", CStdStr<WCHAR>(200, u'v'), false);
  CDiskFile file;
  ASSERT_TRUE(file.Open(folder.File("full.ini"), CDiskFile::modeCreate));
  file.SetSpaceLimit(50);
  parser.AttachFile(&file);
  EXPECT_FALSE(parser.Save());
  EXPECT_EQ(ErrorOf(parser), "");
  CIniFileParser detached;
  EXPECT_FALSE(detached.Save());
  EXPECT_FALSE(detached.Load());
}

TEST(IniFileParser, EveryValueWrittenReadsBackAsItWas) {
  // Values with the characters of the key syntax, an inline comment's mark, quotes and blanks at their ends.
  const char16_t* values[] = {u"Servo; Brake",
                              u"Servo ; Brake",
                              u"Servo\t;Brake",
                              u"=",
                              u"VendorName=",
                              u"[Axis 1] Controlword",
                              u"]",
                              u";",
                              u"; b",
                              u"a ;",
                              u" lead",
                              u"trail ",
                              u"\t",
                              u" ",
                              u"\"quoted\"",
                              u"\"",
                              u"\"\"",
                              u"\"a",
                              u"a\"",
                              u"\" ; \"",
                              u""};
  const auto key = [](std::size_t i) {
    CStdStr<WCHAR> text;
    text.Format(u"%u", static_cast<unsigned>(i));
    return text;
  };
  CIniFileParser parser;
  CIniFileParser::CSection* section = parser.AddSection(u"A");
  for (std::size_t i = 0; i < std::size(values); ++i) section->SetString(key(i), values[i], false);
  const std::string saved = Save(parser);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(values[i]));
    EXPECT_EQ(ValueReadBack(saved, u"A", key(i)), CStdStr<WCHAR>(values[i]));
  }
  // What needs no quotes is written as it is.
  EXPECT_NE(saved.find("\r\n0=Servo; Brake\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\n5=[Axis 1] Controlword\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\n1=\"Servo ; Brake\"\r\n"), std::string::npos);
}

TEST(IniFileParser, TextIsUtf8WhenTheBytesAreUtf8BeyondAsciiAndWindows1252Otherwise) {
  using Encoding = CIniFileParser::Encoding;
  struct Case {
    const char* name;
    std::string bytes;
    Encoding encoding;
    std::u16string value;
  };
  const Case cases[] = {
      {"UTF-8", "[A]\r\nk=\xE2\x82\xAC abc\xE2\x9C\x93\r\n", Encoding::Utf8, u"\u20AC abc\u2713"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[A]\r\nk=\xC3\x84\r\n", Encoding::Utf8WithMark, u"\u00C4"},
      {"ASCII only", "[A]\r\nk=abc\r\n", Encoding::Cp1252, u"abc"},
      {"Windows-1252", "[A]\r\nk=\x80 \xC4\xD6\r\n", Encoding::Cp1252, u"\u20AC \u00C4\u00D6"},
      {"a lone lead byte", "[A]\r\nk=\xE2\x82 x\r\n", Encoding::Cp1252, u"\u00E2\u201A x"},
      {"an overlong form", "[A]\r\nk=\xC0\xAF\r\n", Encoding::Cp1252, u"\u00C0\u00AF"},
      {"a surrogate", "[A]\r\nk=\xED\xA0\x80\r\n", Encoding::Cp1252, u"\u00ED\u00A0\u20AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIniFileParser parser;
    ASSERT_TRUE(Load(parser, c.bytes));
    EXPECT_EQ(parser.GetEncoding(), c.encoding);
    CStdStr<WCHAR> value;
    ASSERT_TRUE(parser.GetValue(u"A", u"k", value));
    EXPECT_EQ(value, CStdStr<WCHAR>(c.value));
    // Written back in the encoding it was read in, byte for byte.
    EXPECT_EQ(Save(parser), c.bytes);
    // A value changed in place takes the file's encoding.
    CIniFileParser::CSection* section = nullptr;
    ASSERT_TRUE(parser.FindSection(u"A", &section));
    section->SetString(u"k", CStdStr<WCHAR>(c.value) + u"\u00E9", true);
    EXPECT_EQ(ValueReadBack(Save(parser), u"A", u"k"), CStdStr<WCHAR>(c.value) + u"\u00E9");
  }
  // A text written into a Windows-1252 file that the file cannot give back as it is: a character without a
  // byte ("?" by default, the whole file in UTF-8 when asked), and texts whose Windows-1252 bytes form UTF-8
  // beyond ASCII ("\u00E2\u201A\u00AC" is the UTF-8 of the euro sign, which they would read back as): asked
  // for, the file is written as UTF-8 and reads back the same.
  struct Written {
    const char* file;
    const char16_t* key;
    const char16_t* text;
    const char* asCp1252;
    const char* asUtf8;
    const char16_t* readFromCp1252;
  };
  const Written written[] = {
      {"[A]\r\nold=\xC4\r\n", u"new", u"\u2713", "[A]\r\nold=\xC4\r\nnew=?\r\n",
       "[A]\r\nold=\xC3\x84\r\nnew=\xE2\x9C\x93\r\n", u"?"},
      {"[A]\r\nk=\xB0\r\n", u"k", u"\u00E2\u201A\u00AC.", "[A]\r\nk=\xE2\x82\xAC.\r\n",
       "[A]\r\nk=\xC3\xA2\xE2\x80\x9A\xC2\xAC.\r\n", u"\u20AC."},
  };
  for (const Written& w : written) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(w.file) + (utf8 ? " utf8" : ""));
      CIniFileParser parser;
      ASSERT_TRUE(Load(parser, w.file));
      parser.utf8WhenNeeded = utf8;
      CIniFileParser::CSection* section = nullptr;
      ASSERT_TRUE(parser.FindSection(u"A", &section));
      section->SetString(w.key, w.text, true);
      const std::string saved = Save(parser);
      EXPECT_EQ(saved, utf8 ? w.asUtf8 : w.asCp1252);
      EXPECT_EQ(ValueReadBack(saved, u"A", w.key), CStdStr<WCHAR>(utf8 ? w.text : w.readFromCp1252));
      if (std::u16string_view(w.key) == u"new")
        EXPECT_EQ(ValueReadBack(saved, u"A", u"old"), CStdStr<WCHAR>(u"\u00C4"));
    }
  }
}
