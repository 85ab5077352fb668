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

}  // namespace korvel::fdt
