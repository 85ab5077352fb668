// The "RegisteredFirmware" part of the frame's settings file, which the user can edit or receive: the firmware
// pool reads it (opening the packages it names as data). A read never crashes, and what was registered
// writes out and reads back with the same version words.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/XmlReader.h"
#include "frame/project_file/XmlProjectFile.h"
#include "frame/shell/pool/ApplicationAdjustment.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CXmlProjectFile file;
  std::istringstream stream{std::string(korvel::fuzz::Text(data, size))};
  if (!file.ReadDocument(stream)) return 0;
  CXmlReader container;
  if (!file.GetContainerData(container)) std::abort();
  korvel::frame::CApplicationAdjustment pool;
  (void)pool.Load(container);
  CXmlReader written;
  written.AddElement(u"Container");
  if (!pool.Save(written)) std::abort();
  korvel::frame::CApplicationAdjustment again;
  if (!again.Load(written) || again.GetRecords().size() != pool.GetRecords().size()) std::abort();
  for (std::size_t i = 0; i < pool.GetRecords().size(); ++i) {
    if (!again.GetRecords()[i]->IsSameVersion(*pool.GetRecords()[i])) std::abort();
  }
  return 0;
}
