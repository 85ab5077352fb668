#pragma once
// Loading vendor driver libraries by their Windows names. The driver handles name a library as the
// Windows code does ("ftd2xx.dll", "NiCan.dll", ...); one table maps those names to Linux library
// names, and the library is searched, in this order, in
//   1. the folders of $KORVEL_DRIVER_PATH (colon-separated; tests put their fake providers here),
//   2. the tree's lib/drivers/ folder: <folder of the module that contains this loader>/../lib/drivers
//      (programs live in bin/, shared modules in lib/ and test programs in tests/, all one level below
//      the tree's root; the module is found with dladdr),
//   3. the system's default search of the dynamic loader (LD_LIBRARY_PATH, ld.so.cache, ...).
// A missing library, an unknown name or a missing function is reported as a value with a readable
// text; nothing here throws or aborts.
#include <string>
#include <string_view>

#include "platform/text/wintypes.h"

namespace korvel::drivers {

// Linux file name for a Windows driver name (compared ignoring ASCII letter case), e.g.
// "ftd2xx.dll" -> "libftd2xx.so"; empty when the name is not in the table.
std::string LinuxLibraryName(std::string_view windowsName);

// The tree's driver folder (step 2 above), without a trailing slash; empty when dladdr gives no path.
std::string TreeDriverFolder();

// One loaded driver library. The library stays loaded until Free or the object's destruction
// (dlclose), like a FreeLibrary in the destructor of a Windows driver handle: function pointers
// taken from it must not outlive the object. Loaded with RTLD_NOW | RTLD_LOCAL, so a library with
// unresolved symbols fails to load instead of failing at a later call.
class CDriverLibrary {
 public:
  CDriverLibrary() = default;
  ~CDriverLibrary();
  CDriverLibrary(const CDriverLibrary&) = delete;
  CDriverLibrary& operator=(const CDriverLibrary&) = delete;
  CDriverLibrary(CDriverLibrary&& other) noexcept;
  CDriverLibrary& operator=(CDriverLibrary&& other) noexcept;

  // Loads the library of a Windows driver name (a library loaded before is freed first). False when
  // the name is unknown or no folder holds a loadable library; GetErrorText says why.
  bool Load(std::string_view windowsName);
  bool Load(std::u16string_view windowsName);
  bool IsLoaded() const { return m_handle != nullptr; }
  void Free();

  // The address of an exported symbol; null (with the error text set) when it is missing or no
  // library is loaded.
  void* ResolveSymbol(const char* name);
  // The function `name` as a pointer of type Fn*, e.g. Resolve<FT_STATUS(DWORD*)>("FT_CreateDeviceInfoList").
  template <class Fn>
  Fn* Resolve(const char* name) {
    return reinterpret_cast<Fn*>(ResolveSymbol(name));
  }

  // Text of the last failure (UTF-8), empty after a success.
  const std::string& GetErrorText() const { return m_error; }
  // The file that was loaded (a path, or the bare name when the system search found it).
  const std::string& GetPath() const { return m_path; }

 private:
  void* m_handle = nullptr;
  std::string m_path;
  std::string m_error;
};

}  // namespace korvel::drivers
