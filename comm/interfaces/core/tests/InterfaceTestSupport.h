#pragma once
// Shared pieces of the interface layer tests: isolated folders and reading a command's results.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "testing/support/IsolatedTest.h"
#include "testing/support/text/WideText.h"

namespace korvel::comm::testing {

using korvel::testing::ReadFile;
using korvel::testing::TempFolder;
using korvel::testing::Wide;
using IsolatedTest = korvel::testing::IsolatedEnvironment;

// Bytes of a command value as text, to compare with what a peer sent or received.
inline std::string Text(std::span<const BYTE> bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

}  // namespace korvel::comm::testing
