#pragma once
// What the file format tests share: the test data folders, files read into memory, parameter files
// loaded from bytes and stored to bytes through memory files.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterProcess.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/support/TempFolder.h"

namespace korvel::testing {

inline std::string DataFile(const std::string& name) { return std::string(EXCHANGE_DATA) + "/" + name; }
// A file of the exchange tests' own folder, in the shapes other tools write.
inline std::string TestDataFile(const std::string& name) { return std::string(EXCHANGE_TEST_DATA) + "/" + name; }
// A third-party file; empty when the folder of those files is not there.
inline std::string ExternalFile(const std::string& name) {
  const std::string folder = EXTERNAL_FIXTURES;
  return folder.empty() ? std::string() : folder + "/" + name;
}

inline std::string Bytes(const std::vector<BYTE>& bytes) { return {bytes.begin(), bytes.end()}; }

// A parameter file that reports into its own report for as long as it lives.
template <class File>
struct Reporting : File {
  Reporting() { this->SetReportHandling(&report); }
  ~Reporting() { this->SetReportHandling(nullptr); }
  Reporting(const Reporting&) = delete;
  Reporting& operator=(const Reporting&) = delete;
  CParameterExportImportReportHandling report;
};

// Fails once for every one of `parts` that `text` does not hold, naming it.
inline void ExpectHolds(const std::string& text, std::initializer_list<std::string> parts) {
  for (const std::string& part : parts) EXPECT_NE(text.find(part), std::string::npos) << part;
}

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

// The file's ReadFromFile over one of the exchange's test data files.
inline int LoadDataFile(CParameterFile& file, const std::string& name) {
  return LoadBytes(file, ReadFile(DataFile(name)));
}

// The lines of the comments.
inline std::vector<std::string> CommentLines(const CComments& comments) {
  std::vector<std::string> lines;
  for (std::uint16_t i = 0; i < comments.GetLineCount(); ++i) lines.push_back(Narrow(comments.GetLine(i)));
  return lines;
}

// The file's whole object dictionary, internal objects included; the reader's answer.
inline int ReadAllObjects(CCANopenParameterFile& file, CObjectDictionary& dictionary) {
  dictionary.filter.allowInternal = 1;
  return file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
}

// The description of the file error in `report`; empty when there is none.
inline std::string FileErrorText(CParameterExportImportReportHandling& report) {
  return report.GetFileError() != nullptr ? Narrow(report.GetFileError()->description) : std::string();
}

// The file error a file reports when it loads `bytes`: empty when it loads or reports none.
inline std::string LoadFailure(CParameterFile& file, const std::string& bytes) {
  CParameterExportImportReportHandling report;
  file.SetReportHandling(&report);
  const bool loaded = LoadBytes(file, bytes) != 0;
  file.SetReportHandling(nullptr);
  return loaded ? std::string() : FileErrorText(report);
}

// The object errors of every network of the report, one line each: kind, index/sub-index, name, value and
// description.
inline std::vector<std::string> ObjectErrors(const CParameterExportImportReportHandling& report) {
  std::vector<std::string> errors;
  for (const auto& network : report.GetNetworks()) {
    for (const auto& error : network->objectErrors) {
      CStdStr<WCHAR> line;
      line.Format(u"kind %i 0x%.4X/0x%.2X '%s' '%s' %s", error->kind, static_cast<unsigned>(error->index),
                  static_cast<unsigned>(error->subIndex), error->parameterName.c_str(), error->value.c_str(),
                  error->errorDescription.c_str());
      errors.push_back(Narrow(line));
    }
  }
  return errors;
}

// The section records a DCF is built from.
struct Records {
  CFileInfo fileInfo;
  CToolInfos toolInfos;
  CDeviceCommissioning commissioning;
  CComments comments;
  CDeviceInfo deviceInfo;
  CDummyUsage dummy;
};

// The file messages of every network of the report, one line each: kind, place, index/sub-index where
// there is one, and the reason.
inline std::vector<std::string> FileMessages(const CParameterExportImportReportHandling& report) {
  std::vector<std::string> messages;
  for (const auto& network : report.GetNetworks()) {
    for (const auto& message : network->fileMessages) {
      CStdStr<WCHAR> line;
      line.Format(u"%i %s", message->kind, message->place.c_str());
      if (message->index != 0xFFFF) {
        CStdStr<WCHAR> place;
        if (message->subIndex == 0xFF) {
          place.Format(u" 0x%.4X", static_cast<unsigned>(message->index));
        } else {
          place.Format(u" 0x%.4X/0x%.2X", static_cast<unsigned>(message->index),
                       static_cast<unsigned>(message->subIndex));
        }
        line += place;
      }
      messages.push_back(Narrow(line + u" " + message->text));
    }
  }
  return messages;
}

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

// Plain entries of these indexes into the dictionary, all with one name, data type and value.
inline void AddPlainEntries(CObjectDictionary& dictionary, std::initializer_list<std::uint16_t> indexes,
                            const char16_t* name, std::uint16_t dataType, const char16_t* value) {
  for (std::uint16_t index : indexes) {
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetName(name);
    entry.SetDataTypeFromCode(dataType);
    entry.SetValueFromText(value);
    dictionary.AddEntry(&entry);
  }
}

// What an XDC export takes from its source file.
struct DeviceRecords {
  CDeviceInfo device;
  CFileInfo info;
  CObjectDictionary dictionary;
};

inline bool ReadRecords(CCANopenParameterFile& source, DeviceRecords& records) {
  return source.ReadDeviceInfo(nullptr, &records.device, nullptr) &&
         source.ReadFileInfo(nullptr, &records.info, nullptr) &&
         source.ReadObjectDictionary(nullptr, &records.dictionary, nullptr);
}

// The records put into the skeleton the way the XDC export puts them.
inline bool IntoSkeleton(CXdcParameterFile& xdc, DeviceRecords& records) {
  return xdc.LoadSkeleton(nullptr) && xdc.WriteDeviceInfo(nullptr, &records.device, nullptr) &&
         xdc.CreateObjectEntries(&records.dictionary, nullptr) && xdc.WriteFileInfo(nullptr, &records.info, nullptr);
}

}  // namespace korvel::testing
