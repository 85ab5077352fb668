// The frame's settings file "Settings.xml", which the user can edit or receive: read into its parts and the
// options read from the container part into the options tree. A read never crashes, and the options that
// were read write out and read back.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/XmlReader.h"
#include "frame/options/OptionsManager.h"
#include "frame/project_file/XmlProjectFile.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CXmlProjectFile file;
  std::istringstream stream{std::string(korvel::fuzz::Text(data, size))};
  if (!file.ReadDocument(stream)) return 0;
  CXmlReader container;
  if (!file.GetContainerData(container)) std::abort();
  COptionsManager options;
  (void)options.ReadOptions(container);
  CXmlReader written;
  written.AddElement(u"Container");
  if (!options.WriteOptions(written)) std::abort();
  // What the options wrote is read back by a fresh tree.
  written.GotoRootElement();
  COptionsManager again;
  if (!again.ReadOptions(written)) std::abort();
  return 0;
}
