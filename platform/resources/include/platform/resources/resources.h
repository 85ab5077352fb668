#pragma once
// A module's resources: the string table, dialog templates, menus, accelerator tables, file resources
// (icons, bitmaps, HTML/XML/ZIP and other custom types) and the version record, written in the module's
// resource script and embedded into the module at build time by korvel_add_resources (cmake/Resources.cmake).
//
// String ids are per module and collide between modules, so every lookup names a module: a handle that
// code obtains from inside its own module with korvel::resources::ThisModule(), or the thread's current
// module (set by a ModuleGuard) when the handle is null. The runtime is one shared library per process,
// so the current module and the loaded language packs are the same for every module of the process.
//
// Everything a lookup returns is owned by the runtime and stays valid until the process ends (modules are
// never unloaded, and a replaced language pack is kept alive for the pointers already handed out).
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/wintypes.h"

#include "platform_resources_export.h"

// Opaque module handle, the same type the window layer uses.
using HINSTANCE = void*;
using HMODULE = void*;

// A resource id travels in a text-pointer argument: a pointer value below 0x10000 is an id, not a text.
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#endif

namespace korvel::resources {

// Numeric resource types (the Windows numbers; the script keywords ICON, BITMAP, CURSOR, HTML, RCDATA
// store their files under these). ICON and CURSOR keep the whole .ico/.cur file in one resource.
inline constexpr WORD kTypeCursor = 1, kTypeBitmap = 2, kTypeIcon = 3, kTypeMenu = 4, kTypeDialog = 5, kTypeString = 6,
                      kTypeAccelerator = 9, kTypeRcData = 10, kTypeVersion = 16, kTypeHtml = 23, kTypeManifest = 24;

// A resource name: a 16-bit id or a name. Names compare without regard to ASCII case and are stored in
// upper case, as the script compiler of the original platform keeps them. A name of the form "#123" is id 123.
struct ResId {
  WORD id = 0;
  std::u16string name;  // empty for an id

  ResId() = default;
  ResId(WORD value) : id(value) {}  // NOLINT: ids convert implicitly, as MAKEINTRESOURCE does
  // A text pointer below 0x10000 is taken as an id; null gives id 0.
  PLATFORM_RESOURCES_API ResId(const WCHAR* text);  // NOLINT
  PLATFORM_RESOURCES_API static ResId Named(std::u16string_view name);
  bool IsName() const { return !name.empty(); }
  bool operator==(const ResId& other) const { return id == other.id && name == other.name; }
  bool operator<(const ResId& other) const {
    return IsName() != other.IsName() ? !IsName() : (IsName() ? name < other.name : id < other.id);
  }
};

// One control of a dialog template. Styles already include the statement's default styles
// (WS_CHILD | WS_VISIBLE and, e.g., BS_DEFPUSHBUTTON | WS_TABSTOP for DEFPUSHBUTTON).
struct DialogControl {
  std::u16string className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or a custom class
  std::u16string text;       // the control's text; empty when it is a resource reference
  ResId textResource;        // an icon/bitmap named by id or name (ICON statements, SS_ICON controls)
  bool textIsResource = false;
  INT id = 0;                          // -1 for IDC_STATIC
  SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0, exStyle = 0, helpId = 0;
};

struct DialogTemplate {
  ResId id;
  bool extended = false;  // DIALOGEX
  DWORD style = 0, exStyle = 0, helpId = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::u16string caption;
  ResId menu;                // id 0 and no name: no menu
  std::u16string className;  // empty: the standard dialog class
  WORD fontSize = 0;         // 0: no FONT statement (then DS_SETFONT is not set)
  WORD fontWeight = 0;
  bool fontItalic = false;
  BYTE fontCharset = 0;
  std::u16string fontFace;
  std::vector<DialogControl> controls;
};

// Menu item flags: the MF_/MFT_/MFS_ numbers, which do not overlap, in one field. MENU options map to
// them (GRAYED = kMenuGrayed, INACTIVE = kMenuDisabled, CHECKED, MENUBREAK, MENUBARBREAK, HELP); MENUEX
// items carry their type and state numbers as written.
inline constexpr DWORD kMenuGrayed = 0x1, kMenuDisabled = 0x2, kMenuChecked = 0x8, kMenuPopup = 0x10,
                       kMenuBarBreak = 0x20, kMenuBreak = 0x40, kMenuRadioCheck = 0x200, kMenuSeparator = 0x800,
                       kMenuDefault = 0x1000, kMenuHelp = 0x4000;

struct MenuItem {
  UINT id = 0;
  std::u16string text;             // with '&' mnemonics and "\t" accelerator texts as written
  DWORD flags = 0;                 // kMenu* bits; kMenuPopup for a POPUP, kMenuSeparator for MENUITEM SEPARATOR
  DWORD helpId = 0;                // MENUEX popups
  std::vector<MenuItem> children;  // items of a popup
  bool IsPopup() const { return (flags & kMenuPopup) != 0; }
  bool IsSeparator() const { return (flags & kMenuSeparator) != 0; }
};

struct Menu {
  ResId id;
  bool extended = false;  // MENUEX
  std::vector<MenuItem> items;
};

// Accelerator flags (the ACCEL fVirt bits).
inline constexpr BYTE kAccelVirtKey = 0x01, kAccelNoInvert = 0x02, kAccelShift = 0x04, kAccelControl = 0x08,
                      kAccelAlt = 0x10;

struct Accelerator {
  BYTE flags = 0;  // kAccel* bits
  WORD key = 0;    // a virtual-key code with kAccelVirtKey, else a character ("^C" is 3)
  WORD command = 0;
};

struct AcceleratorTable {
  ResId id;
  std::vector<Accelerator> entries;
};

struct FileResource {
  ResId type;  // kType* number or a type name ("XML", "ZIP", "XSL", ...)
  ResId name;
  std::vector<BYTE> data;  // the file's bytes as they were at build time
};

// The structured resources of one module (or of one language pack).
struct ResourceTable {
  WORD language = 0;  // the first LANGUAGE statement of the script (MAKELANGID), 0 when none
  std::map<UINT, std::u16string> strings;
  std::vector<DialogTemplate> dialogs;
  std::vector<Menu> menus;
  std::vector<AcceleratorTable> accelerators;
  std::vector<FileResource> files;
  std::vector<BYTE> versionBlock;  // the VS_VERSIONINFO bytes, empty without a VERSIONINFO statement
};

// The section of a module's file that holds its table (behind the table's length, eight bytes,
// little-endian), and the largest table a reader takes from a file.
inline constexpr char kResourceSectionName[] = ".korvel_resources";
inline constexpr std::uint64_t kMaxResourceSection = 64u << 20;

// Binary form of a table: what the build embeds into a module and what a language pack file holds.
// Decode checks every length against the bytes present and fails (returns false, `out` unspecified)
// on a damaged or hostile image.
PLATFORM_RESOURCES_API std::vector<BYTE> EncodeTable(const ResourceTable& table);
PLATFORM_RESOURCES_API bool DecodeTable(std::span<const BYTE> bytes, ResourceTable& out);

// What the generated source of a module hands the runtime: its encoded table and its version block
// (which lives in the module's .korvel_version section). The address of the image is the module handle.
struct ModuleImage {
  const BYTE* table;
  std::size_t tableSize;
  const BYTE* version;
  std::size_t versionSize;
  const char* name;  // the target name, for messages
};

// Makes a module known to the runtime and returns its handle (called once by the generated source; a
// second call with the same image returns the same handle). Lookups answer only for registered handles, so
// a stray pointer passed as a module finds nothing instead of being read. The image must stay mapped for
// the life of the process: a module with resources is never unloaded.
PLATFORM_RESOURCES_API HINSTANCE RegisterModule(const ModuleImage* image);

// The calling module's own handle. Defined (hidden) in every module's generated resource source, so code
// of a static library compiled into two modules finds each module's own table. A module that calls it
// must have korvel_add_resources.
__attribute__((visibility("hidden"))) HINSTANCE ThisModule();

// Current module of the calling thread: the innermost ModuleGuard's module, else the process module
// (the program's own, registered by its generated source), else null.
PLATFORM_RESOURCES_API HINSTANCE CurrentModule();
// Sets the thread's current module and returns the previous one (null restores the process default).
PLATFORM_RESOURCES_API HINSTANCE SetCurrentModule(HINSTANCE module);
// The program registers its module as the process default (done by the generated source of an executable).
PLATFORM_RESOURCES_API void SetProcessModule(HINSTANCE module);

// Switches the thread's current module for a scope; nested guards restore in reverse order.
class ModuleGuard {
 public:
  explicit ModuleGuard(HINSTANCE module) : previous_(SetCurrentModule(module)) {}
  ~ModuleGuard() { SetCurrentModule(previous_); }
  ModuleGuard(const ModuleGuard&) = delete;
  ModuleGuard& operator=(const ModuleGuard&) = delete;

 private:
  HINSTANCE previous_;
};

// Lookups. A null module means CurrentModule(). A module with a language pack answers from the pack first
// and from its own table for what the pack lacks. Each returns null (or false) when not found.
PLATFORM_RESOURCES_API const std::u16string* FindString(UINT id, HINSTANCE module = nullptr);
PLATFORM_RESOURCES_API bool LoadString(UINT id, std::u16string& text, HINSTANCE module = nullptr);
PLATFORM_RESOURCES_API const DialogTemplate* FindDialog(const ResId& id, HINSTANCE module = nullptr);
PLATFORM_RESOURCES_API const Menu* FindMenu(const ResId& id, HINSTANCE module = nullptr);
PLATFORM_RESOURCES_API const AcceleratorTable* FindAccelerators(const ResId& id, HINSTANCE module = nullptr);
PLATFORM_RESOURCES_API const FileResource* FindFile(const ResId& type, const ResId& name, HINSTANCE module = nullptr);
// The file resource of that type and name in a table; null when there is none.
PLATFORM_RESOURCES_API const FileResource* FindFileIn(const ResourceTable& table, const ResId& type, const ResId& name);
// Reads the resource table of another module's file as data, without loading the module (as a module is
// loaded "as a data file"): the file's resource section, bounds-checked. False, with `out` empty, for a
// file that cannot be read, is no ELF file, has no resource section or a damaged one.
PLATFORM_RESOURCES_API bool ReadModuleTable(const std::string& path, ResourceTable& out);
// The module's VS_VERSIONINFO block (language packs do not replace it); empty without one.
PLATFORM_RESOURCES_API std::span<const BYTE> FindVersionBlock(HINSTANCE module = nullptr);
// The target name the module was built as; "" for an unknown handle.
PLATFORM_RESOURCES_API const char* ModuleName(HINSTANCE module);

// Satellite language pack: a file written by `korvel_rc --pack` from a translated script (see
// korvel_add_language_pack). Loading it makes the module's lookups answer from the pack; ids the pack lacks
// still come from the module's own table, so a pack made for an older build shows the original texts of
// newer strings instead of nothing. False with a message in `error` when the file cannot be read or is not
// a valid pack; the module's lookups are then unchanged.
PLATFORM_RESOURCES_API bool LoadLanguagePack(HINSTANCE module, const std::string& path, std::string* error = nullptr);
// Back to the module's own resources.
PLATFORM_RESOURCES_API void UnloadLanguagePack(HINSTANCE module);

}  // namespace korvel::resources

// Win32-shaped string loading. hInstance null = the current module. With cchBufferMax > 0 copies at most
// cchBufferMax - 1 characters and a terminating NUL, returns the number copied (0 when not found, buffer
// set to ""). With cchBufferMax == 0 stores a read-only pointer to the resource text (not NUL-terminated
// by contract, though it is here) into *(const WCHAR**)lpBuffer and returns its length.
PLATFORM_RESOURCES_API int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
inline int LoadString(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  return LoadStringW(hInstance, uID, lpBuffer, cchBufferMax);
}
