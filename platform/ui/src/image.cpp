#include "platform/ui/image.h"

#include <QBuffer>
#include <QImageReader>

namespace korvel::ui {

bool AnimatedImage::Read(QImageReader& reader) {
  frames_.clear();
  delays_.clear();
  loops_ = reader.loopCount() < 0 ? 0 : reader.loopCount();
  int expected = reader.imageCount();
  while (expected <= 0 || static_cast<int>(frames_.size()) < expected) {
    QImage frame = reader.read();
    if (frame.isNull()) break;
    frames_.push_back(frame.convertToFormat(QImage::Format_ARGB32));
    delays_.push_back(std::max(0, reader.nextImageDelay()));
  }
  return !frames_.empty();
}

bool AnimatedImage::LoadFromData(const BYTE* data, std::size_t size) {
  if (!data || size == 0) return false;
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

}  // namespace korvel::ui
