// Compound files read and written through libgsf, held in memory as a tree of storages and streams.
#include "platform/storage/storage.h"

#include <fcntl.h>
#include <gsf/gsf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/atl.h"
#include "platform/text/codec.h"

namespace {

using korvel::com::CComPtr;

constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The format limits a name to 31 characters; nesting deeper than this is taken as damage.
constexpr std::size_t kMaxName = 31;
constexpr int kMaxDepth = 64;

struct Node {
  std::u16string name;
  bool isStorage = false;
  CLSID clsid = GUID_NULL;
  DWORD stateBits = 0;
  std::vector<std::shared_ptr<Node>> children;  // of a storage
  CComPtr<IStream> data;                        // of a stream: a memory stream with its bytes
};

// One open compound file: its tree and how it was opened.
struct File {
  std::mutex lock;
  std::string path;
  DWORD mode = 0;
  bool writable = false;
  bool transacted = false;
  bool dirty = false;
  std::shared_ptr<Node> root;
};

WCHAR Upper(WCHAR c) {
  if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 32);
  return c;
}

// Windows order of the elements of a storage: shorter names first, then by upper-cased name.
bool Before(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return Upper(a[i]) < Upper(b[i]);
  }
  return false;
}

bool SameName(const std::u16string& a, const std::u16string& b) { return !Before(a, b) && !Before(b, a); }

bool ValidName(const WCHAR* name) {
  if (!name || !name[0]) return false;
  const std::u16string_view text(name);
  if (text.size() > kMaxName) return false;
  return text.find_first_of(u"/\\:!") == std::u16string_view::npos;
}

bool Writable(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

std::shared_ptr<Node> FindChild(const Node& parent, const std::u16string& name) {
  for (const auto& child : parent.children) {
    if (SameName(child->name, name)) return child;
  }
  return nullptr;
}

HRESULT NewMemoryStream(const void* bytes, std::size_t size, CComPtr<IStream>& stream) {
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  if (size) {
    hr = stream->Write(bytes, static_cast<ULONG>(size), nullptr);
    if (FAILED(hr)) return hr;
  }
  LARGE_INTEGER zero{};
  return stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// Reads the whole content of a memory stream (through a clone, so no seek pointer moves).
HRESULT StreamBytes(IStream* stream, std::vector<BYTE>& bytes) {
  STATSTG stat{};
  HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  if (stat.cbSize.QuadPart > 0xFFFFFFFFu) return STG_E_MEDIUMFULL;
  CComPtr<IStream> reader;
  hr = stream->Clone(&reader);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER zero{};
  reader->Seek(zero, STREAM_SEEK_SET, nullptr);
  bytes.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
  ULONG got = 0;
  hr = bytes.empty() ? S_OK : reader->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  return FAILED(hr) ? hr : (got == bytes.size() ? S_OK : STG_E_READFAULT);
}

// --- reading ----------------------------------------------------------------------------------------
template <class T>
struct GObjectRef {
  T* object = nullptr;
  ~GObjectRef() {
    if (object) g_object_unref(object);
  }
};

// `budget`: the bytes the streams may still hold. Streams never share sectors in a sound file, so all
// of them together hold no more than the file; directory entries that point at one chain many times
// are damage, not a reason to load that chain again and again.
HRESULT LoadChildren(GsfInfile* directory, Node& node, gsf_off_t& budget, int depth) {
  if (depth > kMaxDepth) return STG_E_DOCFILECORRUPT;
  const int count = gsf_infile_num_children(directory);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(directory, i);
    GObjectRef<GsfInput> child{gsf_infile_child_by_index(directory, i)};
    if (!name || !child.object) return STG_E_DOCFILECORRUPT;
    auto element = std::make_shared<Node>();
    element->name = korvel::text::Utf8ToUtf16(name);
    if (GSF_IS_INFILE(child.object) && gsf_infile_num_children(GSF_INFILE(child.object)) >= 0) {
      element->isStorage = true;
      if (GSF_IS_INFILE_MSOLE(child.object)) {
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.object), reinterpret_cast<guint8*>(&element->clsid));
      }
      const HRESULT hr = LoadChildren(GSF_INFILE(child.object), *element, budget, depth + 1);
      if (FAILED(hr)) return hr;
    } else {
      // A stream cannot hold more than the file has left; a larger size is damage, not an allocation.
      const gsf_off_t size = gsf_input_size(child.object);
      if (size < 0 || size > budget) return STG_E_DOCFILECORRUPT;
      budget -= size;
      const guint8* bytes = size ? gsf_input_read(child.object, static_cast<std::size_t>(size), nullptr) : nullptr;
      if (size && !bytes) return STG_E_DOCFILECORRUPT;
      const HRESULT hr = NewMemoryStream(bytes, static_cast<std::size_t>(size), element->data);
      if (FAILED(hr)) return hr;
    }
    node.children.push_back(std::move(element));
  }
  return S_OK;
}

HRESULT ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes) {
  // Only a regular file is read. The kind is asked before the open, and the open itself never waits: opening
  // a FIFO without a writer would block the caller for ever (a path may come from any caller or the user).
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
  }
  if (!S_ISREG(before.st_mode)) return STG_E_ACCESSDENIED;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
  struct stat info {};
  HRESULT hr = S_OK;
  // The file may have been swapped for another kind between the two looks: the descriptor decides.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    hr = STG_E_ACCESSDENIED;
  } else {
    try {
      bytes.resize(static_cast<std::size_t>(info.st_size));
      std::size_t got = 0;
      while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      if (got != bytes.size()) hr = STG_E_READFAULT;
    } catch (const std::bad_alloc&) {
      hr = STG_E_INSUFFICIENTMEMORY;
    }
  }
  close(fd);
  return hr;
}

// libgsf reports the damage it finds as glib warnings and failed checks of its own; here damage is an
// STG_E_* result, so those messages of its domains are dropped instead of cluttering the error output.
void QuietLibgsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                    G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    for (const char* domain : {"libgsf:msole", "libgsf"}) {
      g_log_set_handler(
          domain, levels, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    }
  });
}

HRESULT LoadFile(const std::string& path, Node& root) {
  QuietLibgsf();
  std::vector<BYTE> bytes;
  HRESULT hr = ReadWholeFile(path, bytes);
  if (FAILED(hr)) return hr;
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    return STG_E_INVALIDHEADER;
  }
  GObjectRef<GsfInput> input{gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE)};
  if (!input.object) return STG_E_INSUFFICIENTMEMORY;
  GError* error = nullptr;
  GObjectRef<GsfInfile> ole{gsf_infile_msole_new(input.object, &error)};
  if (error) g_error_free(error);
  if (!ole.object) return STG_E_DOCFILECORRUPT;
  root.isStorage = true;
  gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.object), reinterpret_cast<guint8*>(&root.clsid));
  gsf_off_t budget = static_cast<gsf_off_t>(bytes.size());
  return LoadChildren(ole.object, root, budget, 0);
}

// --- writing ----------------------------------------------------------------------------------------
HRESULT WriteChildren(GsfOutfile* directory, const Node& node) {
  for (const auto& child : node.children) {
    const std::string name = korvel::text::Utf16ToUtf8(child->name);
    GObjectRef<GsfOutput> output{gsf_outfile_new_child(directory, name.c_str(), child->isStorage ? TRUE : FALSE)};
    if (!output.object) return STG_E_WRITEFAULT;
    HRESULT hr = S_OK;
    if (child->isStorage) {
      if (GSF_IS_OUTFILE_MSOLE(output.object)) {
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(output.object),
                                       reinterpret_cast<const guint8*>(&child->clsid));
      }
      hr = WriteChildren(GSF_OUTFILE(output.object), *child);
    } else {
      std::vector<BYTE> bytes;
      hr = StreamBytes(child->data, bytes);
      if (SUCCEEDED(hr) && !bytes.empty() && !gsf_output_write(output.object, bytes.size(), bytes.data())) {
        hr = STG_E_WRITEFAULT;
      }
    }
    if (!gsf_output_close(output.object) && SUCCEEDED(hr)) hr = STG_E_WRITEFAULT;
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT WriteAll(int fd, const guint8* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    done += static_cast<std::size_t>(n);
  }
  return S_OK;
}

// The STG_E_* code of a failed file-system call.
HRESULT FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case ENOSPC:
    case EDQUOT: return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    default: return STG_E_ACCESSDENIED;
  }
}

// Makes a finished rename survive a power loss: the folder's entry is written too.
void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes the whole tree to a temporary file beside `path` and renames it over `path`. A file that is
// replaced keeps its permissions.
HRESULT SaveFile(const std::string& path, const Node& root) {
  GObjectRef<GsfOutput> memory{gsf_output_memory_new()};
  if (!memory.object) return STG_E_INSUFFICIENTMEMORY;
  HRESULT hr = S_OK;
  {
    GObjectRef<GsfOutfile> ole{gsf_outfile_msole_new(memory.object)};
    if (!ole.object) return STG_E_WRITEFAULT;
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.object), reinterpret_cast<const guint8*>(&root.clsid));
    hr = WriteChildren(ole.object, root);
    if (!gsf_output_close(GSF_OUTPUT(ole.object)) && SUCCEEDED(hr)) hr = STG_E_WRITEFAULT;
  }
  if (FAILED(hr)) return hr;
  if (!gsf_output_is_closed(memory.object)) gsf_output_close(memory.object);
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.object));
  const auto size = static_cast<std::size_t>(gsf_output_size(memory.object));
  if (!bytes && size) return STG_E_WRITEFAULT;

  struct stat existing {};
  const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return FromErrno(errno);
  hr = WriteAll(fd, bytes, size);
  if (SUCCEEDED(hr) && fsync(fd) != 0) hr = STG_E_WRITEFAULT;
  fchmod(fd, mode);
  if (close(fd) != 0 && SUCCEEDED(hr)) hr = STG_E_WRITEFAULT;
  if (SUCCEEDED(hr) && rename(temporary.c_str(), path.c_str()) != 0) hr = FromErrno(errno);
  if (FAILED(hr)) {
    unlink(temporary.c_str());
    return hr;
  }
  SyncFolderOf(path);
  return S_OK;
}

STATSTG MakeStat(const Node& node, DWORD mode, bool withName) {
  STATSTG stat{};
  stat.type = node.isStorage ? STGTY_STORAGE : STGTY_STREAM;
  stat.grfMode = mode;
  stat.clsid = node.clsid;
  stat.grfStateBits = node.stateBits;
  if (!node.isStorage && node.data) {
    STATSTG data{};
    if (SUCCEEDED(node.data->Stat(&data, STATFLAG_NONAME))) stat.cbSize = data.cbSize;
  }
  if (withName) {
    auto* name = static_cast<WCHAR*>(CoTaskMemAlloc((node.name.size() + 1) * sizeof(WCHAR)));
    if (name) {
      std::copy(node.name.begin(), node.name.end(), name);
      name[node.name.size()] = 0;
    }
    stat.pwcsName = name;
  }
  return stat;
}

// --- read-only stream -------------------------------------------------------------------------------
// A stream opened for reading: reads and seeks go to the element's stream, changes are refused, as
// Windows refuses them, instead of changing the element behind the caller's back.
class ReadOnlyStream : public IStream, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(ReadOnlyStream)
  COM_INTERFACE_ENTRY(IStream)
  COM_INTERFACE_ENTRY2(ISequentialStream, IStream)
  END_COM_MAP()

  // Hands out a read-only view of `stream` (which it takes over).
  static HRESULT Wrap(CComPtr<IStream> stream, IStream** out) {
    CComObject<ReadOnlyStream>* view = nullptr;
    const HRESULT hr = CComObject<ReadOnlyStream>::CreateInstance(&view);
    if (FAILED(hr)) return hr;
    view->m_stream = std::move(stream);
    return view->QueryInterface(IID_IStream, reinterpret_cast<void**>(out));
  }

  STDMETHOD(Read)(void* buffer, ULONG size, ULONG* read) override { return m_stream->Read(buffer, size, read); }
  STDMETHOD(Write)(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return m_stream->Seek(move, origin, position);
  }
  STDMETHOD(SetSize)(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  STDMETHOD(CopyTo)(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    return m_stream->CopyTo(target, size, read, written);
  }
  STDMETHOD(Commit)(DWORD) override { return S_OK; }
  STDMETHOD(Revert)() override { return S_OK; }
  STDMETHOD(LockRegion)(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHOD(Stat)(STATSTG* stat, DWORD flags) override {
    const HRESULT hr = m_stream->Stat(stat, flags);
    if (SUCCEEDED(hr)) stat->grfMode = STGM_READ;
    return hr;
  }
  STDMETHOD(Clone)(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = nullptr;
    CComPtr<IStream> inner;
    const HRESULT hr = m_stream->Clone(&inner);
    return FAILED(hr) ? hr : Wrap(std::move(inner), copy);
  }

 private:
  CComPtr<IStream> m_stream;
};

// --- element enumerator -----------------------------------------------------------------------------
class ElementEnumerator : public IEnumSTATSTG, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(ElementEnumerator)
  COM_INTERFACE_ENTRY(IEnumSTATSTG)
  END_COM_MAP()

  STDMETHOD(Next)(ULONG count, STATSTG* items, ULONG* fetched) override {
    if (!items) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    while (n < count && m_position < m_nodes.size()) items[n++] = MakeStat(*m_nodes[m_position++], 0, true);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG count) override {
    const std::size_t left = m_nodes.size() - m_position;
    m_position += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    m_position = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumSTATSTG** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = nullptr;
    CComObject<ElementEnumerator>* clone = nullptr;
    const HRESULT hr = CComObject<ElementEnumerator>::CreateInstance(&clone);
    if (FAILED(hr)) return hr;
    clone->m_nodes = m_nodes;
    clone->m_position = m_position;
    return clone->QueryInterface(IID_IEnumSTATSTG, reinterpret_cast<void**>(copy));
  }

  std::vector<std::shared_ptr<Node>> m_nodes;  // a snapshot in Windows order
  std::size_t m_position = 0;
};

// --- storage ----------------------------------------------------------------------------------------
class Storage : public IStorage, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(Storage)
  COM_INTERFACE_ENTRY(IStorage)
  END_COM_MAP()

  static HRESULT Create(std::shared_ptr<File> file, std::shared_ptr<Node> node, bool isRoot, IStorage** out) {
    CComObject<Storage>* storage = nullptr;
    const HRESULT hr = CComObject<Storage>::CreateInstance(&storage);
    if (FAILED(hr)) return hr;
    storage->m_file = std::move(file);
    storage->m_node = std::move(node);
    storage->m_isRoot = isRoot;
    return storage->QueryInterface(IID_IStorage, reinterpret_cast<void**>(out));
  }

  // The root of a file opened for writing without transactions writes its changes when released.
  void FinalRelease() {
    if (m_isRoot && m_file && m_file->writable && !m_file->transacted && m_file->dirty) Commit(STGC_DEFAULT);
  }

  STDMETHOD(CreateStream)(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** stream) override {
    return CreateElement(name, mode, false, stream,
                         [](const std::shared_ptr<Node>& node, IStream** out) { return node->data->Clone(out); });
  }

  // Each opening is a clone of the element's stream from its start: a seek pointer of its own. Opened
  // for reading, it refuses changes.
  STDMETHOD(OpenStream)(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** stream) override {
    return OpenElement(name, mode, false, stream, [mode](const std::shared_ptr<Node>& node, IStream** out) {
      CComPtr<IStream> clone;
      HRESULT hr = node->data->Clone(&clone);
      if (FAILED(hr)) return hr;
      LARGE_INTEGER zero{};
      hr = clone->Seek(zero, STREAM_SEEK_SET, nullptr);
      if (FAILED(hr)) return hr;
      if (!Writable(mode)) return ReadOnlyStream::Wrap(std::move(clone), out);
      *out = clone.Detach();
      return S_OK;
    });
  }

  STDMETHOD(CreateStorage)(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** storage) override {
    return CreateElement(name, mode, true, storage, [this](const std::shared_ptr<Node>& node, IStorage** out) {
      return Create(m_file, node, false, out);
    });
  }

  STDMETHOD(OpenStorage)(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) override {
    return OpenElement(name, mode, true, storage, [this](const std::shared_ptr<Node>& node, IStorage** out) {
      return Create(m_file, node, false, out);
    });
  }

  STDMETHOD(CopyTo)(DWORD, const IID*, SNB, IStorage*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
  STDMETHOD(MoveElementTo)(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
    return STG_E_UNIMPLEMENTEDFUNCTION;
  }

  // Writes the file. Changes of a sub-storage are part of its file at once, so only the root writes.
  // The file stays marked as changed: a stream opened for writing before the commit may still write,
  // and without transactions that must reach the file when the root goes.
  STDMETHOD(Commit)(DWORD) override {
    if (!m_isRoot) return S_OK;
    std::lock_guard guard(m_file->lock);
    if (!m_file->writable) return STG_E_ACCESSDENIED;
    return korvel::com::Guarded([&] { return SaveFile(m_file->path, *m_file->root); });
  }

  STDMETHOD(Revert)() override { return m_file->transacted ? STG_E_UNIMPLEMENTEDFUNCTION : S_OK; }

  STDMETHOD(EnumElements)(DWORD, void*, DWORD, IEnumSTATSTG** elements) override {
    if (!elements) return STG_E_INVALIDPOINTER;
    *elements = nullptr;
    std::lock_guard guard(m_file->lock);
    return korvel::com::Guarded([&]() -> HRESULT {
      CComObject<ElementEnumerator>* enumerator = nullptr;
      const HRESULT hr = CComObject<ElementEnumerator>::CreateInstance(&enumerator);
      if (FAILED(hr)) return hr;
      enumerator->m_nodes = m_node->children;
      std::stable_sort(enumerator->m_nodes.begin(), enumerator->m_nodes.end(),
                       [](const auto& a, const auto& b) { return Before(a->name, b->name); });
      return enumerator->QueryInterface(IID_IEnumSTATSTG, reinterpret_cast<void**>(elements));
    });
  }

  STDMETHOD(DestroyElement)(const OLECHAR* name) override {
    if (!name) return STG_E_INVALIDNAME;
    std::lock_guard guard(m_file->lock);
    if (!m_file->writable) return STG_E_ACCESSDENIED;
    auto& children = m_node->children;
    const auto it =
        std::find_if(children.begin(), children.end(), [&](const auto& c) { return SameName(c->name, name); });
    if (it == children.end()) return STG_E_FILENOTFOUND;
    children.erase(it);
    m_file->dirty = true;
    return S_OK;
  }

  STDMETHOD(RenameElement)(const OLECHAR* oldName, const OLECHAR* newName) override {
    if (!oldName || !ValidName(newName)) return STG_E_INVALIDNAME;
    std::lock_guard guard(m_file->lock);
    if (!m_file->writable) return STG_E_ACCESSDENIED;
    return korvel::com::Guarded([&]() -> HRESULT {
      auto node = FindChild(*m_node, oldName);
      if (!node) return STG_E_FILENOTFOUND;
      auto other = FindChild(*m_node, newName);
      if (other && other != node) return STG_E_FILEALREADYEXISTS;
      node->name = newName;
      m_file->dirty = true;
      return S_OK;
    });
  }

  // Element times are not kept.
  STDMETHOD(SetElementTimes)(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override {
    return S_OK;
  }

  STDMETHOD(SetClass)(REFCLSID clsid) override {
    std::lock_guard guard(m_file->lock);
    if (!m_file->writable) return STG_E_ACCESSDENIED;
    m_node->clsid = clsid;
    m_file->dirty = true;
    return S_OK;
  }

  STDMETHOD(SetStateBits)(DWORD bits, DWORD mask) override {
    std::lock_guard guard(m_file->lock);
    if (!m_file->writable) return STG_E_ACCESSDENIED;
    m_node->stateBits = (m_node->stateBits & ~mask) | (bits & mask);
    return S_OK;
  }

  STDMETHOD(Stat)(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->lock);
    return korvel::com::Guarded([&]() -> HRESULT {
      *stat = MakeStat(*m_node, m_file->mode, false);
      if (!(flags & STATFLAG_NONAME)) {
        // The root's name is its file's path, as Windows gives it.
        Node named;
        named.name = m_isRoot ? korvel::text::Utf8ToUtf16(m_file->path) : m_node->name;
        stat->pwcsName = MakeStat(named, 0, true).pwcsName;
      }
      return S_OK;
    });
  }

 private:
  // What creating a stream and a storage share: the checks, the lock, replacing an element with
  // STGM_CREATE. `handOut` gives the caller its interface on the new element.
  template <class I, class HandOut>
  HRESULT CreateElement(const OLECHAR* name, DWORD mode, bool isStorage, I** out, HandOut handOut) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    std::lock_guard guard(m_file->lock);
    if (!m_file->writable) return STG_E_ACCESSDENIED;
    return korvel::com::Guarded([&]() -> HRESULT {
      auto existing = FindChild(*m_node, name);
      if (existing && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      auto node = std::make_shared<Node>();
      node->name = name;
      node->isStorage = isStorage;
      if (!isStorage) {
        const HRESULT hr = NewMemoryStream(nullptr, 0, node->data);
        if (FAILED(hr)) return hr;
      }
      Replace(existing, node);
      return handOut(node, out);
    });
  }

  // What opening a stream and a storage share. Opening for writing counts as a change of the file.
  template <class I, class HandOut>
  HRESULT OpenElement(const OLECHAR* name, DWORD mode, bool isStorage, I** out, HandOut handOut) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!name) return STG_E_INVALIDNAME;
    const bool forWriting = Writable(mode);
    std::lock_guard guard(m_file->lock);
    if (forWriting && !m_file->writable) return STG_E_ACCESSDENIED;
    return korvel::com::Guarded([&]() -> HRESULT {
      auto node = FindChild(*m_node, name);
      if (!node || node->isStorage != isStorage) return STG_E_FILENOTFOUND;
      const HRESULT hr = handOut(node, out);
      if (SUCCEEDED(hr) && forWriting) m_file->dirty = true;
      return hr;
    });
  }

  void Replace(const std::shared_ptr<Node>& existing, std::shared_ptr<Node> node) {
    auto& children = m_node->children;
    if (existing) children.erase(std::find(children.begin(), children.end(), existing));
    children.push_back(std::move(node));
    m_file->dirty = true;
  }

  std::shared_ptr<File> m_file;
  std::shared_ptr<Node> m_node;
  bool m_isRoot = false;
};

std::string PathOf(const WCHAR* path) { return korvel::text::Utf16ToUtf8(path); }

}  // namespace

HRESULT StgOpenStorage(const WCHAR* path, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!path || !path[0]) return STG_E_INVALIDNAME;
  return korvel::com::Guarded([&]() -> HRESULT {
    auto file = std::make_shared<File>();
    file->path = PathOf(path);
    file->mode = mode;
    file->writable = Writable(mode);
    file->transacted = (mode & STGM_TRANSACTED) != 0;
    file->root = std::make_shared<Node>();
    const HRESULT hr = LoadFile(file->path, *file->root);
    if (FAILED(hr)) return hr;
    if (file->writable && access(file->path.c_str(), W_OK) != 0) return STG_E_ACCESSDENIED;
    return Storage::Create(file, file->root, true, storage);
  });
}

HRESULT StgCreateDocfile(const WCHAR* path, DWORD mode, DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!path || !path[0]) return STG_E_INVALIDNAME;
  return korvel::com::Guarded([&]() -> HRESULT {
    auto file = std::make_shared<File>();
    file->path = PathOf(path);
    if (!(mode & STGM_CREATE) && access(file->path.c_str(), F_OK) == 0) return STG_E_FILEALREADYEXISTS;
    file->mode = mode;
    file->writable = true;
    file->transacted = (mode & STGM_TRANSACTED) != 0;
    file->root = std::make_shared<Node>();
    file->root->isStorage = true;
    // The new, empty file is on disk at once, as on Windows: a folder that cannot take it fails here
    // instead of when the root is released, where no one can be told.
    const HRESULT hr = SaveFile(file->path, *file->root);
    if (FAILED(hr)) return hr;
    return Storage::Create(file, file->root, true, storage);
  });
}

HRESULT StgIsStorageFile(const WCHAR* path) {
  if (!path) return STG_E_INVALIDNAME;
  const int fd = open(PathOf(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
  BYTE header[sizeof kSignature] = {};
  const ssize_t n = read(fd, header, sizeof header);
  close(fd);
  return n == sizeof header && std::memcmp(header, kSignature, sizeof header) == 0 ? S_OK : S_FALSE;
}
