#include "testing/wire_capture/WireCapture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace korvel::testing {

namespace {

// The program's name and its "--gtest_filter" argument, made safe for a file name.
std::string CaptureFileName() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string program;
  std::string filter;
  std::size_t start = 0;
  for (std::size_t end = all.find('\0'); end != std::string::npos; start = end + 1, end = all.find('\0', start)) {
    const std::string argument = all.substr(start, end - start);
    if (start == 0) {
      program = argument.substr(argument.rfind('/') == std::string::npos ? 0 : argument.rfind('/') + 1);
    } else if (argument.rfind("--gtest_filter=", 0) == 0) {
      filter = argument.substr(15);
    }
  }
  std::string name = program + (filter.empty() ? "" : "." + filter);
  for (char& c : name) {
    if (c == '/' || c == '*' || c == ':' || c == '?') c = '_';
  }
  return name + ".wire";
}

}  // namespace

void CaptureWire(std::string_view source, std::span<const std::uint8_t> bytes) {
  static const char* const folder = std::getenv("KORVEL_WIRE_CAPTURE");
  if (folder == nullptr || *folder == '\0') return;
  static std::mutex mutex;
  static const std::string path = std::string(folder) + "/" + CaptureFileName();
  std::ostringstream line;
  line << source;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const std::uint8_t byte : bytes) line << ' ' << kDigits[byte >> 4] << kDigits[byte & 0x0F];
  line << '\n';
  std::lock_guard lock(mutex);
  std::ofstream out(path, std::ios::app);
  out << line.str();
}

}  // namespace korvel::testing
