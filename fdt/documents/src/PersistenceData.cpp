#include "fdt/documents/PersistenceData.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <new>
#include <vector>

namespace {

// Reads in pieces of this size, so that a length the source does not back costs no memory.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr ULONGLONG kLargestCopy = std::numeric_limits<DWORD>::max();

// Collects exactly `size` bytes from `read` (which answers how many bytes it delivered into its buffer,
// 0 at the end); false when fewer come or memory runs out.
template <class Read>
bool ReadExactly(ULONGLONG size, Read&& read, std::vector<BYTE>& bytes) {
  if (size > kLargestCopy) return false;
  try {
    bytes.clear();
    while (bytes.size() < size) {
      const std::size_t want = static_cast<std::size_t>(std::min<ULONGLONG>(kPieceBytes, size - bytes.size()));
      const std::size_t at = bytes.size();
      bytes.resize(at + want);
      const std::size_t got = read(bytes.data() + at, want);
      bytes.resize(at + std::min(got, want));
      if (got == 0) return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool ReadWhole(IStream* source, std::vector<BYTE>& bytes) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  if (FAILED(source->Seek(zero, STREAM_SEEK_END, &end))) return false;
  if (FAILED(source->Seek(zero, STREAM_SEEK_SET, nullptr))) return false;
  return ReadExactly(
      end.QuadPart,
      [source](BYTE* buffer, std::size_t want) -> std::size_t {
        ULONG got = 0;
        if (FAILED(source->Read(buffer, static_cast<ULONG>(want), &got))) return 0;
        return got;
      },
      bytes);
}

bool ReadWhole(std::istream* source, std::vector<BYTE>& bytes) {
  source->clear();
  const std::streamoff end = source->seekg(0, std::ios::end).tellg();
  if (end < 0 || source->fail()) return false;
  source->seekg(0, std::ios::beg);
  if (source->fail()) return false;
  return ReadExactly(
      static_cast<ULONGLONG>(end),
      [source](BYTE* buffer, std::size_t want) -> std::size_t {
        source->read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(want));
        const std::streamsize got = source->gcount();
        source->clear();
        return got > 0 ? static_cast<std::size_t>(got) : 0;
      },
      bytes);
}

bool ReadFile(CFile* file, std::vector<BYTE>& bytes) {
  try {
    return ReadExactly(
        file->GetLength(),
        [file](BYTE* buffer, std::size_t want) -> std::size_t { return file->Read(buffer, static_cast<UINT>(want)); },
        bytes);
  } catch (const CException&) {
    return false;
  }
}

bool Rewind(IStream* stream) {
  LARGE_INTEGER zero{};
  return SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
}

bool Rewind(std::iostream* stream) {
  stream->clear();
  stream->seekg(0, std::ios::beg);
  return !stream->fail();
}

bool WriteAll(IStream* destination, const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return true;
  ULONG written = 0;
  return SUCCEEDED(destination->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) &&
         written == bytes.size();
}

bool WriteAll(std::ostream* destination, const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return true;
  destination->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return !destination->fail();
}

bool WriteAll(CMemFile* file, const std::vector<BYTE>& bytes) {
  try {
    file->SetLength(0);
    file->SeekToBegin();
    if (!bytes.empty()) file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return true;
  } catch (const CException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <class Source, class Destination>
bool Copy(Source* source, Destination* destination) {
  if (source == nullptr || destination == nullptr) return false;
  if (!Rewind(destination)) return false;
  std::vector<BYTE> bytes;
  return ReadWhole(source, bytes) && WriteAll(destination, bytes);
}

template <class Source>
bool ToMemFile(CMemFile* file, Source* source) {
  if (file == nullptr || source == nullptr) return false;
  std::vector<BYTE> bytes;
  if (!ReadWhole(source, bytes)) {
    WriteAll(file, {});
    return false;
  }
  return WriteAll(file, bytes);
}

template <class Destination>
bool FromFile(CFile* file, Destination* destination) {
  if (file == nullptr || destination == nullptr) return false;
  if (!Rewind(destination)) return false;
  std::vector<BYTE> bytes;
  return ReadFile(file, bytes) && WriteAll(destination, bytes);
}

}  // namespace

bool CPersistenceData::CopyStream(IStream* source, IStream* destination) { return Copy(source, destination); }
bool CPersistenceData::CopyStream(std::istream* source, std::iostream* destination) {
  return Copy(source, destination);
}
bool CPersistenceData::StreamToMemFile(CMemFile* file, IStream* source) { return ToMemFile(file, source); }
bool CPersistenceData::StreamToMemFile(CMemFile* file, std::istream* source) { return ToMemFile(file, source); }
bool CPersistenceData::MemFileToStream(CFile* file, IStream* destination) { return FromFile(file, destination); }
bool CPersistenceData::MemFileToStream(CFile* file, std::iostream* destination) { return FromFile(file, destination); }
