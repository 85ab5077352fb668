// The memory stream behind CreateStreamOnHGlobal. Clones share the bytes and keep their own seek
// pointer. SetSize never moves the seek pointer: a stream emptied with SetSize(0) is written at the
// position it had (Windows behaviour that savers rely on when they rewind first).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/runtime.h"

namespace {

// Stores a growable byte buffer and gives each stream object its own seek position into it.
// CreateStreamOnHGlobal makes the buffer and a first stream at position 0, and Clone adds another
// stream on the same buffer, starting at the current position. Read, Write, Seek, SetSize, Stat
// and Clone hold the buffer's mutex for their work, which also covers the stream's own position.
// The mutex is not recursive, so no method may call another of these while holding it. The bytes
// live until the last stream sharing them is released.
struct SharedBytes {
  std::mutex lock;
  std::vector<BYTE> bytes;
};

class MemoryStream final : public IStream {
 public:
  // The object starts with a reference count of zero, so whoever creates it must call AddRef
  // before handing it out, as Clone and CreateStreamOnHGlobal do.
  MemoryStream(std::shared_ptr<SharedBytes> data, ULONGLONG position) : data_(std::move(data)), position_(position) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The decremented count is kept in a local because the member must not be read again: once the
    // count is zero the object is deleted.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override {
    if (!buffer && size) return STG_E_INVALIDPOINTER;
    std::lock_guard guard(data_->lock);
    const auto& bytes = data_->bytes;
    ULONG count = 0;
    // A position at or past the end gives a count of 0 and still S_OK, so callers detect the end
    // by the count. With 10 bytes, position 7 and size 8, 3 bytes are read.
    if (position_ < bytes.size()) count = static_cast<ULONG>(std::min<ULONGLONG>(size, bytes.size() - position_));
    if (count) std::memcpy(buffer, bytes.data() + position_, count);
    position_ += count;
    if (read) *read = count;
    return S_OK;
  }

  STDMETHODIMP Write(const void* buffer, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && size) return STG_E_INVALIDPOINTER;
    std::lock_guard guard(data_->lock);
    auto& bytes = data_->bytes;
    const ULONGLONG end = position_ + size;
    // Checked before resize because a length above max_size makes vector throw std::length_error,
    // which the bad_alloc handler below would not catch.
    if (end > bytes.max_size()) return STG_E_MEDIUMFULL;
    try {
      // Writing past the end fills the gap with zeros: with 10 bytes and position 12, a write of 3
      // gives 15 bytes, of which 10 and 11 are zero. Writing inside the data never shortens it.
      if (end > bytes.size()) bytes.resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (size) std::memcpy(bytes.data() + position_, buffer, size);
    position_ = end;
    if (written) *written = size;
    return S_OK;
  }

  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::lock_guard guard(data_->lock);
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(data_->bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target = 0;
    // A target before the start or outside the signed 64-bit range fails and leaves the position
    // as it was. A target beyond the end is accepted; the buffer grows only when something is
    // written there.
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
    std::lock_guard guard(data_->lock);
    if (size.QuadPart > data_->bytes.max_size()) return STG_E_MEDIUMFULL;
    try {
      data_->bytes.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    ULONGLONG total = 0;
    ULONGLONG totalWritten = 0;
    HRESULT hr = S_OK;
    BYTE chunk[8192];
    while (total < size.QuadPart) {
      ULONG got = 0;
      // Read takes and drops the lock by itself, so the target's Write runs unlocked. A target
      // that is a clone of this stream can therefore take the same mutex without deadlock.
      hr = Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, size.QuadPart - total)), &got);
      if (FAILED(hr) || got == 0) break;
      total += got;
      ULONG put = 0;
      hr = target->Write(chunk, got, &put);
      // Counted before the result is tested, so bytes the target accepted ahead of a failure are
      // still reported.
      totalWritten += put;
      if (FAILED(hr)) break;
    }
    if (read) read->QuadPart = total;
    if (written) written->QuadPart = totalWritten;
    return hr;
  }

  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // Zeroing first leaves the name pointer null whatever flag the caller passes, so there is no
    // name to free.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    std::lock_guard guard(data_->lock);
    stat->cbSize.QuadPart = data_->bytes.size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }

  STDMETHODIMP Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    std::lock_guard guard(data_->lock);
    *copy = new (std::nothrow) MemoryStream(data_, position_);
    if (!*copy) return E_OUTOFMEMORY;
    (*copy)->AddRef();
    return S_OK;
  }

 private:
  // Private, so that the object can end only through Release.
  ~MemoryStream() = default;

  std::shared_ptr<SharedBytes> data_;
  ULONGLONG position_;
  std::atomic<ULONG> references_{0};
};

}  // namespace

KORVEL_COM_API HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  // Only a null handle is accepted: the bytes live in a vector, not in the caller's global memory.
  if (memory) return E_INVALIDARG;
  std::shared_ptr<SharedBytes> data;
  try {
    data = std::make_shared<SharedBytes>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *stream = new (std::nothrow) MemoryStream(std::move(data), 0);
  if (!*stream) return E_OUTOFMEMORY;
  (*stream)->AddRef();
  return S_OK;
}
