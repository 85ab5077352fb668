#pragma once
// What the FDT document tests share: texts handed out as BSTRs, the sample and golden files of tests/data,
// and a second XML parser (libxml2) that every written text must satisfy as well.
#include <functional>
#include <string>

#include "common/StdString.h"
#include "platform/com/oleauto.h"

namespace fdt_test {

// The text of a BSTR (freed here).
std::u16string Take(BSTR text);
// Runs a writer of the form bool(BSTR*) and gives its text; fails the test when the writer fails.
std::u16string Written(const std::function<bool(BSTR*)>& writer);
// A file of tests/data as UTF-8 text converted to wide characters, and as bytes.
std::u16string DataText(const std::string& name);
std::string DataBytes(const std::string& name);
std::string DataPath(const std::string& name);
// Whether libxml2 loads the text.
bool ParsesWithDom(const std::u16string& text);
// Compares a written text with the golden file tests/data/golden/<name>, byte for byte (attribute order
// and layout included), and checks that libxml2 reads it as well.
void ExpectGolden(const std::string& name, const std::u16string& text);
// A BSTR copy of a text, freed when the holder goes.
class Bstr {
 public:
  explicit Bstr(const std::u16string& text);
  ~Bstr();
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

}  // namespace fdt_test
