#include "platform/drivers/driver_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/text/codec.h"

namespace korvel::drivers {
namespace {

// The one table of driver names: the Windows library the design loads -> our Linux library name.
struct DriverName {
  std::string_view windows;
  std::string_view soname;
};
constexpr std::array kDriverNames{
    DriverName{"ftd2xx.dll", "libftd2xx.so"},      // FTDI D2XX (our own provider over libftdi1)
    DriverName{"hid.dll", "libhid.so"},            // USB HID
    DriverName{"setupapi.dll", "libsetupapi.so"},  // device enumeration for HID
    DriverName{"NiCan.dll", "libnican.so"},        // NI-CAN
    DriverName{"Vci11un6.dll", "libvci11un6.so"},  // IXXAT VCI V2
    DriverName{"vcinpl.dll", "libvcinpl.so"},      // IXXAT VCI V3
    DriverName{"vxlapi.dll", "libvxlapi.so"},      // Vector XL
};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitPath(const char* list) {
  std::vector<std::string> folders;
  if (list == nullptr) return folders;
  std::string_view rest(list);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

std::string DlError() {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

}  // namespace

std::string LinuxLibraryName(std::string_view windowsName) {
  for (const DriverName& entry : kDriverNames) {
    if (EqualsIgnoringCase(entry.windows, windowsName)) return std::string(entry.soname);
  }
  return {};
}

std::string TreeDriverFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&TreeDriverFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string module = info.dli_fname;
  if (module.empty()) return {};
  if (module.front() != '/') {
    // A relative name (a program started by a relative path) is relative to the working folder.
    std::array<char, 4096> cwd{};
    if (getcwd(cwd.data(), cwd.size()) == nullptr) return {};
    module = std::string(cwd.data()) + "/" + module;
  }
  const std::size_t slash = module.rfind('/');
  return module.substr(0, slash) + "/../lib/drivers";
}

CDriverLibrary::~CDriverLibrary() { Free(); }

CDriverLibrary::CDriverLibrary(CDriverLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)) {}

CDriverLibrary& CDriverLibrary::operator=(CDriverLibrary&& other) noexcept {
  if (this != &other) {
    Free();
    m_handle = std::exchange(other.m_handle, nullptr);
    m_path = std::move(other.m_path);
    m_error = std::move(other.m_error);
  }
  return *this;
}

void CDriverLibrary::Free() {
  if (m_handle != nullptr) dlclose(m_handle);
  m_handle = nullptr;
  m_path.clear();
}

bool CDriverLibrary::Load(std::u16string_view windowsName) { return Load(text::Utf16ToUtf8(windowsName)); }

bool CDriverLibrary::Load(std::string_view windowsName) {
  Free();
  m_error.clear();
  const std::string linuxName = LinuxLibraryName(windowsName);
  if (linuxName.empty()) {
    m_error = "\"" + std::string(windowsName) + "\" is not a known driver library";
    return false;
  }
  std::vector<std::string> folders = SplitPath(std::getenv("KORVEL_DRIVER_PATH"));
  if (std::string tree = TreeDriverFolder(); !tree.empty()) folders.push_back(std::move(tree));

  // A file that exists but does not load is remembered, so that the report names the real cause
  // rather than "not found" from the system search that follows.
  std::string failures;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + linuxName;
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      m_handle = handle;
      m_path = path;
      return true;
    }
    failures += "; " + DlError();
  }
  if (void* handle = dlopen(linuxName.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    m_handle = handle;
    m_path = linuxName;
    return true;
  }
  m_error = "driver library " + std::string(windowsName) + " (" + linuxName + ") could not be loaded: " + DlError() +
            failures;
  return false;
}

void* CDriverLibrary::ResolveSymbol(const char* name) {
  if (m_handle == nullptr) {
    m_error = std::string("no driver library loaded to resolve ") + name;
    return nullptr;
  }
  dlerror();
  void* address = dlsym(m_handle, name);
  if (address == nullptr) {
    const char* text = dlerror();
    m_error =
        std::string("function ") + name + " not found in " + m_path + (text != nullptr ? ": " + std::string(text) : "");
    return nullptr;
  }
  m_error.clear();
  return address;
}

}  // namespace korvel::drivers
