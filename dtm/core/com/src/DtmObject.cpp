#include "dtm/core/com/DtmObject.h"

#include <string>

namespace korvel::dtm {

bool CopyStreamToText(IStream* source, std::stringstream& target) {
  if (source == nullptr) return false;
  LARGE_INTEGER start{};
  source->Seek(start, STREAM_SEEK_SET, nullptr);
  constexpr ULONG kPiece = 100;
  char piece[kPiece];
  for (;;) {
    ULONG read = 0;
    if (FAILED(source->Read(piece, kPiece, &read))) break;
    target.write(piece, read);
    if (read < kPiece) break;
  }
  target.seekg(0);
  return true;
}

bool CopyTextToStream(std::stringstream& source, IStream* target) {
  if (target == nullptr) return false;
  ULARGE_INTEGER empty{};
  target->SetSize(empty);
  LARGE_INTEGER start{};
  target->Seek(start, STREAM_SEEK_SET, nullptr);
  const std::string text = source.str();
  if (text.empty()) return true;
  ULONG written = 0;
  return SUCCEEDED(target->Write(text.data(), static_cast<ULONG>(text.size()), &written)) && written == text.size();
}

}  // namespace korvel::dtm
