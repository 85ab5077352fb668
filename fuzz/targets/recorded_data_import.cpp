// The recorded-data file's reader on arbitrary bytes, into the reference description's recorder bound to its
// dictionary: the first byte chooses the recorder's two channels or four (the two doubled), the rest is the
// file. Every path ends with a status and a recorder whose samples lie inside its memory.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/recorded_data/RecordedData.h"
#include "platform/archive/archive.h"

namespace {

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The first recorder image of the stored list (each after its 32-bit length).
const std::string& RecorderImage() {
  static const std::string image = [] {
    const std::string list = FileBytes(REFERENCE_RECORDER_IMAGES);
    if (list.size() < 4) return std::string();
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(list[static_cast<std::size_t>(i)]);
    return list.substr(4, size);
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string dictionaryImage = FileBytes(REFERENCE_DICTIONARY_IMAGE);
  CParameterDictionary dictionary;
  if (!korvel::archive::LoadFromBytes(Bytes(dictionaryImage), [&](CArchive& ar) { dictionary.Serialize(ar); }))
    return 0;
  dictionary.ResolveReferences();
  CDataRecorder recorder;
  if (!korvel::description::ReadDataRecorderImage(Bytes(RecorderImage()), recorder)) return 0;
  if ((data[0] & 1) != 0) {
    for (std::int32_t number = 2; number < 4; ++number) {
      CRecorderChannel extra(*recorder.GetChannel(static_cast<std::size_t>(number - 2)));
      extra.Set(u"RC_extra", number, extra.GetLabels(), *extra.GetSelector());
      recorder.AddChannel(extra);
    }
  }
  recorder.Relink();
  recorder.Resolve(&dictionary);
  korvel::recorded_data::CDataRecorderExportImportManager manager;
  manager.SetDataRecorder(&recorder);
  std::int32_t status = -1;
  const bool imported =
      manager.ImportBytes(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), &status);
  if (imported != (status == korvel::recorded_data::kStatusOk) || status < 0 || status > 4) __builtin_trap();
  return 0;
}
