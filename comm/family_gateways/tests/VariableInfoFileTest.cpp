// The PLC variable file: where it is found in a program's directory tree, and what its variables read as.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "comm/family_gateways/VariableInfoFile.h"
#include "testing/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using korvel::testing::TempFolder;

const std::string& Sample() {
  static const std::string content = korvel::testing::ReadFile(PLC_DATA "/VariableInfo.xml");
  return content;
}

CStdStr<WCHAR> Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text.c_str())); }

std::string Found(const std::string& directory) {
  CStdStr<WCHAR> path;
  if (!CVariableInfoFile::FindFile(Wide(directory), &path)) return "";
  return WideToUtf8(path).c_str();
}

TEST(VariableInfoFile, TheFileIsFoundDepthFirstInNameOrder) {
  ASSERT_FALSE(Sample().empty());
  TempFolder tree;
  // "a" comes before "B" without regard to case, though after it in byte order; in "a" the file of
  // another letter case is met first and passed over.
  tree.Write("B/VariableInfo.xml", Sample());
  tree.Write("a/z/VariableInfo.xml", Sample());
  tree.Write("a/variableinfo.xml", Sample());
  EXPECT_EQ(Found(tree.Path()), tree.File("a/z/VariableInfo.xml"));

  // A directory given with the separators of a stored Windows path.
  std::string stored = tree.File("B");
  std::replace(stored.begin(), stored.end(), '/', '\\');
  EXPECT_EQ(Found(stored + "\\"), tree.File("B/VariableInfo.xml"));

  TempFolder onlyOtherCase;
  onlyOtherCase.Write("x/VARIABLEINFO.XML", Sample());
  onlyOtherCase.Write("MyVariableInfo.xml.bak", Sample());
  EXPECT_EQ(Found(onlyOtherCase.Path()), "");
  EXPECT_EQ(Found(onlyOtherCase.File("missing")), "");
}

TEST(VariableInfoFile, LinkLoopsAndDeepTreesEndTheSearch) {
  TempFolder tree;
  tree.Write("a/placeholder.txt", "");
  fs::create_directory_symlink(tree.Path(), tree.File("a/loop"));
  EXPECT_EQ(Found(tree.Path()), "") << "the search ends although the link leads back";

  // The file behind a linked directory is not reached either; one below the depth limit is not looked for.
  TempFolder linked;
  linked.Write("real/VariableInfo.xml", Sample());
  TempFolder viaLink;
  fs::create_directory_symlink(linked.File("real"), viaLink.File("link"));
  EXPECT_EQ(Found(viaLink.Path()), "");
  std::string deep;
  for (int i = 0; i <= CVariableInfoFile::kMaxDepth; ++i) deep += "d/";
  TempFolder tooDeep;
  tooDeep.Write(deep + "VariableInfo.xml", Sample());
  EXPECT_EQ(Found(tooDeep.Path()), "");
  tooDeep.Write(deep.substr(2) + "VariableInfo.xml", Sample());
  EXPECT_EQ(Found(tooDeep.Path()), tooDeep.File(deep.substr(2) + "VariableInfo.xml"));
}

TEST(VariableInfoFile, VariablesReadAndFoundByName) {
  TempFolder tree;
  tree.Write("prog/VariableInfo.xml", Sample());
  CVariableInfoFile file;
  ASSERT_TRUE(file.Load(Wide(tree.Path())));
  ASSERT_EQ(file.Variables().size(), 7u) << "the other elements are skipped";
  const struct {
    const char* name;
    const char16_t* type;
    std::int64_t address;
  } rows[] = {
      {"Speed", u"INT", 0x10},                                                       // the first of two with this name
      {"Position", u"DINT", 0x2A0}, {"Enable", u"BOOL", 0},                          // no "SelectionAddress"
      {"Offset", u"DINT", -5},      {"Größe", u"REAL", 300}, {"speed", u"UINT", 7},  // names are case-sensitive
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CVariable* variable = file.FindVariable(Wide(row.name));
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->m_Type, CStdStr<WCHAR>(row.type));
    EXPECT_EQ(variable->m_SelectionAddress, row.address);
  }
  EXPECT_EQ(file.FindVariable(u"Spee"), nullptr);
  EXPECT_EQ(file.FindVariable(u""), nullptr);

  // A second load appends.
  ASSERT_TRUE(file.Load(Wide(tree.Path())));
  EXPECT_EQ(file.Variables().size(), 14u);
  CVariableInfoFile empty;
  EXPECT_FALSE(empty.Load(Wide(tree.File("nothing"))));
  EXPECT_TRUE(empty.Variables().empty());
}

}  // namespace
