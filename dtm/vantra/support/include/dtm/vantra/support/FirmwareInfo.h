#pragma once
// The summary of one firmware of a firmware package: its four version words and the files its manifest
// lists. A plain copyable value: the application adjustment copies the caller's object and hands it to
// every manager it adjusts.
#include <cstdint>
#include <string>
#include <vector>

class CFirmwareInfo {
 public:
  std::uint16_t m_wSoftwareVersion = 0;
  std::uint16_t m_wHardwareVersion = 0;
  std::uint16_t m_wApplicationNumber = 0;
  std::uint16_t m_wApplicationVersion = 0;
  std::vector<std::u16string> m_Files;             // firmware images
  std::vector<std::u16string> m_DescriptionFiles;  // device descriptions and documents

  bool operator==(const CFirmwareInfo&) const = default;
};
