#include "platform/ui/image.h"

#include <QBuffer>
#include <QImageReader>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/text/codec.h"

namespace korvel::ui {

bool AnimatedImage::Refuse(const std::u16string& why) {
  frames_.clear();
  delays_.clear();
  refusal_ = why;
  return false;
}

bool AnimatedImage::Read(QImageReader& reader) {
  frames_.clear();
  delays_.clear();
  refusal_.clear();
  const std::u16string tooLarge = u"The picture needs more than " +
                                  korvel::text::Utf8ToUtf16(std::to_string(kMaxDecodedBytes >> 20)) +
                                  u" MB when decoded.";
  const std::u16string tooMany =
      u"The picture has more than " + korvel::text::Utf8ToUtf16(std::to_string(kMaxFrames)) + u" frames.";
  loops_ = reader.loopCount() < 0 ? 0 : reader.loopCount();
  const int expected = reader.imageCount();
  // Every frame of an animation is decoded onto the whole canvas: what the frames will take is known
  // before the first is decoded, and each one is checked before it is.
  const QSize canvas = reader.size();
  const qint64 canvasBytes = canvas.isValid() ? qint64{canvas.width()} * canvas.height() * 4 : 0;
  if (expected > kMaxFrames) return Refuse(tooMany);
  if (expected > 0 && canvasBytes > 0 && canvasBytes > kMaxDecodedBytes / expected) return Refuse(tooLarge);
  qint64 decoded = 0;
  while (expected <= 0 || static_cast<int>(frames_.size()) < expected) {
    if (decoded + canvasBytes > kMaxDecodedBytes) return Refuse(tooLarge);
    QImage frame = reader.read();
    if (frame.isNull()) break;
    if (static_cast<int>(frames_.size()) == kMaxFrames) return Refuse(tooMany);
    frame = frame.convertToFormat(QImage::Format_ARGB32);
    decoded += frame.sizeInBytes();
    if (decoded > kMaxDecodedBytes) return Refuse(tooLarge);
    frames_.push_back(std::move(frame));
    delays_.push_back(std::max(0, reader.nextImageDelay()));
  }
  if (frames_.empty()) {
    const QString error = reader.errorString();
    return Refuse(error.isEmpty() ? u"The picture cannot be read." : error.toStdU16String());
  }
  return true;
}

bool AnimatedImage::LoadFromData(const BYTE* data, std::size_t size) {
  if (!data || size == 0) return Refuse(u"The picture holds no data.");
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return Read(reader);
}

bool AnimatedImage::LoadFromFile(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  return Read(reader);
}

namespace {

DWORD ReadLe(std::span<const BYTE> bytes, std::size_t at, int count) {
  DWORD value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The decoded image of an icon file at one size: the image of exactly that size, else the smallest larger
// one, else the largest, scaled.
QImage DecodeIcon(std::span<const BYTE> ico, int cx, int cy) {
  QByteArray bytes(reinterpret_cast<const char*>(ico.data()), static_cast<qsizetype>(ico.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  QImage best;
  for (int i = 0; i < 256; ++i) {
    if (i > 0 && !reader.jumpToNextImage()) break;
    QImage image = reader.read();
    if (image.isNull()) break;
    const bool exact = image.width() == cx && image.height() == cy;
    const bool larger = image.width() >= cx && image.height() >= cy;
    const bool bestLarger = !best.isNull() && best.width() >= cx && best.height() >= cy;
    if (exact) return image.convertToFormat(QImage::Format_ARGB32);
    if (best.isNull() || (larger && (!bestLarger || image.width() < best.width())) ||
        (!larger && !bestLarger && image.width() > best.width()))
      best = image;
  }
  if (best.isNull()) return best;
  return best.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
}

struct IconStore {
  std::mutex mutex;
  std::map<std::tuple<std::string, int, int>, std::unique_ptr<QImage>> icons;
};

IconStore& Store() {
  static IconStore store;
  return store;
}

}  // namespace

bool IsSoundIconFile(std::span<const BYTE> ico) {
  if (ico.size() < 6 || ReadLe(ico, 0, 2) != 0 || ReadLe(ico, 2, 2) != 1) return false;
  const DWORD count = ReadLe(ico, 4, 2);
  if (count == 0 || ico.size() < 6 + 16 * static_cast<std::size_t>(count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    const std::uint64_t size = ReadLe(ico, entry + 8, 4), offset = ReadLe(ico, entry + 12, 4);
    if (size == 0 || offset < 6 + 16 * static_cast<std::uint64_t>(count) || offset + size > ico.size()) return false;
  }
  return true;
}

HICON SharedIconFromBytes(const std::string& key, std::span<const BYTE> ico, int cx, int cy) {
  if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return nullptr;
  IconStore& store = Store();
  std::lock_guard guard(store.mutex);
  auto& slot = store.icons[{key, cx, cy}];
  if (!slot) {
    if (!IsSoundIconFile(ico)) return nullptr;
    QImage image = DecodeIcon(ico, cx, cy);
    if (image.isNull()) return nullptr;
    slot = std::make_unique<QImage>(std::move(image));
  }
  return slot.get();
}

HICON LoadSharedIcon(HINSTANCE module, WORD id, int cx, int cy) {
  if (!module) module = korvel::resources::CurrentModule();
  const auto* file = korvel::resources::FindFile(korvel::resources::kTypeIcon, id, module);
  if (!file) return nullptr;
  const std::string key =
      "module:" + std::to_string(reinterpret_cast<std::uintptr_t>(module)) + ":" + std::to_string(id);
  return SharedIconFromBytes(key, file->data, cx, cy);
}

QImage IconImage(HICON icon) { return icon ? *static_cast<const QImage*>(icon) : QImage(); }

}  // namespace korvel::ui
