#pragma once
// Shared pieces of the interface layer tests: isolated folders and reading a command's results.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "comm/framework/core/CommandRoot.h"
#include "testing/support/IsolatedTest.h"
#include "testing/support/text/WideText.h"

namespace korvel::comm::testing {

using korvel::testing::ReadFile;
using korvel::testing::TempFolder;
using korvel::testing::Wide;
using IsolatedTest = korvel::testing::IsolatedEnvironment;

// The bytes of return parameter `index`.
inline std::string ReturnBytes(const CCommandRoot& command, std::uint32_t index) {
  const std::uint32_t length = command.GetReturnParameterLength(index);
  std::string bytes(length, '\0');
  if (length > 0) command.GetParameterInfo()->GetReturnParameterData(index, bytes.data(), length);
  return bytes;
}

inline DWORD ReturnNumber(const CCommandRoot& command, std::uint32_t index) {
  DWORD value = 0;
  command.GetParameterInfo()->GetReturnParameterData(index, &value, sizeof(value));
  return value;
}

inline std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

}  // namespace korvel::comm::testing
