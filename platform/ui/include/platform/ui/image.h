#pragma once
// Images of every format the system shows (PNG, JPEG, GIF, BMP, ICO), including animated GIFs, with
// their frames and delays decoded up front.
#include <QImage>
#include <QImageReader>
#include <span>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/text/wintypes.h"
#include "platform/ui/types.h"

namespace korvel::ui {

class AnimatedImage {
 public:
  // The most a picture may hold decoded, all its frames together, and the most frames it may have: a file
  // of a kilobyte can describe a canvas of millions of pixels, repeated frame after frame.
  static constexpr qint64 kMaxDecodedBytes = qint64{256} << 20;
  static constexpr int kMaxFrames = 1000;

  // False for data no image reader accepts and for a picture beyond the limits, which is refused before
  // the frame that would pass them is decoded (Refusal() then says why); a still image loads as one
  // frame.
  bool LoadFromData(const BYTE* data, std::size_t size);
  bool LoadFromFile(const std::string& path);
  // Why the last load gave no picture; empty after a load that did.
  const std::u16string& Refusal() const { return refusal_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  const QImage& Frame(int index) const { return frames_.at(static_cast<std::size_t>(index)); }
  // Milliseconds the frame stays before the next.
  int Delay(int index) const { return delays_.at(static_cast<std::size_t>(index)); }
  // 0 for endless repetition.
  int LoopCount() const { return loops_; }

 private:
  bool Read(QImageReader& reader);
  // No picture, for the reason given; false.
  bool Refuse(const std::u16string& why);
  std::vector<QImage> frames_;
  std::vector<int> delays_;
  int loops_ = 0;
  std::u16string refusal_;
};

// Icons. A handle stands for one image of an icon file (.ico) at one size. Icons are shared, as the
// platform's shared icon loading gives them: they belong to this layer, the same request gives the same
// handle, and nobody destroys them.

// The system's standard icon size (both sides).
inline constexpr int kStandardIconSize = 32;

// Whether `ico` is an icon file whose header and directory are sound: at least one image, and every
// image's bytes within the file.
bool IsSoundIconFile(std::span<const BYTE> ico);
// The icon resource `id` of `module` (null: the current module) at `cx` x `cy` pixels: the file's image of
// that size, else its nearest one scaled. Null when there is no such resource or it is no sound icon file.
HICON LoadSharedIcon(HINSTANCE module, WORD id, int cx, int cy);
// The same from an icon file's bytes, shared under `key` (which names where the bytes came from).
HICON SharedIconFromBytes(const std::string& key, std::span<const BYTE> ico, int cx, int cy);
// The image of an icon; a null image for a null handle.
QImage IconImage(HICON icon);

}  // namespace korvel::ui
