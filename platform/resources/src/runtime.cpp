// Per-module resource lookup, the thread's current module and language packs.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/version/version.h"

namespace korvel::resources {
namespace {

// One registered module. `own` starts empty and is filled from the image by the first lookup.
// `pack` is null until a language pack is loaded.
struct ModuleState {
  const ModuleImage* image = nullptr;
  ResourceTable own;
  bool decoded = false;
  std::shared_ptr<const ResourceTable> pack;
};

// `mutex` guards both containers and the states inside `modules`, so lookups, registration and
// pack changes take it first.
struct Registry {
  std::mutex mutex;
  std::unordered_map<HINSTANCE, std::unique_ptr<ModuleState>> modules;
  // Packs that were replaced or unloaded stay alive: callers may still hold pointers into them.
  std::vector<std::shared_ptr<const ResourceTable>> retired;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: modules look things up during exit too
  return *registry;
}

// Null means that the thread has chosen no module, and CurrentModule() then falls back to
// `g_process`.
thread_local HINSTANCE t_current = nullptr;
std::atomic<HINSTANCE> g_process{nullptr};

// Runs `find` on the module's pack, then on its own table, under the registry lock. The tables outlive
// the lock (they are never freed), so the pointer returned stays valid.
template <typename T, typename Find>
const T* Lookup(HINSTANCE module, Find find) {
  // Null stands for the current module. If that is null too, the search below misses, because
  // RegisterModule never stores a null handle.
  if (module == nullptr) module = CurrentModule();
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  const auto it = reg.modules.find(module);
  if (it == reg.modules.end()) return nullptr;
  ModuleState& state = *it->second;
  if (!state.decoded) {
    // Set before decoding, so the image is decoded at most once, whatever the outcome. A second
    // decode would replace `own` and leave pointers handed out earlier dangling.
    state.decoded = true;
    DecodeTable({state.image->table, state.image->tableSize}, state.own);
  }
  // A pack may be partial: an entry it lacks falls through to the module's own table.
  if (state.pack) {
    if (const T* found = find(*state.pack)) return found;
  }
  return find(state.own);
}

// Scans in table order, so the first of several equal ids wins. The pointer refers into `items`
// and lasts only while that vector is unchanged.
template <typename Item>
const Item* FindById(const std::vector<Item>& items, const ResId& id) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
  return it == items.end() ? nullptr : &*it;
}

// Changes only a to z: u'a' (97) becomes u'A' (65), while a letter such as u'ä' stays as it is.
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

ResId::ResId(const WCHAR* text) {
  // Win32 passes either a small integer or a real pointer here, so this test must come before the
  // text is read. MAKEINTRESOURCE(200) gives id 200.
  if (IS_INTRESOURCE(text)) {
    id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(text));
  } else {
    *this = Named(std::u16string_view(text, text::WideLength(text)));
  }
}

// Names are stored upper-cased, so u"alpha_data" and u"ALPHA_DATA" produce the same name.
ResId ResId::Named(std::u16string_view text) {
  ResId r;
  // "#123" names id 123, as on Windows.
  if (text.size() > 1 && text.size() <= 6 && text[0] == u'#' &&
      std::all_of(text.begin() + 1, text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    // At most five digits get here, so `v` stays below 100000 and cannot overflow. "#65535"
    // becomes an id, while "#65536" is kept as a name.
    DWORD v = 0;
    for (char16_t c : text.substr(1)) v = v * 10 + (c - u'0');
    if (v <= 0xFFFF) {
      r.id = static_cast<WORD>(v);
      return r;
    }
  }
  r.name.reserve(text.size());
  for (char16_t c : text) r.name.push_back(AsciiUpper(c));
  return r;
}

// The handle is the image's own address. The registry keeps just that pointer and reads the image
// later, so the image must outlive its use. Registering it again returns the same handle and keeps
// any loaded pack.
HINSTANCE RegisterModule(const ModuleImage* image) {
  if (image == nullptr) return nullptr;
  HINSTANCE handle = const_cast<ModuleImage*>(image);
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  auto& slot = reg.modules[handle];
  if (!slot) {
    slot = std::make_unique<ModuleState>();
    slot->image = image;
  }
  return handle;
}

HINSTANCE CurrentModule() { return t_current != nullptr ? t_current : g_process.load(); }

// Returns the thread's own previous value, which may be null, rather than the process fallback.
// Passing it back restores the earlier state exactly.
HINSTANCE SetCurrentModule(HINSTANCE module) {
  const HINSTANCE previous = t_current;
  t_current = module;
  return previous;
}

void SetProcessModule(HINSTANCE module) { g_process.store(module); }

const std::u16string* FindString(UINT id, HINSTANCE module) {
  return Lookup<std::u16string>(module, [id](const ResourceTable& t) -> const std::u16string* {
    const auto it = t.strings.find(id);
    return it == t.strings.end() ? nullptr : &it->second;
  });
}

// Copies the text out. `text` is left untouched when the id is not found.
bool LoadString(UINT id, std::u16string& text, HINSTANCE module) {
  const std::u16string* found = FindString(id, module);
  if (found == nullptr) return false;
  text = *found;
  return true;
}

const DialogTemplate* FindDialog(const ResId& id, HINSTANCE module) {
  return Lookup<DialogTemplate>(module, [&](const ResourceTable& t) { return FindById(t.dialogs, id); });
}

const Menu* FindMenu(const ResId& id, HINSTANCE module) {
  return Lookup<Menu>(module, [&](const ResourceTable& t) { return FindById(t.menus, id); });
}

const AcceleratorTable* FindAccelerators(const ResId& id, HINSTANCE module) {
  return Lookup<AcceleratorTable>(module, [&](const ResourceTable& t) { return FindById(t.accelerators, id); });
}

const FileResource* FindFileIn(const ResourceTable& table, const ResId& type, const ResId& name) {
  const auto it = std::find_if(table.files.begin(), table.files.end(),
                               [&](const FileResource& f) { return f.type == type && f.name == name; });
  return it == table.files.end() ? nullptr : &*it;
}

const FileResource* FindFile(const ResId& type, const ResId& name, HINSTANCE module) {
  return Lookup<FileResource>(module, [&](const ResourceTable& t) { return FindFileIn(t, type, name); });
}

// Reads the table straight from a module file, without registering the module. The section holds
// an 8-byte little-endian length and then the encoded table; bytes after that length are ignored.
// `out` is empty after a failure.
bool ReadModuleTable(const std::string& path, ResourceTable& out) {
  out = ResourceTable{};
  const auto section = korvel::version::ReadElfSection(path, kResourceSectionName, kMaxResourceSection);
  if (!section || section->size() < 8) return false;
  std::uint64_t length = 0;
  // Starts at the highest byte: 2C 01 followed by six zero bytes gives 0x012C, which is 300.
  for (int i = 7; i >= 0; --i) length = length << 8 | (*section)[static_cast<std::size_t>(i)];
  // The size was checked to be at least 8, so the subtraction cannot wrap. Adding 8 to `length`
  // instead could overflow.
  if (length > section->size() - 8) return false;
  if (!DecodeTable(std::span<const BYTE>(*section).subspan(8, static_cast<std::size_t>(length)), out)) {
    out = ResourceTable{};
    return false;
  }
  return true;
}

// Reads the image directly, so a language pack does not affect the result. An unknown module gives
// an empty span.
std::span<const BYTE> FindVersionBlock(HINSTANCE module) {
  if (module == nullptr) module = CurrentModule();
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  const auto it = reg.modules.find(module);
  if (it == reg.modules.end()) return {};
  return {it->second->image->version, it->second->image->versionSize};
}

// A null handle is not replaced by the current module here; it yields "", as does an image without
// a name.
const char* ModuleName(HINSTANCE module) {
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  const auto it = reg.modules.find(module);
  return it == reg.modules.end() || it->second->image->name == nullptr ? "" : it->second->image->name;
}

// Reads and decodes the file before taking the lock, so other threads' lookups do not wait for the
// disk. On failure the pack in use stays in place.
bool LoadLanguagePack(HINSTANCE module, const std::string& path, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open the language pack");
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot read the language pack");
  auto pack = std::make_shared<ResourceTable>();
  if (!DecodeTable(bytes, *pack)) return fail("not a valid language pack");
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  const auto it = reg.modules.find(module);
  if (it == reg.modules.end()) return fail("unknown module");
  // Keeps the old table alive; dropping its last reference would free strings and dialogs that
  // callers may still point to.
  if (it->second->pack) reg.retired.push_back(std::move(it->second->pack));
  it->second->pack = std::move(pack);
  return true;
}

void UnloadLanguagePack(HINSTANCE module) {
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  const auto it = reg.modules.find(module);
  // The move leaves `pack` null, so later lookups use the module's own table again.
  if (it != reg.modules.end() && it->second->pack) reg.retired.push_back(std::move(it->second->pack));
}

}  // namespace korvel::resources

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax < 0) return 0;
  const std::u16string* text = korvel::resources::FindString(uID, hInstance);
  // With size 0 the buffer receives a pointer to the stored text instead of a copy. It is written
  // with memcpy because the buffer need not be aligned for a pointer.
  if (cchBufferMax == 0) {
    const WCHAR* pointer = text ? text->c_str() : nullptr;
    std::memcpy(lpBuffer, &pointer, sizeof pointer);
    return text ? static_cast<int>(text->size()) : 0;
  }
  // Keeps one unit for the terminator: "Alpha greeting" with a buffer of 6 is cut to "Alpha" and
  // returns 5. A missing id gives an empty string and 0.
  const std::size_t n = text ? std::min<std::size_t>(text->size(), static_cast<std::size_t>(cchBufferMax - 1)) : 0;
  if (n > 0) std::memcpy(lpBuffer, text->data(), n * sizeof(WCHAR));
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}
