// A PLC program's variable file ("VariableInfo.xml") as the PLC gateways read it: every "Variable" of the
// root, its name, type text and selection address, then look-ups by name.
#include <cstdint>
#include <sstream>
#include <string>

#include "comm/family_gateways/VariableInfoFile.h"
#include "common/XmlReader.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CXmlReader reader;
  std::istringstream stream(std::string(korvel::fuzz::Text(data, size)));
  if (!reader.LoadStream(&stream)) return 0;
  CVariableInfoFile file;
  if (file.ReadVariables(reader)) {
    for (const auto& variable : file.Variables()) (void)file.FindVariable(variable->m_Name);
    (void)file.FindVariable(u"");
  }
  return 0;
}
