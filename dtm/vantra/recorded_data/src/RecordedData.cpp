// The recorded-data file: its writer, its reader and the steps that apply what was read to the recorder.
#include "dtm/vantra/recorded_data/RecordedData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/FileVersion.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "platform/resources/resources.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace korvel::recorded_data {
namespace {

// The labels' English texts, for a module without the resources.
struct LabelText {
  LabelId id;
  const char16_t* text;
};
constexpr LabelText kLabels[] = {
    {kLabelDate, u"Date:"},
    {kLabelFirmwareVersion, u"Firmware Version:"},
    {kLabelProgramVersion, u"Vantra Plandek Version:"},
    {kLabelIndex, u"Index:"},
    {kLabelSubindex, u"Subindex:"},
    {kLabelMaxSamples, u"Max. samples:"},
    {kLabelRecordedSamples, u"Recorded samples:"},
    {kLabelSamplingPeriod, u"Sampling period:"},
    {kLabelTime, u"Time"},
};

std::u16string Label(LabelId id) {
  std::u16string text;
  if (korvel::resources::LoadString(id, text) && !text.empty()) return text;
  for (const LabelText& label : kLabels) {
    if (label.id == id) return label.text;
  }
  return {};
}

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%.*X", digits, value);
  return Ascii(text);
}

// Fixed-point with three decimals, never with the locale's decimal separator.
std::u16string Fixed3(double value) {
  char text[400];
  const auto made = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  if (made.ec != std::errc()) return u"0.000";
  return Ascii(std::string_view(text, static_cast<std::size_t>(made.ptr - text)));
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F');
  return out;
}

bool StartsWithDigit(const std::u16string& field) { return !field.empty() && field[0] >= u'0' && field[0] <= u'9'; }

// A decimal number in the "C" form. The whole field must be the number, except that a decimal comma ends
// it (a value written with a comma is taken up to the comma). Infinity and NaN are no values.
enum class Parsed { kOk, kBad, kOutOfRange };
Parsed ParseDecimal(const std::u16string& field, double& value) {
  const std::string text = Narrow(field);
  const char* end = text.data() + text.size();
  double parsed = 0;
  const auto result =
      std::from_chars(text.data(), end, parsed, std::chars_format::fixed | std::chars_format::scientific);
  if (result.ec == std::errc::result_out_of_range) return Parsed::kOutOfRange;
  if (result.ec != std::errc() || (result.ptr != end && *result.ptr != ',') || !std::isfinite(parsed))
    return Parsed::kBad;
  value = parsed;
  return Parsed::kOk;
}

Parsed ParseInteger(const std::u16string& field, std::int64_t& value) {
  const std::string text = Narrow(field);
  const char* end = text.data() + text.size();
  std::int64_t parsed = 0;
  const auto result = std::from_chars(text.data(), end, parsed, 10);
  if (result.ec == std::errc::result_out_of_range) return Parsed::kOutOfRange;
  if (result.ec != std::errc() || result.ptr != end) return Parsed::kBad;
  value = parsed;
  return Parsed::kOk;
}

// Hexadecimal digits, with or without "0x"; false for anything else or more than 64 bits.
bool ParseHexField(const std::u16string& field, std::uint64_t& value) {
  std::string text = Narrow(field);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, 16);
  return result.ec == std::errc() && result.ptr == end;
}

// The channels whose selector names one of their selectable parameters, in the recorder's order.
std::vector<CRecorderChannel*> ChannelsWithObject(const CDataRecorder& recorder) {
  std::vector<CRecorderChannel*> channels;
  for (const auto& channel : recorder.GetChannels()) {
    CParameterEntry* entry = nullptr;
    if (channel->GetSelectedEntry(entry) && entry != nullptr) channels.push_back(channel.get());
  }
  return channels;
}

std::u16string UnitText(CParameterEntry& entry) {
  double multiplier = 1.0;
  double offset = 0.0;
  std::u16string unit;
  entry.GetCurrentUnitScaling(multiplier, offset, unit);
  return unit;
}

std::u16string LocalTime(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return Ascii(std::string_view(text, length));
}

class LineWriter {
 public:
  explicit LineWriter(std::string& out) : m_out(out) {}
  void Line(const std::u16string& label, const std::vector<std::u16string>& fields) {
    std::u16string line = label;
    for (const std::u16string& field : fields) line += u";" + field;
    m_out += korvel::text::Utf16ToUtf8(line);
    m_out += "\r\n";
  }

 private:
  std::string& m_out;
};

// The recorder's first N channels (N the channels with an object), each with its parameter when it has one.
std::vector<std::pair<CRecorderChannel*, CParameterEntry*>> VisitedChannels(const CDataRecorder& recorder) {
  std::vector<std::pair<CRecorderChannel*, CParameterEntry*>> visited;
  const std::size_t count = static_cast<std::size_t>(std::max(0, recorder.CountSelectedChannels()));
  for (std::size_t n = 0; n < count && n < recorder.GetChannels().size(); ++n) {
    CRecorderChannel* channel = recorder.GetChannels()[n].get();
    CParameterEntry* entry = nullptr;
    if (!channel->GetSelectedEntry(entry)) entry = nullptr;
    visited.emplace_back(channel, entry);
  }
  return visited;
}

// ---- the reader's checks and steps ----

bool CheckSections(const RecordedDataSections& sections) {
  if (sections.indices.size() != sections.subIndices.size()) return false;
  for (const auto* single : {&sections.maxSamples, &sections.recordedSamples, &sections.samplingPeriod}) {
    if (single->size() != 1 || !StartsWithDigit(single->front())) return false;
  }
  return std::all_of(sections.indices.begin(), sections.indices.end(), StartsWithDigit) &&
         std::all_of(sections.subIndices.begin(), sections.subIndices.end(), StartsWithDigit);
}

bool ApplyChannels(const RecordedDataSections& sections, CDataRecorder& recorder) {
  // A file of more channels than the recorder holds keeps the recorder's channels; the value count decides.
  if (sections.indices.size() > recorder.GetChannels().size()) return true;
  for (std::size_t k = 0; k < sections.indices.size(); ++k) {
    std::uint64_t index = 0;
    std::uint64_t subIndex = 0;
    if (!ParseHexField(sections.indices[k], index) || index > 0xFFFF ||
        !ParseHexField(sections.subIndices[k], subIndex)) {
      return false;
    }
    CRecorderChannel* channel = recorder.GetChannel(k);
    if (channel != nullptr &&
        !channel->SetSelectedParameter(static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(subIndex & 0xFF))) {
      return false;
    }
  }
  return true;
}

bool ApplyBufferSettings(const RecordedDataSections& sections, CRecorderBuffer& buffer) {
  double period = 0;
  switch (ParseDecimal(sections.samplingPeriod.front(), period)) {
    case Parsed::kBad: return false;
    case Parsed::kOutOfRange: break;
    case Parsed::kOk:
      // A period the parameter cannot hold leaves its value.
      buffer.Get(CRecorderBuffer::kSamplingPeriod).SetValueDouble(period);
      break;
  }
  std::int64_t recorded = 0;
  switch (ParseInteger(sections.recordedSamples.front(), recorded)) {
    case Parsed::kBad: return false;
    case Parsed::kOutOfRange: break;
    case Parsed::kOk: buffer.Get(CRecorderBuffer::kNbOfRecordedSamples).SetValueInt64Scaled(recorded, 1.0, 0.0); break;
  }
  return true;
}

// The sample memory holds its declared size before samples go into it (a dictionary from the description
// carries none until the controller was read).
void SizeSampleMemory(CRecorderBuffer& buffer) {
  CParameterEntry* entry = buffer.Get(CRecorderBuffer::kBuffer).GetEntry();
  if (entry == nullptr || entry->GetActualValue() == nullptr || entry->GetActualValue()->IsReferring()) return;
  const int declared = entry->GetSize(korvel::parameters::kUnitBytes);
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!entry->GetActualValue()->GetData(data, size)) size = 0;
  if (declared <= 0 || size >= declared) return;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(declared), 0);
  if (data != nullptr && size > 0) std::copy_n(data, size, block.begin());
  entry->GetActualValue()->SetData(declared, block.data());
}

bool ApplySamples(const RecordedDataSections& sections, CDataRecorder& recorder) {
  CRecorderBuffer* buffer = recorder.GetBuffer();
  const std::vector<CRecorderChannel*> channels = ChannelsWithObject(recorder);
  if (buffer == nullptr || channels.empty()) return false;
  const std::int64_t samples = buffer->GetNbOfRecordedSamples();
  const std::size_t count = channels.size();
  if (samples <= 0 || static_cast<std::uint64_t>(sections.values.size() / count) != static_cast<std::uint64_t>(samples))
    return false;
  SizeSampleMemory(*buffer);
  for (std::size_t c = 0; c < count; ++c) {
    CRecorderChannel* channel = channels[c];
    if (!channel->RefreshValueHolder() || channel->GetValueHolder() == nullptr) return false;
    CParameterEntry* holder = channel->GetValueHolder();
    for (std::int64_t n = 0; n < samples; ++n) {
      double value = 0;
      if (ParseDecimal(sections.values[static_cast<std::size_t>(n) * count + c], value) != Parsed::kOk) return false;
      if (!holder->SetValueDouble(value)) return false;
      if (!buffer->PutSample(channel->GetNumber(), static_cast<std::int32_t>(n), holder)) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::u16string> SplitLine(std::u16string_view line) {
  std::vector<std::u16string> fields;
  const std::size_t first = line.find(u';');
  std::size_t at = first == std::u16string_view::npos ? 0 : first + 1;
  std::u16string field;
  bool quoted = false;
  bool fieldStart = true;
  for (; at < line.size(); ++at) {
    const char16_t c = line[at];
    if (quoted) {
      if (c == u'"') {
        if (at + 1 < line.size() && line[at + 1] == u'"') {
          field.push_back(u'"');
          ++at;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (fieldStart && c == u'"') {
      quoted = true;
      fieldStart = false;
      continue;
    }
    fieldStart = false;
    if (c == u';') {
      fields.push_back(std::move(field));
      field.clear();
      fieldStart = true;
    } else if (c == u'\r' || c == u'\n') {
      break;
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(std::move(field));
  return fields;
}

bool ReadSections(std::string_view bytes, RecordedDataSections& sections) {
  sections = RecordedDataSections();
  std::size_t at = 0;
  // The next line ended by a line feed; false at the end of the bytes or for a last line without one.
  auto next = [&](std::u16string& line) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) return false;
    line = korvel::text::Utf8ToUtf16(bytes.substr(at, end + 1 - at));
    at = end + 1;
    return true;
  };
  std::u16string line;
  for (int skipped = 0; skipped < 3; ++skipped) {
    if (!next(line)) return false;
  }
  for (auto* section : {&sections.indices, &sections.subIndices, &sections.maxSamples, &sections.recordedSamples,
                        &sections.samplingPeriod}) {
    if (!next(line)) return false;
    *section = SplitLine(line);
  }
  for (int skipped = 0; skipped < 2; ++skipped) {
    if (!next(line)) return false;
  }
  while (next(line)) {
    std::vector<std::u16string> row = SplitLine(line);
    sections.values.insert(sections.values.end(), std::make_move_iterator(row.begin()),
                           std::make_move_iterator(row.end()));
  }
  return true;
}

bool CDataRecorderExportImportManager::ExportText(const CFirmwareInfo& firmware, std::string& text) {
  text.clear();
  LineWriter out(text);
  const std::time_t now = m_Context.now ? m_Context.now() : std::time(nullptr);
  out.Line(Label(kLabelDate), {LocalTime(now)});
  out.Line(Label(kLabelFirmwareVersion),
           {Hex(firmware.GetSoftwareVersion(), 4), Hex(firmware.GetHardwareVersion(), 4),
            Hex(firmware.GetApplicationNumber(), 4), Hex(firmware.GetApplicationVersion(), 4)});
  std::u16string version = m_Context.programVersion;
  if (version.empty()) {
    const std::string module = korvel::system::OwnModulePath();
    if (module.empty()) return false;
    version = GetFileVersionNumber(CStdStr<WCHAR>(korvel::text::Utf8ToUtf16(module)));
  }
  out.Line(Label(kLabelProgramVersion), {version});

  if (m_pRecorder == nullptr || m_pRecorder->GetBuffer() == nullptr) return false;
  const auto channels = VisitedChannels(*m_pRecorder);
  std::vector<std::u16string> indices;
  std::vector<std::u16string> subIndices;
  std::vector<std::u16string> labels;
  std::vector<std::u16string> units;
  for (const auto& [channel, entry] : channels) {
    if (entry == nullptr) continue;
    indices.push_back(Hex(entry->GetIndex(), 4));
    subIndices.push_back(Hex(entry->GetSubIndex(), 2));
    std::u16string label;
    entry->GetLabel(label);
    labels.push_back(label);
    units.push_back(UnitText(*entry));
  }
  out.Line(Label(kLabelIndex), indices);
  out.Line(Label(kLabelSubindex), subIndices);

  CRecorderBuffer& buffer = *m_pRecorder->GetBuffer();
  const std::int32_t maximum = buffer.GetMaxNbOfSamples();
  const std::int32_t recorded = buffer.GetNbOfRecordedSamples();
  out.Line(Label(kLabelMaxSamples), {Ascii(std::to_string(maximum))});
  out.Line(Label(kLabelRecordedSamples), {Ascii(std::to_string(recorded))});
  CParameterEntry* periodEntry = buffer.Get(CRecorderBuffer::kSamplingPeriod).GetEntry();
  double period = 0;
  if (periodEntry == nullptr || !periodEntry->GetValueAsDouble(period)) return false;
  out.Line(Label(kLabelSamplingPeriod), {Fixed3(period)});
  out.Line(Label(kLabelTime), labels);
  out.Line(UnitText(*periodEntry), units);

  for (const auto& [channel, entry] : channels) {
    if (entry != nullptr) channel->RefreshValueHolder();
  }
  // Samples exist only within the ring: a count beyond it from the controller makes no rows of times alone.
  const std::int32_t rows = std::max(0, std::min(recorded, maximum));
  bool firstGaveValue = false;
  std::vector<std::u16string> fields;
  for (std::int32_t n = 0; n < rows; ++n) {
    fields.clear();
    for (std::size_t c = 0; c < channels.size(); ++c) {
      CRecorderChannel* channel = channels[c].first;
      CParameterEntry* holder = channel->GetValueHolder();
      std::u16string value;
      std::u16string unit;
      if (channels[c].second == nullptr || holder == nullptr ||
          !buffer.ReadSample(channel->GetNumber(), n, holder, nullptr) ||
          !holder->GetValueText(value, unit, korvel::parameters::kFormatNone)) {
        continue;
      }
      if (c == 0) firstGaveValue = true;
      fields.push_back(value);
    }
    out.Line(Fixed3(static_cast<double>(n) * period), fields);
  }
  return firstGaveValue;
}

namespace {

// A new file beside `target` (never an existing one), with the mode an ordinary new file gets.
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool CDataRecorderExportImportManager::RecordedDataExport(const std::u16string& path, const CFirmwareInfo& firmware,
                                                          std::int32_t* status) {
  if (status == nullptr) return false;
  *status = kStatusIncomplete;
  const std::string target = korvel::text::Utf16ToUtf8(path);
  struct stat existing {};
  if (target.empty() || (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
    *status = kStatusCannotOpen;
    return false;
  }
  std::string temporary;
  const int fd = CreateTemporaryBeside(target, temporary);
  if (fd < 0) {
    *status = kStatusCannotOpen;
    return false;
  }
  std::string text;
  const bool complete = ExportText(firmware, text);
  const bool written = WriteAll(fd, text);
  const bool closed = ::close(fd) == 0;
  if (!complete || !written || !closed) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    *status = kStatusCannotOpen;
    return false;
  }
  *status = kStatusOk;
  return true;
}

bool CDataRecorderExportImportManager::RecordedDataImport(const std::u16string& path, std::int32_t* status) {
  if (status == nullptr) return false;
  *status = kStatusIncomplete;
  const std::string source = korvel::text::Utf16ToUtf8(path);
  struct stat existing {};
  std::ifstream in;
  if (!source.empty() && !(::stat(source.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)))
    in.open(source, std::ios::binary);
  if (!in.is_open()) {
    *status = kStatusCannotOpen;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *status = kStatusHeader;
    return false;
  }
  return ImportBytes(bytes, status);
}

bool CDataRecorderExportImportManager::ImportBytes(std::string_view bytes, std::int32_t* status) {
  if (status == nullptr) return false;
  *status = kStatusIncomplete;
  RecordedDataSections sections;
  if (!ReadSections(bytes, sections)) {
    *status = kStatusHeader;
    return false;
  }
  if (m_pRecorder == nullptr || m_pRecorder->GetBuffer() == nullptr || !CheckSections(sections) ||
      !ApplyChannels(sections, *m_pRecorder) || !ApplyBufferSettings(sections, *m_pRecorder->GetBuffer()) ||
      !ApplySamples(sections, *m_pRecorder)) {
    *status = kStatusContent;
    return false;
  }
  *status = kStatusOk;
  return true;
}

}  // namespace korvel::recorded_data
