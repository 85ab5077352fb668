#pragma once
// What the file format tests share: the test data folders, files read into memory, parameter files
// loaded from bytes and stored to bytes through memory files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtm/vantra/exchange/ParameterProcess.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/support/TempFolder.h"

namespace korvel::testing {

inline std::string DataFile(const std::string& name) { return std::string(EXCHANGE_DATA) + "/" + name; }
// A third-party file; empty when the folder of those files is not there.
inline std::string ExternalFile(const std::string& name) {
  const std::string folder = EXTERNAL_FIXTURES;
  return folder.empty() ? std::string() : folder + "/" + name;
}

inline std::string Bytes(const std::vector<BYTE>& bytes) { return {bytes.begin(), bytes.end()}; }

// The file's ReadFromFile over a memory file holding `bytes`.
inline int LoadBytes(CParameterFile& file, const std::string& bytes, RunningFlag* running = nullptr) {
  CMemFile memory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  return file.ReadFromFile(nullptr, &memory, running);
}

// The file's WriteToFile into a memory file that held other bytes before; the bytes written.
inline std::string StoreBytes(CParameterFile& file) {
  CMemFile memory;
  memory.Write("bytes of an earlier file, longer than some new ones", 51);
  EXPECT_TRUE(file.WriteToFile(nullptr, &memory, nullptr));
  return Bytes(memory.Detach());
}

inline std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

}  // namespace korvel::testing

namespace korvel::testing {

// A process that is never started: it receives process texts and progress for a file under test.
class StubProcess : public CParameterConversion {
 public:
  StubProcess() { SetCallback(&notices); }
  int SetParameterDevice(CParameterDevice*) override { return 1; }
  int GetFileFormats(CStdStr<WCHAR>&, CStdStr<WCHAR>&, CStdStr<WCHAR>&, CStdStr<WCHAR>&) override { return 1; }
  // The process texts in the order they came.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    CStdStr<WCHAR> text;
    for (std::uint32_t id = 1; GetProcessText(id, text); ++id) texts.push_back(korvel::text::Utf16ToUtf8(text));
    return texts;
  }

  RecordingCallback notices;
};

// The lines of a text, each with its line end cut off.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace korvel::testing
