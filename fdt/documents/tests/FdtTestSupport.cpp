#include "FdtTestSupport.h"

#include <gtest/gtest.h>

#include "common/XmlWinParser.h"
#include "fdt/documents/FdtXml.h"
#include "testing/support/TempFolder.h"

namespace fdt_test {

std::u16string Take(BSTR text) {
  std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return result;
}

std::u16string Written(const std::function<bool(BSTR*)>& writer) {
  BSTR text = nullptr;
  EXPECT_TRUE(writer(&text));
  return Take(text);
}

std::string DataPath(const std::string& name) { return std::string(FDT_TEST_DATA) + "/" + name; }

std::string DataBytes(const std::string& name) {
  const std::string bytes = korvel::testing::ReadFile(DataPath(name));
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

std::u16string DataText(const std::string& name) { return Utf8ToWide(CStdStr<char>(DataBytes(name))); }

bool ParsesWithDom(const std::u16string& text) {
  try {
    CXmlWinParser parser;
    return parser.LoadXml(text);
  } catch (const korvel::common::XmlDomError&) {
    return false;
  }
}

void ExpectGolden(const std::string& name, const std::u16string& text) {
  EXPECT_EQ(WideToUtf8(CStdStr<WCHAR>(text)), korvel::testing::ReadFile(DataPath("golden/" + name))) << name;
  EXPECT_TRUE(ParsesWithDom(text)) << name;
}

Bstr::Bstr(const std::u16string& text) : m_text(korvel::com::NewBstr(text)) {}
Bstr::~Bstr() { SysFreeString(m_text); }

}  // namespace fdt_test
