#pragma once
// A firmware package for the simulated controller's hardware and application whose code image rewrites the
// boot block (from 0x0000) and the program block (from 0x1000), each closed by its CRC section: what the
// end-to-end downloads send to the simulator and to the test controller program.
#include <cstdint>
#include <string>

namespace korvel::testing::flash {

// The image's boot version.
inline constexpr std::uint16_t kDownloadBootVersion = 9;

// Writes the package with software version `software` to `path`; false when it could not be written.
bool WriteDownloadPackage(const std::string& path, std::uint16_t software);

}  // namespace korvel::testing::flash
