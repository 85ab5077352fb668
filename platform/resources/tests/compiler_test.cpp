// The resource script compiler: what a script turns into, the errors it reports with file:line, the
// binary table form, and the host tool's build-time check.
#include <gtest/gtest.h>

#include "platform/resources/compiler.h"
#include "platform/text/codec.h"
#include "test_support.h"

namespace korvel::resources {
namespace {

using test::TempDir;

const std::string kModules = std::string(RES_TEST_SCRIPTS) + "/../modules";

// Writes the script as test.rc in `dir`, so error messages begin with that path and files the
// script names can be placed next to it.
CompileResult CompileText(const TempDir& dir, const std::string& text) {
  return CompileScript(dir.Write("test.rc", text));
}

// Compiles one complete script and checks the resulting table kind by kind. Sizes are checked with
// ASSERT before elements are indexed, so a missing element ends the test instead of reading out of
// bounds.
TEST(ResourceCompiler, ParsesTheAlphaScript) {
  const CompileResult r = CompileScript(kModules + "/alpha.rc");
  ASSERT_TRUE(r.ok) << r.error;
  const ResourceTable& t = r.table;
  EXPECT_EQ(t.language, 0x0409);

  // Strings, including every escape form the script uses.
  ASSERT_EQ(t.strings.size(), 3u);
  EXPECT_EQ(t.strings.at(100), u"Alpha greeting");
  EXPECT_EQ(t.strings.at(101), u"Tab\there \"quoted\" \\ back\nnew line AA \"q\"");
  EXPECT_EQ(t.strings.at(102), u"Only alpha \u00e4");

  // The dialog template, with the statements' default styles and NOT applied.
  ASSERT_EQ(t.dialogs.size(), 1u);
  const DialogTemplate& d = t.dialogs[0];
  EXPECT_EQ(d.id, ResId(200));
  EXPECT_TRUE(d.extended);
  // The sum is 0x80000000 (WS_POPUP), 0x00C00000 (WS_CAPTION), 0x00080000 (WS_SYSMENU), 0x80
  // (DS_MODALFRAME) and 0x40 (DS_SETFONT).
  EXPECT_EQ(d.style, 0x80C800C0u);  // DS_SETFONT|DS_MODALFRAME|WS_POPUP|WS_CAPTION|WS_SYSMENU
  EXPECT_EQ(d.exStyle, 0x00010000u);
  // Comparing the four coordinates as one vector makes a failure print the whole rectangle.
  EXPECT_EQ(std::vector<int>({d.x, d.y, d.cx, d.cy}), std::vector<int>({0, 0, 200, 120}));
  EXPECT_EQ(d.caption, u"Alpha dialog");
  EXPECT_EQ(d.fontSize, 8);
  EXPECT_EQ(d.fontFace, u"MS Shell Dlg");
  EXPECT_EQ(d.fontWeight, 400);
  EXPECT_FALSE(d.fontItalic);
  EXPECT_EQ(d.fontCharset, 1);
  // One row per control, matched by position, so the rows have to follow the table's order. `rect`
  // holds x, y, cx, cy.
  struct Expected {
    const char16_t* cls;
    const char16_t* text;
    int id;
    DWORD style;
    DWORD exStyle;
    std::vector<int> rect;
  };
  // The leading 0x5 in the styles is WS_CHILD | WS_VISIBLE. The EDIT row, 0x50010080, adds
  // WS_TABSTOP (0x00010000) and ES_AUTOHSCROLL (0x80). An id of -1 must survive as a signed value.
  const Expected expected[] = {
      {u"STATIC", u"&Name:", -1, 0x50020000, 0, {7, 9, 40, 8}},
      {u"EDIT", u"", 1001, 0x50010080, 0x200, {50, 7, 100, 14}},
      {u"BUTTON", u"&Enable", 1002, 0x50010003, 0, {7, 30, 60, 10}},
      {u"SysListView32", u"", 1011, 0x50810001, 0, {7, 45, 186, 50}},
      {u"STATIC", u"", -1, 0x50000003, 0, {160, 7, 0, 0}},
      {u"BUTTON", u"OK", 1, 0x50010001, 0, {89, 99, 50, 14}},
      {u"BUTTON", u"Cancel", 2, 0x50010000, 0, {143, 99, 50, 14}},
  };
  ASSERT_EQ(d.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Adds the row index to a failure message, since the checks below look alike for all rows.
    SCOPED_TRACE(i);
    const DialogControl& c = d.controls[i];
    EXPECT_EQ(c.className, expected[i].cls);
    EXPECT_EQ(c.text, expected[i].text);
    EXPECT_EQ(c.id, expected[i].id);
    EXPECT_EQ(c.style, expected[i].style);
    EXPECT_EQ(c.exStyle, expected[i].exStyle);
    EXPECT_EQ(std::vector<int>({c.x, c.y, c.cx, c.cy}), expected[i].rect);
  }
  // This control refers to a resource instead of showing text: its `text` is empty in the table
  // above, and the id is held in `textResource`.
  EXPECT_TRUE(d.controls[4].textIsResource);
  EXPECT_EQ(d.controls[4].textResource, ResId(401));

  // The menu.
  ASSERT_EQ(t.menus.size(), 1u);
  ASSERT_EQ(t.menus[0].items.size(), 1u);
  const MenuItem& file = t.menus[0].items[0];
  EXPECT_EQ(file.text, u"&File");
  EXPECT_TRUE(file.IsPopup());
  ASSERT_EQ(file.children.size(), 3u);
  EXPECT_EQ(file.children[0].text, u"&Open...\tCtrl+O");
  EXPECT_EQ(file.children[0].id, 40001u);
  EXPECT_TRUE(file.children[1].IsSeparator());
  EXPECT_EQ(file.children[2].id, 40002u);
  // Compared for equality, so an extra flag fails the test as well as a missing one.
  EXPECT_EQ(file.children[2].flags, kMenuGrayed | kMenuChecked);

  // Accelerators: a virtual key with modifiers, a control character, a function key.
  ASSERT_EQ(t.accelerators.size(), 1u);
  const auto& acc = t.accelerators[0].entries;
  ASSERT_EQ(acc.size(), 3u);
  EXPECT_EQ(acc[0].flags, kAccelVirtKey | kAccelControl | kAccelNoInvert);
  // Virtual key codes of letters equal their upper-case ASCII codes, so a character literal can be
  // compared here.
  EXPECT_EQ(acc[0].key, 'O');
  // Without kAccelVirtKey the key is a character code. ^Q is 'Q' (0x51) minus 0x40, which is 17.
  EXPECT_EQ(acc[1].flags, 0);
  EXPECT_EQ(acc[1].key, 17);  // ^Q
  EXPECT_EQ(acc[2].flags, kAccelVirtKey | kAccelAlt);
  EXPECT_EQ(acc[2].key, 0x73);  // VK_F4
  EXPECT_EQ(acc[2].command, 40002);

  // File resources under their types, with the files' bytes; the included header and the files are inputs.
  ASSERT_EQ(t.files.size(), 3u);
  EXPECT_EQ(t.files[0].type, ResId(kTypeIcon));
  EXPECT_EQ(t.files[1].type, ResId(kTypeHtml));
  EXPECT_EQ(t.files[1].name, ResId(400));
  EXPECT_EQ(std::string(t.files[1].data.begin(), t.files[1].data.end()), test::ReadAll(kModules + "/alpha_page.html"));
  // Named() upper-cases its argument, so this comparison expects the compiler to store the name in
  // upper case too.
  EXPECT_EQ(t.files[2].type, ResId::Named(u"XML"));
  EXPECT_EQ(t.files[2].name, ResId::Named(u"alpha_data"));
  for (const char* input : {"alpha_ids.h", "alpha.ico", "alpha_page.html", "alpha_data.xml"}) {
    // Inputs are stored with their directory, so only the end is compared. The added slash keeps a
    // longer file name that merely ends the same way from matching.
    EXPECT_NE(std::find_if(r.inputs.begin(), r.inputs.end(),
                           [&](const std::string& s) { return s.ends_with(std::string("/") + input); }),
              r.inputs.end())
        << input;
  }
  EXPECT_FALSE(t.versionBlock.empty());
}

// The backslashes are doubled for C++, so the script itself contains \x41BC, \101 and so on. The
// bytes written as \xC3, \xE9 and \x80 in the C++ source reach the script raw.
TEST(ResourceCompiler, StringEscapesAndCodePages) {
  TempDir dir;
  const CompileResult r = CompileText(dir,
                                      "STRINGTABLE\nBEGIN\n"
                                      "1 \"\\x41BC\"\n"      // narrow \x takes two digits
                                      "2 L\"\\x41BC\"\n"     // wide \x takes four
                                      "3 \"\\101\\0629\"\n"  // octal, at most three digits
                                      "4 \"a\"\"b\"\n"       // doubled quote
                                      "5 \"\\q\\a\"\n"       // unknown escape keeps its backslash
                                      "6 \"caf\xC3\xA9\"\n"  // UTF-8 text by default
                                      "END\n"
                                      "#pragma code_page(1252)\n"
                                      "STRINGTABLE { 7 \"caf\xE9 \x80\" }\n");
  ASSERT_TRUE(r.ok) << r.error;
  const std::pair<UINT, std::u16string> cases[] = {
      {1, u"ABC"},       {2, u"\u41BC"},           {3, u"A29"}, {4, u"a\"b"}, {5, u"\\q\a"},
      {6, u"caf\u00e9"}, {7, u"caf\u00e9 \u20ac"},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(r.table.strings.at(id), text) << id;
}

// Compiles the same script, with CRLF line ends, once as UTF-8 with a byte order mark and once as
// UTF-16. Both must give the same string.
TEST(ResourceCompiler, WindowsFileForms) {
  TempDir dir;
  const std::string body = "STRINGTABLE\r\nBEGIN\r\n  1 \"caf\xC3\xA9\"\r\nEND\r\n";
  // FF FE is the byte order mark of little-endian UTF-16, so the loop below appends the low byte
  // of each unit first.
  std::string utf16 = "\xFF\xFE";
  // The braces append exactly two chars, zero bytes included: 'S' becomes 53 00. Appending through
  // a C string would stop at the zero.
  for (char16_t c : text::Utf8ToUtf16(body)) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  for (const std::string& content : {"\xEF\xBB\xBF" + body, utf16}) {
    const CompileResult r = CompileText(dir, content);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.table.strings.at(1), u"caf\u00e9");
  }
}

TEST(ResourceCompiler, PreprocessorConditionsAndDefines) {
  TempDir dir;
  // The script includes this header twice; the guard has to make the second pass empty.
  dir.Write("ids.h",
            "#ifndef IDS_H\n#define IDS_H\n"
            "#define BASE 10\n"
            "#define IDS_A (BASE + 1)\n"
            "#define MAKE(x) x\n"  // function-like, unused: fine
            "#endif\n");
  // The first condition holds, so IDS_B is 20. The later `#elif 1` must be skipped even though it
  // is true, and the #error in the #else branch must not fire. APSTUDIO_INVOKED is undefined, so
  // the TEXTINCLUDE line is dropped before parsing.
  const CompileResult r = CompileText(dir,
                                      "#include \"ids.h\"\n#include \"ids.h\"\n"
                                      "#include <windows.h>\n"  // SDK headers are built in
                                      "/* a comment\n   over lines */\n"
                                      "#if defined(BASE) && BASE > 5\n"
                                      "#define IDS_B 20\n"
                                      "#elif 1\n"
                                      "#define IDS_B 30\n"
                                      "#else\n"
                                      "#error never\n"
                                      "#endif\n"
                                      "#ifdef APSTUDIO_INVOKED\n"
                                      "TEXTINCLUDE stuff that is not parsed\n"
                                      "#endif\n"
                                      "STRINGTABLE DISCARDABLE\nLANGUAGE LANG_GERMAN, SUBLANG_GERMAN\nBEGIN\n"
                                      "IDS_A, \"a\" // trailing comment\n"
                                      "IDS_B \"b\"\n"
                                      "IDS_B + 1 \"c\"\n"
                                      "END\n");
  ASSERT_TRUE(r.ok) << r.error;
  // IDS_A expands to (10 + 1), so the id is 11. The script puts a comma after this id but not
  // after the next two, and both forms are accepted.
  EXPECT_EQ(r.table.strings.at(11), u"a");
  EXPECT_EQ(r.table.strings.at(20), u"b");
  // The id is the expression IDS_B + 1, evaluated after expansion: 20 + 1.
  EXPECT_EQ(r.table.strings.at(21), u"c");
  // The LANGUAGE line inside the STRINGTABLE sets this: SUBLANG_GERMAN (1) shifted left by 10,
  // combined with LANG_GERMAN (7), gives 0x0407.
  EXPECT_EQ(r.table.language, 0x0407);
}

// Each script holds one error, and `line` is the 1-based line where it must be reported. `message`
// may be just a part of the full text.
TEST(ResourceCompiler, ReportsErrorsWithFileAndLine) {
  struct Case {
    const char* script;
    const char* message;
    int line;
  };
  const Case cases[] = {
      {"1 TOOLBAR 16, 15\nBEGIN\nEND\n", "unknown statement 'TOOLBAR'", 1},
      {"\n\n1 DIALOGEX 0,0,10,10\nBEGIN\n  FANCY \"x\", 1, 0, 0, 1, 1\nEND\n", "unknown control statement 'FANCY'", 5},
      {"1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"x\", IDC_UNKNOWN, 0, 0, 1, 1\nEND\n", "undefined symbol 'IDC_UNKNOWN'", 3},
      {"1 DIALOG 0,0,10,10\nFROBNICATE 3\nBEGIN\nEND\n", "unknown dialog statement 'FROBNICATE'", 2},
      {"/* a\n comment */\nSTRINGTABLE\nBEGIN\n1 \"open\nEND\n", "unterminated string", 5},
      {"STRINGTABLE\nBEGIN\n1 \"a\"\n1 \"b\"\nEND\n", "string id 1 is defined twice", 4},
      {"STRINGTABLE\nBEGIN\n1 \"a\"\n", "STRINGTABLE without END", 4},
      {"#include \"nothere.h\"\n", "cannot find include file 'nothere.h'", 1},
      {"#if 1\nSTRINGTABLE { 1 \"a\" }\n", "#if without #endif", 3},
      {"#frobnicate\n", "unknown directive #frobnicate", 1},
      {"1 MENU\nBEGIN\n MENUITEM \"x\", 5, SHINY\nEND\n", "unknown menu option 'SHINY'", 3},
      {"1 ACCELERATORS\nBEGIN\n \"AB\", 5\nEND\n", "accelerator key must be one character", 3},
      {"\n7 HTML \"missing.html\"\n", "cannot find file 'missing.html'", 2},
      {"1 VERSIONINFO\nFILEVERSION 1,2\nBEGIN\n BLOCK \"Other\"\n BEGIN\n END\nEND\n", "unknown version block", 4},
      {"STRINGTABLE\nBEGIN\n70000 \"a\"\nEND\n", "larger than 65535", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A fresh directory for each case, so a file from one script cannot satisfy a lookup in
    // another.
    TempDir dir;
    const CompileResult r = CompileText(dir, c.script);
    ASSERT_FALSE(r.ok);
    // rfind with position 0 tests just the start of the string, so the message must begin with the
    // path and the line.
    EXPECT_EQ(r.error.rfind(dir.Path("test.rc") + ":" + std::to_string(c.line) + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
}

TEST(ResourceCompiler, ErrorInIncludedFileNamesThatFile) {
  TempDir dir;
  dir.Write("ids.h", "#define A 1\n#define B\n#oops\n");
  const CompileResult r = CompileText(dir, "#include \"ids.h\"\n");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, dir.Path("ids.h") + ":3: unknown directive #oops");
}

// A library's string fragment included by a module's script shares the module's id space: an id the
// module defines as well stops the build, naming the second definition.
TEST(ResourceCompiler, StringIdOfAnIncludedFragmentCollides) {
  TempDir dir;
  dir.Write("library.rc", "STRINGTABLE\nBEGIN\n  1078 \"Value is not a hexadecimal number.\"\nEND\n");
  const CompileResult r = CompileText(dir, "#include \"library.rc\"\nSTRINGTABLE\nBEGIN\n  1078 \"Own text\"\nEND\n");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, dir.Path("test.rc") + ":4: string id 1078 is defined twice");
  // Changing just the id to 1077 makes the script compile, which shows that the clash caused the
  // failure and not the include. The fragment's own string lands in the same table.
  const CompileResult fine =
      CompileText(dir, "#include \"library.rc\"\nSTRINGTABLE\nBEGIN\n  1077 \"Own text\"\nEND\n");
  ASSERT_TRUE(fine.ok) << fine.error;
  EXPECT_EQ(fine.table.strings.at(1078), u"Value is not a hexadecimal number.");
}

// Covers the forms the alpha script test does not check: MENUEX with type, state and help id, a
// plain DIALOG in braces, and control statements with their default styles.
TEST(ResourceCompiler, MenuExAndDialogVariants) {
  TempDir dir;
  const CompileResult r =
      CompileText(dir,
                  "1 MENUEX\nBEGIN\n"
                  "  POPUP \"&Edit\", 10, MFT_STRING, MFS_ENABLED, 77\n"
                  "  BEGIN\n"
                  "    MENUITEM \"&Copy\", 11, MFT_RADIOCHECK, MFS_CHECKED | MFS_DEFAULT\n"
                  "    MENUITEM \"\", 0, MFT_SEPARATOR\n"
                  "  END\n"
                  "END\n"
                  "2 DIALOG 1, 2, 3, 4\n"
                  "CLASS \"MyDialog\"\nMENU 1\n"
                  "{\n"
                  "  CONTROL \"t\", 5, BUTTON, BS_AUTORADIOBUTTON | NOT WS_VISIBLE, 1, 2, 3, 4, WS_EX_STATICEDGE\n"
                  "  COMBOBOX 6, 1, 2, 3, 4, CBS_DROPDOWNLIST | WS_VSCROLL\n"
                  "  LISTBOX 7, 1, 2, 3, 4\n"
                  "  GROUPBOX \"g\", 8, 1, 2, 3, 4\n"
                  "  RTEXT \"r\", 9, 1, 2, 3, 4\n"
                  "  CTEXT \"c\", 10, 1, 2, 3, 4, SS_SUNKEN\n"
                  "  RADIOBUTTON \"rb\", 11, 1, 2, 3, 4\n"
                  "  AUTORADIOBUTTON \"arb\", 12, 1, 2, 3, 4, NOT WS_TABSTOP\n"
                  "  CHECKBOX \"cb\", 13, 1, 2, 3, 4\n"
                  "  SCROLLBAR 14, 1, 2, 3, 4, SBS_VERT\n"
                  "}\n");
  ASSERT_TRUE(r.ok) << r.error;
  // at() throws when the element is missing, so the test fails instead of reading past the end.
  const MenuItem& edit = r.table.menus.at(0).items.at(0);
  EXPECT_TRUE(r.table.menus[0].extended);
  EXPECT_EQ(edit.id, 10u);
  EXPECT_EQ(edit.helpId, 77u);
  // MFT_STRING and MFS_ENABLED are zero in Windows, so the popup flag is the only one left.
  EXPECT_EQ(edit.flags, kMenuPopup);
  EXPECT_EQ(edit.children.at(0).flags, kMenuRadioCheck | kMenuChecked | kMenuDefault);
  EXPECT_TRUE(edit.children.at(1).IsSeparator());

  const DialogTemplate& d = r.table.dialogs.at(0);
  EXPECT_FALSE(d.extended);
  // 0x80000000, 0x00800000 and 0x00080000 add up to this value. The script has no STYLE line, so
  // the default applies unchanged.
  EXPECT_EQ(d.style, 0x80880000u);  // the default WS_POPUP | WS_BORDER | WS_SYSMENU, no caption, no font
  EXPECT_EQ(d.className, u"MyDialog");
  EXPECT_EQ(d.menu, ResId(1));
  // In script order. The first row is WS_CHILD (0x40000000) plus BS_AUTORADIOBUTTON (9): NOT
  // WS_VISIBLE has cleared 0x10000000. The CTEXT row, 0x50021001, combines the defaults with
  // SS_SUNKEN (0x1000), so a written style adds to them instead of replacing them. The
  // AUTORADIOBUTTON row must lack 0x00010000 because of NOT WS_TABSTOP.
  const std::pair<const char16_t*, DWORD> controls[] = {
      {u"BUTTON", 0x40000009}, {u"COMBOBOX", 0x50210003},  {u"LISTBOX", 0x50800001}, {u"BUTTON", 0x50000007},
      {u"STATIC", 0x50020002}, {u"STATIC", 0x50021001},    {u"BUTTON", 0x50010004},  {u"BUTTON", 0x50000009},
      {u"BUTTON", 0x50010002}, {u"SCROLLBAR", 0x50000001},
  };
  ASSERT_EQ(d.controls.size(), std::size(controls));
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    EXPECT_EQ(d.controls[i].className, controls[i].first) << i;
    EXPECT_EQ(d.controls[i].style, controls[i].second) << i;
  }
  // WS_EX_STATICEDGE, given after the rectangle in the CONTROL statement, belongs in the extended
  // style and not in `style`.
  EXPECT_EQ(d.controls[0].exStyle, 0x00020000u);
}

// Resource types can be a quoted name, a number, a bare word or a built-in keyword, and the file
// name may be quoted or bare.
TEST(ResourceCompiler, FileResourceTypes) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("sub"));
  dir.Write("sub/b.bmp", "BM");
  dir.Write("a.xsl", "xsl");
  dir.Write("a.bin", "bin");
  dir.Write("a.zip", "PK");
  // The four backslashes of the bitmap line become two in the script and one after its escape is
  // read. The resulting sub\b.bmp has to find sub/b.bmp on disk.
  const CompileResult r = CompileText(dir,
                                      "1 \"Xsl\" \"a.xsl\"\n"
                                      "2 300 \"a.bin\"\n"
                                      "3 ZIP a.zip\n"                            // bare file name
                                      "4 BITMAP DISCARDABLE \"sub\\\\b.bmp\"\n"  // Windows separator
                                      "IDR_CUR CURSOR \"a.bin\"\n"
                                      "5 RCDATA \"a.bin\"\n");
  ASSERT_TRUE(r.ok) << r.error;
  const std::pair<ResId, std::string> expected[] = {
      {ResId::Named(u"XSL"), "xsl"}, {ResId(300), "bin"},         {ResId::Named(u"ZIP"), "PK"},
      {ResId(kTypeBitmap), "BM"},    {ResId(kTypeCursor), "bin"}, {ResId(kTypeRcData), "bin"},
  };
  ASSERT_EQ(r.table.files.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(r.table.files[i].type, expected[i].first) << i;
    // The bytes are stored as they are in the file: the two-byte bitmap "BM" is neither checked
    // for a full header nor stripped of one.
    EXPECT_EQ(std::string(r.table.files[i].data.begin(), r.table.files[i].data.end()), expected[i].second) << i;
  }
  // IDR_CUR is not defined as a number in this script, so it becomes a resource name instead of an
  // error.
  EXPECT_EQ(r.table.files[4].name, ResId::Named(u"IDR_CUR"));
}

// Encodes a real table, decodes it again and then feeds the decoder damaged versions of the same
// bytes.
TEST(ResourceTableCodec, RoundTripsAndRejectsEveryTruncation) {
  const CompileResult r = CompileScript(kModules + "/alpha.rc");
  ASSERT_TRUE(r.ok) << r.error;
  const std::vector<BYTE> encoded = EncodeTable(r.table);
  ResourceTable decoded;
  ASSERT_TRUE(DecodeTable(encoded, decoded));
  // Encoding the decoded table again and comparing bytes covers all encoded fields at once,
  // without an equality operator on the resource types.
  EXPECT_EQ(EncodeTable(decoded), encoded);
  EXPECT_EQ(decoded.strings, r.table.strings);
  EXPECT_EQ(decoded.dialogs.at(0).controls.at(3).className, u"SysListView32");
  // Stops one byte short of the full length, because the complete image is valid. The prefix of
  // length 0 is included.
  for (std::size_t n = 0; n < encoded.size(); ++n) {
    // Each prefix lives in its own exactly-sized buffer, so reading past it is caught by the sanitizers.
    const std::vector<BYTE> prefix(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_FALSE(DecodeTable(prefix, decoded)) << n;
  }
  // Elements in their smallest encoding at the very end are not mistaken for a short image.
  ResourceTable minimal;
  // At 36 bytes each the controls take 720 bytes, and 16 more follow for the last three counts and
  // the empty version block. A minimum of 37 in the decoder would allow 736 / 37 = 19 controls and
  // reject this valid table, so a unit that is too large shows up here.
  minimal.dialogs.emplace_back().controls.resize(20);
  ASSERT_TRUE(DecodeTable(EncodeTable(minimal), decoded));
  EXPECT_EQ(decoded.dialogs.at(0).controls.size(), 20u);
  // A count that claims more elements than bytes remain fails without allocating for them.
  std::vector<BYTE> hostile = encoded;
  // Offset 10 follows the magic (4 bytes), the version (4) and the language (2). With the byte set
  // below, the count reads as 0x7FFFFFFF, far more than the remaining bytes can hold.
  hostile[10] = hostile[11] = hostile[12] = 0xFF;  // string count
  hostile[13] = 0x7F;
  EXPECT_FALSE(DecodeTable(hostile, decoded));
}

// Runs the host tool on scripts with a known error. It must exit with 1, name the file and line on
// stderr and leave no output file, so a later build step cannot pick up an incomplete one.
TEST(ResourceCompilerTool, BuildTimeCheckFailsWithFileAndLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"missing_file.rc", "missing_file.rc:7: cannot find file 'no_such_icon.ico'"},
      {"syntax_error.rc", "syntax_error.rc:9: unknown control statement 'FANCYBUTTON'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir dir;
    const test::RunResult run =
        test::Run({KORVEL_RC, "--output", dir.Path("out.cpp"), std::string(RES_TEST_SCRIPTS) + "/" + c.script}, dir);
    EXPECT_EQ(run.exitCode, 1);
    // Searches for a part of the output because the directory in front of the file name depends on
    // where the sources are.
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.cpp")));
  }
}

// Checks the generated source and the dependency file of a successful run, and then a wrong
// command line.
TEST(ResourceCompilerTool, WritesSourceAndDependencies) {
  TempDir dir;
  const test::RunResult run = test::Run({KORVEL_RC, "--name", "alpha", "--output", dir.Path("out.cpp"), "--depfile",
                                         dir.Path("out.d"), kModules + "/alpha.rc"},
                                        dir);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string source = test::ReadAll(dir.Path("out.cpp"));
  EXPECT_NE(source.find("section(\".korvel_version\")"), std::string::npos);
  EXPECT_EQ(source.find("SetProcessModule"), std::string::npos);  // not a program
  const std::string deps = test::ReadAll(dir.Path("out.d"));
  // The dependency file is a make rule, so it has to start with the output path and a colon; the
  // inputs follow as prerequisites.
  EXPECT_EQ(deps.rfind(dir.Path("out.cpp") + ":", 0), 0u);
  // The main script is listed along with the header and the files it embeds, so that a change to
  // one of them makes the output out of date.
  for (const char* input : {"alpha.rc", "alpha_ids.h", "alpha.ico", "alpha_page.html", "alpha_data.xml"}) {
    EXPECT_NE(deps.find(std::string("/") + input), std::string::npos) << input;
  }
  // --output without a value is a usage error with exit code 2, distinct from the 1 used for
  // errors in a script.
  EXPECT_EQ(test::Run({KORVEL_RC, "--output"}, dir).exitCode, 2);
}

}  // namespace
}  // namespace korvel::resources
