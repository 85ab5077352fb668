/*
 * Small helpers for the frame: listing registry subkeys of the current user, reading a file's
 * version texts, copying text streams and holding a COM memory stream. CMemoryStreamHolder owns
 * one stream reference. A stream is made by Create or CreateFromStream, then an object can be
 * saved into it or loaded from it, or its bytes copied to the target, which ends the stream's
 * life.
 */
#include "frame/options/FrameSupport.h"

#include <istream>
#include <iterator>
#include <ostream>

#include "comm/interfaces/core/RegistryText.h"
#include "common/StreamText.h"
#include "platform/com/runtime.h"
#include "platform/text/format.h"

LONG ListUserRegistrySubkeys(const std::u16string& keyPath, std::vector<std::u16string>& names) {
  return ListRegistrySubkeysBelow(HKEY_CURRENT_USER, keyPath, names);
}

CFileVersionInformation::CFileVersionInformation(const std::u16string& fileName) : m_Information(fileName, u"") {}

CFileVersionInformation::~CFileVersionInformation() = default;

std::u16string CFileVersionInformation::GetTranslation() const { return m_Information.GetTranslation(); }

std::u16string CFileVersionInformation::GetStringValue(const std::u16string& name) const {
  return m_Information.GetStringValue(name);
}

std::u16string CFileVersionInformation::GetOriginalFilename() const { return GetStringValue(u"OriginalFilename"); }

// Gives "No data" when the file has no fixed version block. The two double words hold four 16-bit
// parts, the higher part in the upper half.
std::u16string CFileVersionInformation::GetFileVersion() const {
  VS_FIXEDFILEINFO fixed;
  if (!m_Information.GetFixedFileInfo(fixed)) return u"No data";
  const DWORD ms = fixed.dwFileVersionMS;
  const DWORD ls = fixed.dwFileVersionLS;
  if ((ls & 0xFFFF) != 0 && ls > 0xFFFF) {
    return korvel::text::Format(u"%i.%i.%i.%i", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF),
                                static_cast<int>(ls >> 16), static_cast<int>(ls & 0xFFFF));
  }
  return korvel::text::Format(u"%i.%i", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF));
}

// Copies the whole source, wherever its read position stands, to the start of the target.
bool CopyTextStream(std::iostream* target, std::iostream* source) {
  if (target == nullptr || source == nullptr) return false;
  // A stream left in a failed state by an earlier read would refuse the seek.
  source->clear();
  source->seekg(0);
  const std::string content = korvel::common::ReadRemaining(*source);
  if (source->bad()) return false;
  // Reading to the end leaves the end-of-file state set; clearing it hands the source back usable.
  source->clear();
  target->clear();
  target->seekp(0);
  target->write(content.data(), static_cast<std::streamsize>(content.size()));
  // Flushed before the state is tested, so a write error that shows only when the buffer is
  // emptied is reported too.
  target->flush();
  return static_cast<bool>(*target);
}

CMemoryStreamHolder::~CMemoryStreamHolder() { Release(); }

// May be called repeatedly: the pointer is cleared, so the reference is given back once.
void CMemoryStreamHolder::Release() {
  if (m_pStream != nullptr) m_pStream->Release();
  m_pStream = nullptr;
}

bool CMemoryStreamHolder::Create() {
  // Gives back the stream held so far; otherwise its reference would be lost when the pointer is
  // overwritten.
  Release();
  // TRUE ties the memory to the stream, so the last Release frees both.
  return SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &m_pStream)) && m_pStream != nullptr;
}

// Takes the source's full length from its end position, reads it in one piece and writes it to a
// new stream. An empty source succeeds with an empty stream. After a failure the holder still has
// the newly created stream, so the result must be checked.
bool CMemoryStreamHolder::CreateFromStream(std::istream& source) {
  if (!Create()) return false;
  ULARGE_INTEGER empty{};
  m_pStream->SetSize(empty);
  // A stream in a failed state has no length to give: that is a failure, not an empty stream.
  if (!source) return false;
  source.seekg(0, std::ios::end);
  const std::streamoff length = source.tellg();
  source.seekg(0, std::ios::beg);
  if (!source || length < 0) return false;
  if (length == 0) return true;
  std::string buffer(static_cast<std::size_t>(length), '\0');
  if (!source.read(buffer.data(), length)) return false;
  ULONG written = 0;
  // A short write counts as a failure. The position stands at the end afterwards, which is why
  // LoadObject and CopyToTarget rewind first.
  return SUCCEEDED(m_pStream->Write(buffer.data(), static_cast<ULONG>(buffer.size()), &written)) &&
         written == buffer.size();
}

namespace {

// The object's IPersistStreamInit, with a reference the caller releases; null when it has none.
IPersistStreamInit* PersistenceOf(IUnknown* object) {
  void* persistence = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(IID_IPersistStreamInit, &persistence))) return nullptr;
  return static_cast<IPersistStreamInit*>(persistence);
}

}  // namespace

// Writes at the stream's present position. TRUE tells the object to clear its changed mark.
bool CMemoryStreamHolder::SaveObject(IUnknown* object) {
  IPersistStreamInit* persistence = PersistenceOf(object);
  if (persistence == nullptr || m_pStream == nullptr) {
    // The interface may have been obtained although there is no stream; its reference must be
    // given back here too.
    if (persistence != nullptr) persistence->Release();
    return false;
  }
  const bool saved = SUCCEEDED(persistence->Save(m_pStream, TRUE));
  persistence->Release();
  return saved;
}

bool CMemoryStreamHolder::LoadObject(IUnknown* object) {
  IPersistStreamInit* persistence = PersistenceOf(object);
  if (persistence == nullptr || m_pStream == nullptr) {
    if (persistence != nullptr) persistence->Release();
    return false;
  }
  LARGE_INTEGER start{};
  // Saving or filling leaves the position at the end, where a load would find no data.
  m_pStream->Seek(start, STREAM_SEEK_SET, nullptr);
  const bool loaded = SUCCEEDED(persistence->Load(m_pStream));
  persistence->Release();
  return loaded;
}

// Can be used once per stream, since the stream is released after the copy.
bool CMemoryStreamHolder::CopyToTarget() {
  if (m_pStream == nullptr || m_pTarget == nullptr) return false;
  LARGE_INTEGER start{};
  m_pStream->Seek(start, STREAM_SEEK_SET, nullptr);
  char chunk[100];
  for (;;) {
    ULONG read = 0;
    if (FAILED(m_pStream->Read(chunk, sizeof chunk, &read))) break;
    m_pTarget->write(chunk, read);
    // A block that is not full marks the end: 250 bytes come as 100, 100 and 50, while 200 bytes
    // need a third read that gives 0.
    if (read < sizeof chunk) break;
  }
  Release();
  return true;
}
