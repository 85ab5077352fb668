// The device description reader on arbitrary text, for the sections around the application process:
// identity, device manager (errors, inputs and outputs, data recorders with triggers, user levels) and
// hardware, then the whole link step and a copy and resolution of every recorder.
#include <cstdint>
#include <string>

#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(korvel::fuzz::Text(data, size));
  CEddFile reader;
  if (!reader.LoadFromMemory(text.c_str(), static_cast<int>(text.size()))) return 0;
  CDeviceIdentity identity;
  CDeviceManager manager;
  CDeviceHardware hardware;
  CApplicationProcess process;
  if (!reader.ReadDeviceDescriptionProfile(u"en", nullptr, &identity, &manager, &hardware, &process)) return 0;
  reader.ReadDeviceIdentity(&identity);
  reader.ReadDeviceManager(&manager);
  reader.ReadDeviceHardware(&hardware);
  reader.ReadApplicationProcess(&process);
  reader.LinkParts(&identity, &manager, &hardware, &process);
  for (const auto& recorder : manager.GetDataRecorders()->GetRecorders()) {
    CDataRecorder copy(*recorder);
    copy.Resolve(process.GetDictionary());
    const std::vector<std::uint8_t> image = korvel::description::WriteDataRecorderImage(copy);
    CDataRecorder read;
    korvel::description::ReadDataRecorderImage(image, read);
  }
  for (const auto& set : manager.GetInputsOutputsList()->GetSets()) set->Resolve(process.GetDictionary());
  return 0;
}
