// The frame's settings file "Settings.xml", which the user can edit or receive: read into its parts and the
// options read from the container part into the options tree. A read never crashes, the options that were
// read write out and read back, and the parts saved and read again are the parts read, with a second save
// the first byte for byte.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/XmlReader.h"
#include "frame/options/OptionsManager.h"
#include "frame/project_file/XmlProjectFile.h"
#include "fuzz_util.h"

namespace {

// The container part as the library prints it, and every DTM part.
std::string Parts(CXmlProjectFile& file) {
  CXmlReader container;
  if (!file.GetContainerData(container)) std::abort();
  CStdStr<WCHAR> printed;
  if (!container.GetDocument()->GetXmlText(printed)) std::abort();
  std::string parts = WideToUtf8(printed);
  for (std::size_t i = 0; i < file.GetDtmDataCount(); ++i) {
    const CXmlDtmProjectData* data = file.GetDtmData(i);
    if (data == nullptr) std::abort();
    parts += "\n--\n" + WideToUtf8(CStdStr<WCHAR>(data->GetSystemTag())) + "\n" + data->GetDtmElement().str() + "\n" +
             data->GetConfiguration().str();
  }
  return parts;
}

std::string Saved(const CXmlProjectFile& file) {
  std::ostringstream stream;
  if (!file.WriteDocument(stream)) std::abort();
  return stream.str();
}

}  // namespace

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

  // Saved, read and saved again: no part changes and none is left out.
  const std::string parts = Parts(file);
  const std::string first = Saved(file);
  CXmlProjectFile reread;
  std::istringstream saved{first};
  if (!reread.ReadDocument(saved) || reread.GetDtmDataCount() != file.GetDtmDataCount()) std::abort();
  if (Parts(reread) != parts || Saved(reread) != first) std::abort();
  return 0;
}
