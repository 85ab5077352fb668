#pragma once
// Images of every format the system shows (PNG, JPEG, GIF, BMP, ICO), including animated GIFs, with
// their frames and delays decoded up front.
#include <QImage>
#include <QImageReader>
#include <string>
#include <vector>

#include "platform/text/wintypes.h"

namespace korvel::ui {

class AnimatedImage {
 public:
  // False for data no image reader accepts; a still image loads as one frame.
  bool LoadFromData(const BYTE* data, std::size_t size);
  bool LoadFromFile(const std::string& path);
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  const QImage& Frame(int index) const { return frames_.at(static_cast<std::size_t>(index)); }
  // Milliseconds the frame stays before the next.
  int Delay(int index) const { return delays_.at(static_cast<std::size_t>(index)); }
  // 0 for endless repetition.
  int LoopCount() const { return loops_; }

 private:
  bool Read(QImageReader& reader);
  std::vector<QImage> frames_;
  std::vector<int> delays_;
  int loops_ = 0;
};

}  // namespace korvel::ui
