#include "dtm/vantra/parameters/ArchiveRecords.h"

namespace korvel::parameters {

namespace {
// The shortest stored string: an empty one in the narrow form that loading also accepts (one length
// byte). Element minimums must not exceed what a valid record may hold.
constexpr std::size_t kMinStringBytes = 1;
thread_local int t_nesting = 0;
}  // namespace

NestingGuard::NestingGuard() {
  if (t_nesting >= kMaxRecordNesting) throw CArchiveException(CArchiveException::genericException);
  ++t_nesting;
}

NestingGuard::~NestingGuard() { --t_nesting; }

std::int32_t ReadCount(CArchive& ar, std::size_t minElementBytes) {
  const std::int32_t count = ReadInt32(ar);
  if (count < 0) throw CArchiveException(CArchiveException::endOfFile);
  ar.EnsureAvailable(static_cast<ULONGLONG>(count) * (minElementBytes == 0 ? 1 : minElementBytes));
  return count;
}

void WriteStringList(CArchive& ar, const std::vector<std::u16string>& list) {
  WriteInt32(ar, static_cast<std::int32_t>(list.size()));
  for (const auto& text : list) ar.WriteWideString(text);
}

void ReadStringList(CArchive& ar, std::vector<std::u16string>& list) {
  list.clear();
  const std::int32_t count = ReadCount(ar, kMinStringBytes);
  list.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) list.push_back(ar.ReadWideString());
}

void WriteCallbackList(CArchive& ar, std::span<const CallbackShape> callbacks) {
  WriteInt32(ar, static_cast<std::int32_t>(callbacks.size()));
  for (const CallbackShape& shape : callbacks) {
    for (const std::size_t count : {shape.observedEntries, shape.watchedEntries, shape.observedMembers}) {
      WriteInt32(ar, static_cast<std::int32_t>(count));
      for (std::size_t i = 0; i < count; ++i) ar << static_cast<ULONGLONG>(0);
    }
  }
}

void SkipCallbackList(CArchive& ar) {
  const std::int32_t callbacks = ReadCount(ar, 3 * sizeof(std::int32_t));
  for (std::int32_t c = 0; c < callbacks; ++c) {
    for (int list = 0; list < 3; ++list) {
      const std::int32_t count = ReadCount(ar, sizeof(ULONGLONG));
      ar.ReadBytes(static_cast<ULONGLONG>(count) * sizeof(ULONGLONG));
    }
  }
}

}  // namespace korvel::parameters
