#include "fdt/documents/FdtArchive.h"

namespace korvel::fdt {

LONG ReadElementCount(CArchive& ar, ULONGLONG minimumElementBytes) {
  LONG count = 0;
  ar >> count;
  if (count < 0) throw CArchiveException(CArchiveException::genericException);
  if (minimumElementBytes > 0 && static_cast<ULONGLONG>(count) > ar.GetBytesLeft() / minimumElementBytes) {
    throw CArchiveException(CArchiveException::endOfFile);
  }
  return count;
}

void WriteElementCount(CArchive& ar, std::size_t count) { ar << static_cast<LONG>(count); }

void WriteTexts(CArchive& ar, std::initializer_list<const std::u16string*> texts) {
  for (const std::u16string* text : texts) WriteStdStr(ar, *text);
}

std::vector<std::u16string> ReadTexts(CArchive& ar, std::size_t count) {
  std::vector<std::u16string> texts(count);
  for (std::u16string& text : texts) ReadStdStr(ar, text);
  return texts;
}

void SerializeTexts(CArchive& ar, std::initializer_list<std::u16string*> texts) {
  if (ar.IsStoring()) {
    for (const std::u16string* text : texts) WriteStdStr(ar, *text);
    return;
  }
  std::vector<std::u16string> loaded = ReadTexts(ar, texts.size());
  std::size_t i = 0;
  for (std::u16string* text : texts) *text = std::move(loaded[i++]);
}

}  // namespace korvel::fdt
