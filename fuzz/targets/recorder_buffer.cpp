// The recorder's way from the device DTM's bytes to the curves: a recorder description image and the
// controller's recorder memory, split at the first "--buffer--", the memory's first twelve bytes also giving
// the samples per channel, the recorded samples and the start slot. The description is loaded into the view
// as the DTM hands it over, linked to the device's dictionary (the reference description's), the memory
// becomes the buffer's value as a read leaves it, and the channels' samples are turned into curves: no read
// past the memory, and never more points than the recording announces.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "controls/recorder/RecorderViewModel.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/com/oleauto.h"

namespace {

constexpr char kMarker[] = "--buffer--";

BSTR ByteBstr(const std::uint8_t* bytes, std::size_t size) {
  return SysAllocStringByteLen(reinterpret_cast<const char*>(bytes), static_cast<UINT>(size));
}

const std::vector<std::uint8_t>& Dictionary() {
  static const std::vector<std::uint8_t> image = [] {
    std::ifstream in(REFERENCE_DICTIONARY_IMAGE, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  return image;
}

std::uint32_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
    value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

void SetNumber(CParameterEntry* entry, std::uint32_t value) {
  if (entry == nullptr) return;
  const int size = entry->GetSize(korvel::parameters::kUnitBytes);
  if (size <= 0 || size > 8) return;
  std::uint8_t bytes[8] = {};
  for (int i = 0; i < size && i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  entry->SetValueFromData(bytes, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find(kMarker);
  if (split == std::string_view::npos) return 0;
  const std::span<const std::uint8_t> buffer(data + split + std::strlen(kMarker), size - split - std::strlen(kMarker));
  if (buffer.size() > static_cast<std::size_t>(korvel::parameters::kMaxValueBytes)) return 0;

  CRecorderViewModel view;
  BSTR dictionary = ByteBstr(Dictionary().data(), Dictionary().size());
  const bool loaded = view.SetParameterDictionaryArchive(dictionary);
  SysFreeString(dictionary);
  if (!loaded) std::abort();
  // Without a control nothing is read from a controller: the description is loaded and linked all the same.
  BSTR recorder = ByteBstr(data, split);
  view.SetRecorderArchive(recorder);
  SysFreeString(recorder);

  std::uint32_t announced = 0;
  {
    korvel::CLockGuard guard(view.DataLock());
    CDataRecorder* current = view.GetCurrentRecorder();
    CRecorderBuffer* recording = current != nullptr ? current->GetBuffer() : nullptr;
    if (recording == nullptr) return 0;
    SetNumber(recording->Get(CRecorderBuffer::kMaxNbOfSamples).GetEntry(), Word(buffer, 0));
    SetNumber(recording->Get(CRecorderBuffer::kNbOfRecordedSamples).GetEntry(), Word(buffer, 4));
    SetNumber(recording->Get(CRecorderBuffer::kStartOffset).GetEntry(), Word(buffer, 8));
    SetNumber(recording->Get(CRecorderBuffer::kSamplingPeriod).GetEntry(), 1);
    announced = Word(buffer, 4);
    // Each channel records the first parameter it offers.
    for (const auto& channel : current->GetChannels()) {
      std::vector<CParameterEntry*> offered;
      channel->CollectSelectableEntries(std::u16string(), offered);
      if (!offered.empty() && channel->GetSelector() != nullptr) {
        SetNumber(channel->GetSelector()->GetEntry(),
                  static_cast<std::uint32_t>(offered.front()->GetIndex()) << 16 | offered.front()->GetSubIndex());
      }
    }
    if (CParameterEntry* raw = recording->Get(CRecorderBuffer::kBuffer).GetEntry(); raw != nullptr && !buffer.empty()) {
      CParameterValue* value = raw->GetActualValue();
      if (value != nullptr && value->AllocateData(static_cast<int>(buffer.size()))) {
        value->SetData(static_cast<int>(buffer.size()), buffer.data());
      }
    }
  }
  for (const CRecorderViewModel::Curve& curve : view.CollectCurves()) {
    if (curve.values.size() != curve.times.size() || curve.values.size() > announced) std::abort();
  }
  return 0;
}
