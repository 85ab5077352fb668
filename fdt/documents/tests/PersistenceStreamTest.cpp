// Whole-stream copies of the persistence data and the copy of an older structured-storage configuration:
// from a compound file, from streams that announce more than they deliver, and between text streams.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FdtTestSupport.h"
#include "fdt/documents/StgConfigurationFile.h"
#include "platform/com/runtime.h"
#include "platform/storage/storage.h"

namespace {

// A stream whose end lies at `length` while reading delivers only `content`.
class CShortStream : public IStream {
 public:
  CShortStream(std::string content, ULONGLONG length) : m_content(std::move(content)), m_length(length) {}

  STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(Read)(void* buffer, ULONG size, ULONG* read) override {
    const std::size_t left = m_position < m_content.size() ? m_content.size() - m_position : 0;
    const std::size_t n = std::min<std::size_t>(size, left);
    std::memcpy(buffer, m_content.data() + m_position, n);
    m_position += n;
    m_bytesAsked += size;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  STDMETHOD(Write)(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    const ULONGLONG base = origin == STREAM_SEEK_END ? m_length : origin == STREAM_SEEK_CUR ? m_position : 0;
    m_position = static_cast<std::size_t>(base + move.QuadPart);
    if (position != nullptr) position->QuadPart = base + move.QuadPart;
    return S_OK;
  }
  STDMETHOD(SetSize)(ULARGE_INTEGER) override { return E_NOTIMPL; }
  STDMETHOD(CopyTo)(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHOD(Commit)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(Revert)() override { return E_NOTIMPL; }
  STDMETHOD(LockRegion)(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(Stat)(STATSTG*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(Clone)(IStream**) override { return E_NOTIMPL; }

  // How many bytes were asked for in all: the copy asks in pieces, never for the whole announced length.
  ULONGLONG m_bytesAsked = 0;

 private:
  std::string m_content;
  ULONGLONG m_length;
  std::size_t m_position = 0;
};

IStream* NewMemoryStream() {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

std::string Content(IStream* stream) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_END, &end), S_OK);
  EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  std::string bytes(static_cast<std::size_t>(end.QuadPart), '\0');
  ULONG read = 0;
  if (!bytes.empty()) {
    EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
  }
  EXPECT_EQ(read, bytes.size());
  return bytes;
}

// The configuration stream "Contents" of the older configuration in a compound file written by our storage.
struct StoredConfiguration {
  StoredConfiguration() {
    const std::u16string path = Utf8ToWide(CStdStr<char>(fdt_test::DataPath("old_configuration.stg")));
    EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
    if (storage != nullptr) {
      EXPECT_EQ(storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    }
  }
  ~StoredConfiguration() {
    if (stream != nullptr) stream->Release();
    if (storage != nullptr) storage->Release();
  }
  IStorage* storage = nullptr;
  IStream* stream = nullptr;
};

TEST(StgConfigurationFile, CopiesTheStreamOfACompoundFile) {
  StoredConfiguration stored;
  ASSERT_NE(stored.stream, nullptr);
  // Read from wherever the source stands.
  LARGE_INTEGER ten{};
  ten.QuadPart = 10;
  stored.stream->Seek(ten, STREAM_SEEK_SET, nullptr);
  CDtmStgConfigurationFile file;
  file.SetStream(stored.stream);
  ASSERT_TRUE(file.Load());
  ASSERT_NE(file.GetStreamData(), nullptr);
  const std::string expected = fdt_test::DataBytes("old_configuration.bin");
  EXPECT_EQ(Content(file.GetStreamData()->GetStream()), expected);

  // Loading again replaces the copy: one copy, never two.
  const CDtmStgStreamConfigurationData* first = file.GetStreamData();
  ASSERT_TRUE(file.Load());
  EXPECT_NE(file.GetStreamData(), nullptr);
  EXPECT_EQ(Content(file.GetStreamData()->GetStream()), expected);
  (void)first;

  // Without a source the earlier copy is gone as well.
  file.SetStream(nullptr);
  EXPECT_FALSE(file.Load());
  EXPECT_EQ(file.GetStreamData(), nullptr);
}

TEST(StgConfigurationFile, EmptyAndShortSources) {
  IStream* empty = NewMemoryStream();
  CDtmStgConfigurationFile file;
  file.SetStream(empty);
  ASSERT_TRUE(file.Load());
  ASSERT_NE(file.GetStreamData(), nullptr);
  EXPECT_TRUE(Content(file.GetStreamData()->GetStream()).empty());
  empty->Release();

  // A source that delivers less than its length is no copy: no stream data, nothing padded.
  CShortStream shortSource("12345", 64);
  file.SetStream(&shortSource);
  EXPECT_FALSE(file.Load());
  EXPECT_EQ(file.GetStreamData(), nullptr);

  // A length of gigabytes behind a few bytes costs no buffer of that size; one beyond 32 bits is refused.
  CShortStream huge("12345", 3ull << 30);
  file.SetStream(&huge);
  EXPECT_FALSE(file.Load());
  EXPECT_LE(huge.m_bytesAsked, 2u * 64 * 1024);
  CShortStream beyond("12345", 1ull << 33);
  file.SetStream(&beyond);
  EXPECT_FALSE(file.Load());
  EXPECT_EQ(beyond.m_bytesAsked, 0u);
  EXPECT_EQ(file.GetStreamData(), nullptr);
}

TEST(PersistenceData, CopiesBetweenStreamsAndMemoryFiles) {
  IStream* destination = NewMemoryStream();
  CShortStream source("abcdef", 6);
  ASSERT_TRUE(CPersistenceData::CopyStream(&source, destination));
  EXPECT_EQ(Content(destination), "abcdef");
  CShortStream shortSource("abc", 6);
  IStream* untouched = NewMemoryStream();
  EXPECT_FALSE(CPersistenceData::CopyStream(&shortSource, untouched));
  EXPECT_TRUE(Content(untouched).empty());
  EXPECT_FALSE(CPersistenceData::CopyStream(static_cast<IStream*>(nullptr), destination));
  EXPECT_FALSE(CPersistenceData::CopyStream(&source, static_cast<IStream*>(nullptr)));

  CMemFile file;
  file.Write("old", 3);
  ASSERT_TRUE(CPersistenceData::StreamToMemFile(&file, destination));
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_FALSE(CPersistenceData::StreamToMemFile(&file, &shortSource));
  EXPECT_EQ(file.GetLength(), 0u);

  CMemFile six;
  six.Write("uvwxyz", 6);
  // The file is read from where it stands: not at its start, it delivers too little and nothing is written.
  EXPECT_FALSE(CPersistenceData::MemFileToStream(&six, untouched));
  EXPECT_TRUE(Content(untouched).empty());
  six.SeekToBegin();
  ASSERT_TRUE(CPersistenceData::MemFileToStream(&six, untouched));
  EXPECT_EQ(Content(untouched), "uvwxyz");
  EXPECT_FALSE(CPersistenceData::MemFileToStream(nullptr, untouched));
  destination->Release();
  untouched->Release();
}

TEST(PersistenceData, CopiesTextStreams) {
  std::istringstream source("<Control/>");
  std::stringstream destination;
  ASSERT_TRUE(CPersistenceData::CopyStream(&source, &destination));
  EXPECT_EQ(destination.str(), "<Control/>");
  std::istringstream empty("");
  std::stringstream target;
  EXPECT_TRUE(CPersistenceData::CopyStream(&empty, &target));
  EXPECT_TRUE(target.str().empty());

  CMemFile file;
  ASSERT_TRUE(CPersistenceData::StreamToMemFile(&file, &source));
  EXPECT_EQ(file.GetLength(), 10u);
  file.SeekToBegin();
  std::stringstream back;
  ASSERT_TRUE(CPersistenceData::MemFileToStream(&file, &back));
  EXPECT_EQ(back.str(), "<Control/>");
  EXPECT_FALSE(CPersistenceData::CopyStream(static_cast<std::istream*>(nullptr), &back));
}

}  // namespace
