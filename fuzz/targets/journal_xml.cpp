// The journal XML record of a command ("Command" element with "ParameterInfo"), as journal listeners and
// the journal files hand it back.
#include <cstdint>

#include "comm/framework/core/CommandRoot.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCommandRoot command;
  if (command.ReadJournalXmlFromDocument(korvel::fuzz::Wide(data, size))) {
    // A record that reads writes again.
    CXXMLFile document;
    (void)command.WriteJournalXml(document.GetRoot(), &document, false);
    CStdStr<WCHAR> text;
    (void)document.Write(&text);
  }
  return 0;
}
