#include "simulator/core/SimulationFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/text/codec.h"
#include "simulator/core/FileReplacement.h"
#include "simulator/core/ParameterListText.h"

namespace korvel::simulator {

namespace {

bool ReadWholeFile(const std::string& path, std::string& content) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  content = bytes.str();
  return static_cast<bool>(stream) || stream.eof();
}

std::u16string ResolvePicture(const std::string& simulationFile, const std::u16string& picture) {
  if (picture.empty() || picture.front() == u'/') return picture;
  // A relative picture belongs to the simulation file, wherever the program was started from.
  std::u16string name = picture;
  for (char16_t& c : name)
    if (c == u'\\') c = u'/';
  const auto slash = simulationFile.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : simulationFile.substr(0, slash);
  return korvel::text::Utf8ToUtf16(folder) + u"/" + name;
}

// Why the file at `path` did not load, as far as can be told from outside the reader.
// Why the file at `path` did not load, in words for the user; `reason` is what the description load said.
std::string WhyNotLoaded(const std::string& path, const std::u16string& reason) {
  if (path.empty()) return "was not given";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be opened (") + std::strerror(errno) + ")";
  ::close(fd);
  std::string why = "is no device description the simulator can read";
  if (!reason.empty()) why += " (" + korvel::text::Utf16ToUtf8(reason) + ")";
  return why;
}

bool IsTrueText(const std::u16string& text) { return CompareNoCase(text, u"true") == 0; }

// The child's text as the description reader takes numbers ("0x" hexadecimal, else decimal).
bool ReadChildNumber(CXmlReader& reader, const char16_t* name, std::int64_t& number) {
  CStdStr<WCHAR> text;
  if (!reader.ReadElementText(name, 0, text)) return false;
  std::int32_t value = 0;
  ParseInt32(text, value);
  number = value;
  return true;
}

// The text a value is stored as: its own text form when that reads back to the same data; otherwise
// hexadecimal, or base64 as the last resort. The own form of a large integer goes through single
// precision ("4294967295" would come back as another number), and a store must never change a value.
bool StoredText(const CParameterValue& actual, std::u16string& text, bool& base64) {
  using namespace korvel::parameters;
  for (int format : {kFormatOwn, kFormatHex, kFormatBase64}) {
    std::u16string candidate;
    if (!actual.FormatOwnText(format, candidate)) continue;
    const bool isBase64 = (format == kFormatOwn ? actual.GetFormat() : format) == kFormatBase64;
    CParameterValue readBack(actual);
    if (!ParseStoredText(readBack, candidate, isBase64 ? u"base64" : u"") || !readBack.HasEqualData(actual)) continue;
    text = std::move(candidate);
    base64 = isBase64;
    return true;
  }
  return false;
}

// A value Update took: the parameter element (its place in the list) and the entry's actual value.
struct Taken {
  std::size_t ordinal;
  std::uint16_t index;
  std::uint8_t subIndex;
  CParameterValue value;
};

// Whether `after` holds the entries of `before`, in the same order and with the same identity, labels,
// type, access, persistence and default, and the same actual values except those of `stored`, which hold
// the stored values.
bool IsSameDictionary(CParameterDictionary& before, CParameterDictionary& after,
                      const std::map<std::pair<std::uint16_t, std::uint8_t>, const CParameterValue*>& stored) {
  CParameterEntryIterator old(before);
  CParameterEntryIterator now(after);
  old.First();
  now.First();
  for (; !old.IsDone(); old.Next(), now.Next()) {
    if (now.IsDone()) return false;
    const CParameterEntry* a = old.Current();
    const CParameterEntry* b = now.Current();
    if (a == nullptr || b == nullptr) {
      if (a != b) return false;
      continue;
    }
    int typeA = -1, typeB = -1;
    a->GetDataTypeCode(typeA);
    b->GetDataTypeCode(typeB);
    if (a->GetIndex() != b->GetIndex() || a->GetSubIndex() != b->GetSubIndex() ||
        a->GetUniqueId() != b->GetUniqueId() || a->GetLabels().GetLabel() != b->GetLabels().GetLabel() ||
        typeA != typeB || a->GetSize(korvel::parameters::kUnitBytes) != b->GetSize(korvel::parameters::kUnitBytes) ||
        a->GetAccess() != b->GetAccess() || a->IsPersistent() != b->IsPersistent() ||
        !a->DefaultValue().HasEqualData(b->DefaultValue())) {
      return false;
    }
    const auto value = stored.find({a->GetIndex(), a->GetSubIndex()});
    const CParameterValue& expected = value != stored.end() ? *value->second : a->ActualValue();
    if (!b->ActualValue().HasEqualData(expected)) return false;
  }
  return now.IsDone();
}

}  // namespace

struct CSimulationFile::Impl {
  bool loaded = false;      // the last Load succeeded
  std::u16string language;  // of that load
  // What Update took for Write: the file's text, its number of parameter elements and the values of the
  // persistent ones.
  std::string text;
  std::size_t parameters = 0;
  std::vector<Taken> taken;
  bool updated = false;
  std::function<bool(ReplaceStep)> failAt;
  std::function<void(std::string&)> editFault;
  std::function<void(const std::string&)> report;
};

CSimulationFile::CSimulationFile(std::string path) : m_Path(std::move(path)), m_Impl(std::make_unique<Impl>()) {}

CSimulationFile::~CSimulationFile() = default;

void CSimulationFile::SetReplaceFailure(std::function<bool(ReplaceStep)> failAt) { m_Impl->failAt = std::move(failAt); }

void CSimulationFile::SetEditFault(std::function<void(std::string&)> fault) { m_Impl->editFault = std::move(fault); }

bool CSimulationFile::Load(const std::u16string& language, std::unique_ptr<CParameterDictionary>& dictionary,
                           SimulatedIdentity& identity, std::u16string* error) {
  m_Impl->loaded = false;
  std::string bytes;
  if (!ReadWholeFile(m_Path, bytes)) {
    if (error != nullptr) *error = u"the file cannot be read";
    return false;
  }
  if (!ReadDescription(bytes, language, dictionary, identity, error)) return false;
  m_Impl->loaded = true;
  m_Impl->language = language;
  return true;
}

bool CSimulationFile::ReadDescription(const std::string& bytes, const std::u16string& language,
                                      std::unique_ptr<CParameterDictionary>& dictionary, SimulatedIdentity& identity,
                                      std::u16string* error) const {
  korvel::description::DescriptionLoadOptions options;
  options.language = language;
  const auto description = korvel::description::LoadDeviceDescriptionBytes(bytes, options, error);
  if (!description) return false;
  const CDeviceIdentity& deviceIdentity = description->identity;
  dictionary = std::make_unique<CParameterDictionary>();
  dictionary->Swap(*description->process.GetDictionary());
  identity.productName = deviceIdentity.productName;
  identity.productPicture = ResolvePicture(m_Path, deviceIdentity.productPicture);
  identity.versions.software = static_cast<std::uint16_t>(deviceIdentity.softwareVersion);
  identity.versions.hardware = static_cast<std::uint16_t>(deviceIdentity.hardwareVersion);
  identity.versions.applicationNumber = static_cast<std::uint16_t>(deviceIdentity.applicationNumber);
  identity.versions.applicationVersion = static_cast<std::uint16_t>(deviceIdentity.applicationVersion);
  return true;
}

// Walks the parameter list as the description reader does and takes the actual value of the entry of
// every persistent single-sub-index parameter, for Write to give to its "actualValue" element. A parameter
// that stands for a range of sub-indices is left as it is: one element cannot hold the values of several
// entries.
bool CSimulationFile::Update(CParameterDictionary& dictionary) {
  m_Impl->updated = false;
  m_Impl->taken.clear();
  if (!m_Impl->loaded) return Refuse("the file did not load when the simulator started");
  if (!ReadWholeFile(m_Path, m_Impl->text)) return Refuse("the file cannot be read");
  CXmlReader reader;
  if (!reader.LoadFromMemory(m_Impl->text.data(), static_cast<int>(m_Impl->text.size())) || !reader.GotoRootElement() ||
      !reader.GotoChild(u"Profile") || !reader.GotoChild(u"ProfileBody") || !reader.GotoChild(u"ApplicationProcess") ||
      !reader.GotoChild(u"parameterList")) {
    return Refuse("the file has no parameter list any more");
  }
  m_Impl->parameters = 0;
  for (bool more = reader.GotoChild(u"parameter"); more; more = reader.GotoNextSibling(u"parameter")) {
    const std::size_t ordinal = m_Impl->parameters++;
    CStdStr<WCHAR> persistent;
    if (!reader.ReadAttribute(u"persistent", persistent) || !IsTrueText(persistent)) continue;
    if (reader.HasChild(u"minSubIndex") || reader.HasChild(u"maxSubIndex")) continue;
    std::int64_t index = 0, subIndex = 0;
    if (!ReadChildNumber(reader, u"index", index) || !ReadChildNumber(reader, u"subIndex", subIndex)) continue;
    CParameterEntry* entry =
        dictionary.FindEntry(static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(subIndex));
    if (entry == nullptr) continue;
    const CParameterValue* actual = entry->GetActualValue();
    if (actual == nullptr) return Refuse("an entry has no actual value");
    m_Impl->taken.push_back({ordinal, static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(subIndex), *actual});
  }
  m_Impl->updated = true;
  return true;
}

// Gives the values Update took to their elements in the text Update read, where the file does not hold
// them yet, and replaces the file only when the result loads as the same dictionary with those values.
bool CSimulationFile::Write() {
  if (!m_Impl->updated) return false;
  m_Impl->updated = false;
  std::unique_ptr<CParameterDictionary> before;
  SimulatedIdentity identity;
  if (!ReadDescription(m_Impl->text, m_Impl->language, before, identity)) return Refuse("the file no longer loads");
  CParameterListText text;
  if (!text.Parse(m_Impl->text) || text.ParameterCount() != m_Impl->parameters)
    return Refuse("the parameter list cannot be edited in place");
  std::map<std::pair<std::uint16_t, std::uint8_t>, const CParameterValue*> stored;
  for (const Taken& taken : m_Impl->taken) {
    const CParameterEntry* held = before->FindEntry(taken.index, taken.subIndex);
    if (held != nullptr && held->ActualValue().HasEqualData(taken.value)) continue;  // the file says so already
    std::u16string valueText;
    bool base64 = false;
    if (!StoredText(taken.value, valueText, base64)) return Refuse("a value has no text that reads back the same");
    if (!text.SetActualValue(taken.ordinal, korvel::text::Utf16ToUtf8(valueText), base64))
      return Refuse("the parameter list cannot be edited in place");
    stored[{taken.index, taken.subIndex}] = &taken.value;
  }
  if (stored.empty()) {
    RemoveStaleTemporaries(m_Path);
    return true;
  }
  std::string result = text.Result();
  if (m_Impl->editFault) m_Impl->editFault(result);
  std::unique_ptr<CParameterDictionary> after;
  if (!ReadDescription(result, m_Impl->language, after, identity) || !IsSameDictionary(*before, *after, stored))
    return Refuse("the stored file would not load as the same dictionary");
  if (!ReplaceFileContent(m_Path, result, m_Impl->failAt)) return Refuse("the file cannot be replaced");
  return true;
}

bool CSimulationFile::Refuse(const std::string& reason) {
  if (m_Impl->report) m_Impl->report(m_Path + ": the store was not written: " + reason);
  return false;
}

void CSimulationFile::SetProblemReport(std::function<void(const std::string&)> report) {
  m_Impl->report = std::move(report);
}

bool OpenSimulationFile(CSimulatedDevice& device, CSimulationFile& file, const std::u16string& language,
                        SimulatedIdentity& identity, std::string* problem) {
  std::unique_ptr<CParameterDictionary> dictionary;
  std::u16string reason;
  const bool loaded = file.Load(language, dictionary, identity, &reason);
  if (!loaded || !dictionary) dictionary = std::make_unique<CParameterDictionary>();
  const bool opened = device.Open(std::move(dictionary), identity.versions, &file);
  if (problem != nullptr) {
    problem->clear();
    if (!loaded) {
      *problem = "The simulation file " + (file.Path().empty() ? std::string() : "\"" + file.Path() + "\" ") +
                 WhyNotLoaded(file.Path(), reason) +
                 ": every object answers that it does not exist, and nothing is stored.";
    } else if (!opened) {
      *problem = "The simulation file \"" + file.Path() +
                 "\" lacks the version object 0x5002 sub-index 1 or the status word 0x2001, or they refuse their "
                 "values: store and restore are not carried out.";
    }
  }
  return loaded && opened;
}

}  // namespace korvel::simulator
