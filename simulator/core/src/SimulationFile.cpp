#include "simulator/core/SimulationFile.h"

#include <fstream>
#include <sstream>

#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/text/codec.h"
#include "simulator/core/FileReplacement.h"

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

}  // namespace

struct CSimulationFile::Impl {
  std::string document;  // the file's new text, made by Update for Write
  bool updated = false;
  std::function<bool(ReplaceStep)> failAt;
};

CSimulationFile::CSimulationFile(std::string path) : m_Path(std::move(path)), m_Impl(std::make_unique<Impl>()) {}

CSimulationFile::~CSimulationFile() = default;

void CSimulationFile::SetReplaceFailure(std::function<bool(ReplaceStep)> failAt) { m_Impl->failAt = std::move(failAt); }

bool CSimulationFile::Load(const std::u16string& language, std::unique_ptr<CParameterDictionary>& dictionary,
                           SimulatedIdentity& identity, std::u16string* error) {
  korvel::description::DescriptionLoadOptions options;
  options.language = language;
  const auto description = korvel::description::LoadDeviceDescription(m_Path, options, error);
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

// Walks the parameter list as the description reader does and gives every persistent single-sub-index
// parameter the entry's actual value as the text of its "actualValue" element. A parameter that stands
// for a range of sub-indices is left as it is: one element cannot hold the values of several entries.
bool CSimulationFile::Update(CParameterDictionary& dictionary) {
  m_Impl->updated = false;
  std::string content;
  if (!ReadWholeFile(m_Path, content)) return false;
  CXmlReader reader;
  if (!reader.LoadFromMemory(content.data(), static_cast<int>(content.size()))) return false;
  if (!reader.GotoRootElement() || !reader.GotoChild(u"Profile") || !reader.GotoChild(u"ProfileBody") ||
      !reader.GotoChild(u"ApplicationProcess") || !reader.GotoChild(u"parameterList")) {
    return false;
  }
  XML_PARSER* document = reader.GetDocument();
  for (bool more = reader.GotoChild(u"parameter"); more; more = reader.GotoNextSibling(u"parameter")) {
    CStdStr<WCHAR> persistent;
    if (!reader.ReadAttribute(u"persistent", persistent) || !IsTrueText(persistent)) continue;
    if (reader.HasChild(u"minSubIndex") || reader.HasChild(u"maxSubIndex")) continue;
    std::int64_t index = 0, subIndex = 0;
    if (!ReadChildNumber(reader, u"index", index) || !ReadChildNumber(reader, u"subIndex", subIndex)) continue;
    CParameterEntry* entry =
        dictionary.FindEntry(static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(subIndex));
    if (entry == nullptr) continue;
    const CParameterValue* actual = entry->GetActualValue();
    std::u16string text;
    bool base64 = false;
    if (actual == nullptr || !StoredText(*actual, text, base64)) return false;
    // A fresh element: an "encoding" left from an earlier value must not describe this one.
    document->RemoveChildElements(u"actualValue");
    if (!reader.AddElement(u"actualValue") || !reader.SetElementText(text)) return false;
    if (base64 && !reader.SetAttribute(u"encoding", u"base64")) return false;
    reader.LeaveElement();
  }
  std::ostringstream output;
  CXmlDocumentWriter writer;
  writer.AttachParser(document);
  writer.SetOutputStream(&output);
  const bool written = writer.WriteToStream();
  writer.m_pDocument = nullptr;  // the reader owns the document
  if (!written) return false;
  m_Impl->document = output.str();
  m_Impl->updated = true;
  return true;
}

bool CSimulationFile::Write() {
  if (!m_Impl->updated) return false;
  m_Impl->updated = false;
  return ReplaceFileContent(m_Path, m_Impl->document, m_Impl->failAt);
}

bool OpenSimulationFile(CSimulatedDevice& device, CSimulationFile& file, const std::u16string& language,
                        SimulatedIdentity& identity) {
  std::unique_ptr<CParameterDictionary> dictionary;
  const bool loaded = file.Load(language, dictionary, identity);
  if (!loaded || !dictionary) dictionary = std::make_unique<CParameterDictionary>();
  const bool opened = device.Open(std::move(dictionary), identity.versions, &file);
  return loaded && opened;
}

}  // namespace korvel::simulator
