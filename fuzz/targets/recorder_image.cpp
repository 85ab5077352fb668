// The archive images that cross from the device DTM to the data recorder control and to the frame: the
// first byte chooses the recorder, a trigger list or the user level list, the rest is the image. A read
// never throws out of the model; whatever was read writes out and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/description/UserLevels.h"
#include "platform/archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> image(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      CDataRecorder recorder;
      if (!korvel::description::ReadDataRecorderImage(image, recorder)) return 0;
      for (const auto& channel : recorder.GetChannels()) {
        if (channel->GetRecorder() != &recorder) std::abort();
      }
      const std::vector<std::uint8_t> written = korvel::description::WriteDataRecorderImage(recorder);
      CDataRecorder again;
      if (!korvel::description::ReadDataRecorderImage(written, again)) std::abort();
      if (korvel::description::WriteDataRecorderImage(again) != written) std::abort();
      CDataRecorder copy(again);
      copy.Resolve(nullptr);
      break;
    }
    case 1: {
      CTriggerGroup group;
      if (!korvel::archive::LoadFromBytes(image, [&](CArchive& ar) { group.SerializeTriggers(ar); })) return 0;
      CTriggerGroup copy(group);
      break;
    }
    default: {
      CUserLevels levels;
      if (!korvel::description::ReadUserLevelsImage(image, levels)) return 0;
      const std::vector<std::uint8_t> written = korvel::description::WriteUserLevelsImage(levels);
      CUserLevels again;
      if (!korvel::description::ReadUserLevelsImage(written, again) ||
          korvel::description::WriteUserLevelsImage(again) != written) {
        std::abort();
      }
      break;
    }
  }
  return 0;
}
