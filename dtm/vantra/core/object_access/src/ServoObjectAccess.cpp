#include "dtm/vantra/core/object_access/ServoObjectAccess.h"

#include <algorithm>
#include <cstring>

#include "comm/framework/core/CommandParameters.h"

namespace korvel::dtm_vantra {

namespace {

// The parameters and return parameters of both commands, by position.
constexpr std::uint32_t kIndex = 0;
constexpr std::uint32_t kSubIndex = 1;
constexpr std::uint32_t kReadCount = 2;
constexpr std::uint32_t kWriteData = 2;
constexpr std::uint32_t kWriteCount = 3;
constexpr std::uint32_t kReturnedData = 0;
constexpr std::uint32_t kReturnedReadCount = 1;
constexpr std::uint32_t kReturnedWriteCount = 0;

}  // namespace

DWORD ServoObjectAccess::ReadAnswer::CopyTo(std::span<BYTE> buffer) const {
  const auto copied = static_cast<DWORD>(std::min(bytes.size(), buffer.size()));
  if (copied > 0) std::memcpy(buffer.data(), bytes.data(), copied);
  std::fill(buffer.begin() + copied, buffer.end(), BYTE{0});
  return copied;
}

ServoObjectAccess::ReadAnswer ServoObjectAccess::Read(CCommandRoot& command, WORD index, BYTE subIndex,
                                                      DWORD size) const {
  ReadAnswer answer;
  const bool filled = comm::CommandWriter(command)
                          .Set<WORD>(kIndex, index)
                          .Set<BYTE>(kSubIndex, subIndex)
                          .Set<DWORD>(kReadCount, size)
                          .Ok();
  answer.done = filled && m_Run(command);
  comm::CommandReader returned = comm::CommandReader::Returns(command);
  const std::span<const BYTE> came = returned.Bytes(kReturnedData);
  answer.count = std::min<DWORD>(returned.Get<DWORD>(kReturnedReadCount), static_cast<DWORD>(came.size()));
  answer.bytes = came.first(answer.count);
  return answer;
}

ServoObjectAccess::WriteAnswer ServoObjectAccess::Write(CCommandRoot& command, WORD index, BYTE subIndex,
                                                        std::span<const BYTE> data) const {
  WriteAnswer answer;
  const bool filled = comm::CommandWriter(command)
                          .Set<WORD>(kIndex, index)
                          .Set<BYTE>(kSubIndex, subIndex)
                          .Bytes(kWriteData, data)
                          .Set<DWORD>(kWriteCount, static_cast<DWORD>(data.size()))
                          .Ok();
  answer.done = filled && m_Run(command);
  answer.count = comm::CommandReader::Returns(command).Get<DWORD>(kReturnedWriteCount);
  return answer;
}

}  // namespace korvel::dtm_vantra
