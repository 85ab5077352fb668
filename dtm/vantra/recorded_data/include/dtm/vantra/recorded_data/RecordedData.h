#pragma once
// A recording of the controller's data recorder as a semicolon-separated text file, and back: the channels
// (object index and subindex), the sampling settings and every recorded sample of a CDataRecorder whose
// parameter references are bound to a dictionary. Numbers are written and read the same whatever the
// process's locale; each line ends with CR LF and the file is UTF-8 without a byte-order mark.
//
// Import files come from outside: every count and field is checked before use, values are parsed strictly,
// samples are written only where the recorder model places them, and nothing is sized from a count in the
// file. The export writes a temporary file beside the target and renames it into place, so a failed export
// leaves no cut file behind.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDataRecorder;
class CFirmwareInfo;

namespace korvel::recorded_data {

// What an export or import reports besides its result.
enum Status : std::int32_t {
  kStatusOk = 0,
  kStatusIncomplete = 1,  // the export wrote no complete file
  kStatusCannotOpen = 2,  // the file could not be created or opened
  kStatusHeader = 3,      // the import's file ended or failed before its header was complete
  kStatusContent = 4,     // the import's content was refused by a check
};

// The string resources of the file's labels.
enum LabelId : unsigned {
  kLabelDate = 6500,
  kLabelFirmwareVersion = 6501,
  kLabelProgramVersion = 6502,
  kLabelIndex = 6503,
  kLabelSubindex = 6504,
  kLabelMaxSamples = 6505,
  kLabelRecordedSamples = 6506,
  kLabelSamplingPeriod = 6507,
  kLabelTime = 6508,
};

// The fields of an import file's lines, each without the line's label: indices, subindices, max samples,
// recorded samples and sampling period, and the values of every data row (without its time), row by row.
struct RecordedDataSections {
  std::vector<std::u16string> indices;
  std::vector<std::u16string> subIndices;
  std::vector<std::u16string> maxSamples;
  std::vector<std::u16string> recordedSamples;
  std::vector<std::u16string> samplingPeriod;
  std::vector<std::u16string> values;
};

// The fields after the line's first ";" (a line without one is split from its beginning). A field that
// starts with a double quote is quoted ("" stands for one quote, a single one ends the quoting); outside
// quotes ";" ends a field and CR or LF ends the field and the line; the last field is always added.
std::vector<std::u16string> SplitLine(std::u16string_view line);

// The file's sections; false when the header (ten lines, each ended by a line feed) is incomplete. Data rows
// follow until the end; a last row without a line feed is not taken.
bool ReadSections(std::string_view bytes, RecordedDataSections& sections);

// What the export needs besides the recorder: the time of line 1 and the version text of line 3 (the
// device DTM module's version, "No data" without a version record). Empty members take the current local
// time and the version of the module this code is linked into.
struct ExportContext {
  std::function<std::time_t()> now;
  std::u16string programVersion;
};

class CDataRecorderExportImportManager {
 public:
  CDataRecorderExportImportManager() = default;
  virtual ~CDataRecorderExportImportManager() = default;

  // The recorder to work on (not owned; bound to its dictionary).
  bool SetDataRecorder(CDataRecorder* recorder) {
    m_pRecorder = recorder;
    return true;
  }
  CDataRecorder* GetDataRecorder() const { return m_pRecorder; }
  void SetExportContext(ExportContext context) { m_Context = std::move(context); }

  // Writes the recording into `path`. `status` is 1 from the start, 2 when the file cannot be created, 0
  // on success; true only then.
  bool RecordedDataExport(const std::u16string& path, const CFirmwareInfo& firmware, std::int32_t* status);
  // Reads `path` into the recorder: its channels, sampling period, recorded samples and samples. Status 2
  // when the file cannot be opened, 3 for an incomplete header, 4 for refused content, 0 on success.
  bool RecordedDataImport(const std::u16string& path, std::int32_t* status);
  // The import's work on the file's bytes.
  bool ImportBytes(std::string_view bytes, std::int32_t* status);
  // The export's text, as it goes into the file; false (with the lines made so far) when a step fails.
  bool ExportText(const CFirmwareInfo& firmware, std::string& text);

 private:
  CDataRecorder* m_pRecorder = nullptr;
  ExportContext m_Context;
};

}  // namespace korvel::recorded_data
