// The device description reader on arbitrary text: the one load operation (with and without the security
// code check), then step by step the security code check, the profile, the application process with every
// section reader, and the link step.
#include <cstdint>
#include <string>

#include "common/StdString.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/description/ProgressWindow.h"
#include "fuzz_util.h"

namespace {

class NullProgress : public IProgressWindow {
 public:
  void SetTitleText(const std::u16string&) override {}
  void SetProcessingText(const std::u16string&) override {}
  void PostMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(korvel::fuzz::Text(data, size));
  korvel::description::DescriptionLoadOptions options;
  options.checkSecurityCode = size % 2 == 1;
  std::u16string error;
  korvel::description::LoadDeviceDescriptionBytes(text, options, &error);
  CEddFile reader;
  if (!reader.LoadFromMemory(text.c_str(), static_cast<int>(text.size()))) return 0;
  reader.CheckProfileSecurityCode(Utf8ToWide(CStdStr<char>(text)));
  NullProgress progress;
  CApplicationProcess process;
  if (!reader.ReadDeviceDescriptionProfile(u"de", &progress, nullptr, nullptr, nullptr, &process)) return 0;
  reader.ReadApplicationProcess(&process);
  reader.LinkApplicationProcess(&process);
  reader.LinkParts(nullptr, nullptr, nullptr, &process);
  return 0;
}
