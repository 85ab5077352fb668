// The verification's recording as a controller answers it: the sample period (8 bytes, a double), the ring
// length, the sample count and the start index (4 bytes each, signed, little-endian), the two channels' sample
// types (one byte each), then the recorder buffer. The data set is filled from it and drawn into the chart's
// model, every point mapped to pixels: no read outside the bytes received, no division by zero, no pixel from a
// value that is no number; then the chart is painted into an offscreen bitmap.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dtm/vantra/tuning/ChartModel.h"
#include "dtm/vantra/tuning/TuningSteps.h"
#include "dtm/vantra/tuning/ui/GraphWnd.h"
#include "platform/ui/app.h"

namespace {

std::int32_t Int32(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  for (int n = 0; n < 4; ++n) value |= static_cast<std::uint32_t>(bytes[n]) << (8 * n);
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvel::ui::InitApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 22;
  if (size < kHeader) return 0;
  korvel::tuning::CVerificationDataSet::Recording recording;
  std::memcpy(&recording.period, data, sizeof recording.period);
  recording.ringLength = Int32(data + 8);
  recording.count = Int32(data + 12);
  recording.startIndex = Int32(data + 16);
  recording.sampleType[0] = data[20];
  recording.sampleType[1] = data[21];
  const std::size_t bytes =
      size - kHeader < korvel::tuning::kRecordingBufferSize ? size - kHeader : korvel::tuning::kRecordingBufferSize;
  recording.buffer.assign(data + kHeader, data + kHeader + bytes);

  korvel::tuning::CVerificationDataSet set;
  const bool filled = set.Fill(recording);
  if (!filled && !set.IsEmpty()) __builtin_trap();
  if (filled && static_cast<std::int64_t>(set.GetChannel(0).size()) != (recording.count > 0 ? recording.count : 0))
    __builtin_trap();
  korvel::tuning::CGraph_GraphWnd window;
  korvel::tuning::CGraph_Chart& chart = window.Model();
  korvel::tuning::FillChart(set, chart);
  const auto layout = chart.Layout(400, 200);
  const korvel::tuning::CGraph_Transformation mapping(chart.Extent(), layout.plot);
  chart.TimeSteps(layout.plot, 40);
  for (const auto& curve : chart.Curves()) {
    for (const auto& point : curve->points) {
      int x = 0;
      int y = 0;
      mapping.TimeToPixel(point.time - curve->firstPoint.time, x);
      mapping.ValueToPixel(point.value, curve->axis, y);
    }
  }
  CDC dc;
  CBitmap bitmap;
  if (dc.CreateCompatibleDC(nullptr) && bitmap.CreateBitmap(400, 200)) {
    CBitmap* previous = dc.SelectObject(&bitmap);
    window.Paint(dc, 400, 200);
    dc.SelectObject(previous);
  }
  return 0;
}
