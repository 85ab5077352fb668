#include "dtm/trennick/persistence/StgConverter.h"

#include <iterator>
#include <string>

#include "common/StreamText.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "platform/archive/archive.h"

namespace korvel::trennick {

namespace {

// The archive's form of an object's class: the tag, and for a new class its schema and name.
void SkipClassTag(CArchive& ar) {
  constexpr WORD kBigTag = 0x7FFF;
  constexpr WORD kNewClassTag = 0xFFFF;
  constexpr WORD kLongestClassName = 64;
  WORD tag = 0;
  ar >> tag;
  if (tag == kBigTag) {
    DWORD big = 0;
    ar >> big;
  } else if (tag == kNewClassTag) {
    WORD schema = 0;
    WORD length = 0;
    ar >> schema >> length;
    if (length > kLongestClassName) throw CArchiveException(CArchiveException::badClass);
    ar.ReadBytes(length);
  }
}

void SkipStrings(CArchive& ar, int count) {
  for (int i = 0; i < count; ++i) ar.ReadWideString();
}

template <class T>
T ReadNumber(CArchive& ar) {
  T value{};
  ar >> value;
  return value;
}

LONG ReadInt(CArchive& ar) { return ReadNumber<LONG>(ar); }

// Runs `read` and swallows what a damaged archive raises: the records read only to move past them, and
// everything after the version information, end where the damage is and the reading goes on from there.
template <class Read>
void Tolerant(Read&& read) {
  try {
    read();
  } catch (const CException&) {
  }
}

// A name the XML document can carry as an element name.
bool IsElementName(const CStdStr<WCHAR>& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
                        (c >= 0xC0 && c < 0xD800) || (c >= 0xF900 && c <= 0xFFFD);
    const bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    if (!letter && (i == 0 || !other)) return false;
  }
  return true;
}

}  // namespace

CStgToXmlConverter120To130::CStgToXmlConverter120To130() { SetTarget(u"Trennick.dll", u"1.30.0.0"); }

void CStgToXmlConverter120To130::SetTarget(const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& version) {
  m_sTargetFileName = fileName;
  m_sTargetVersion = version;
}

bool CStgToXmlConverter120To130::AddPrivateParameter(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) {
  m_Parameters.emplace_back(name, value);
  return true;
}

bool CStgToXmlConverter120To130::AddPrivateParameterUInt(const CStdStr<WCHAR>& name, std::uint32_t value) {
  CStdStr<WCHAR> text;
  text.Format(u"%u", value);
  return AddPrivateParameter(name, text);
}

bool CStgToXmlConverter120To130::AddPrivateParameterInt(const CStdStr<WCHAR>& name, std::int32_t value) {
  CStdStr<WCHAR> text;
  text.Format(u"%i", value);
  return AddPrivateParameter(name, text);
}

bool CStgToXmlConverter120To130::AddPrivateParameterFloat(const CStdStr<WCHAR>& name, double value) {
  CStdStr<WCHAR> text;
  text.Format(u"%.6f", value);
  return AddPrivateParameter(name, text);
}

bool CStgToXmlConverter120To130::AddPrivateParameterVariant(const CStdStr<WCHAR>& name, const Variant& value) {
  switch (value.type) {
    case 2:   // short
    case 3:   // long
    case 11:  // bool, -1 for true
    case 16:  // signed char
    case 22:  // int, stored without value
      return AddPrivateParameterInt(name, static_cast<std::int32_t>(value.integer));
    case 17:  // unsigned char
    case 18:  // unsigned short
    case 19:  // unsigned long
    case 23:  // unsigned int, stored without value
      return AddPrivateParameterUInt(name, static_cast<std::uint32_t>(value.integer));
    case 4:  // float
      return AddPrivateParameterFloat(name, value.real);
    case 8:  // text
      return AddPrivateParameter(name, CStdStr<WCHAR>(value.text));
    default: return false;
  }
}

CStdStr<WCHAR> CStgToXmlConverter120To130::FormatHexVersion(const CStdStr<WCHAR>& text) {
  if (text.empty() || text.back() != u'h') return text;
  std::u16string digits = text;
  while (!digits.empty() && digits.back() == u'h') digits.pop_back();
  return CStdStr<WCHAR>(u"0x" + digits);
}

CStgToXmlConverter120To130::Variant CStgToXmlConverter120To130::ReadVariant(CArchive& ar) {
  Variant value;
  ar >> value.type;
  const WORD type = value.type;
  // Arrays, references and the codes beyond 21 carry no value.
  if ((type & 0x6000) != 0 || type > 21) return value;
  switch (type) {
    case 2:
    case 11: value.integer = ReadNumber<short>(ar); break;
    case 18: value.integer = ReadNumber<WORD>(ar); break;
    case 3:
    case 10: value.integer = ReadNumber<LONG>(ar); break;
    case 19: value.integer = ReadNumber<DWORD>(ar); break;
    case 4: value.real = ReadNumber<float>(ar); break;
    case 5:
    case 6:
    case 7:
    case 20:
    case 21:
      ReadNumber<ULONGLONG>(ar);  // no text form: read only to move past it
      break;
    case 16: value.integer = static_cast<signed char>(ReadNumber<BYTE>(ar)); break;
    case 17: value.integer = ReadNumber<BYTE>(ar); break;
    case 8: {
      DWORD bytes = 0;
      ar >> bytes;
      const std::vector<BYTE> text = ar.ReadBytes(bytes);  // checked against what remains first
      for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        value.text.push_back(static_cast<char16_t>(text[i] | (text[i + 1] << 8)));
      }
      break;
    }
    case 9:
    case 13:
      // An embedded object: no reader here, and no text form either.
      throw CArchiveException(CArchiveException::badClass);
    default:  // 0, 1, 12, 14, 15: no value
      break;
  }
  return value;
}

bool CStgToXmlConverter120To130::Convert(std::unique_ptr<CDtmConfigurationFile>& file) {
  if (!file || !file->IsKindOf(&CDtmStgConfigurationFile::thisClass)) return false;
  auto converted = std::make_unique<CDtmXmlConfigurationFile>();
  if (!ConvertStorage(*file, *converted)) {
    file->SetReadFlag(true);
    return false;
  }
  converted->SetHeader(m_sTargetVersion, m_sTargetFileName);
  converted->SetReadFlag(false);
  file = std::move(converted);
  return true;
}

bool CStgToXmlConverter120To130::ConvertStorage(CDtmConfigurationFile& storage, CDtmXmlConfigurationFile& target) {
  if (storage.GetStream() == nullptr) return false;
  // A private copy of the stored bytes; the archive reads from it.
  const std::string bytes = korvel::common::ReadWhole(*storage.GetStream());
  CXmlReader writer;
  if (!writer.AddDeclaration() || !writer.AddElement(u"Configuration")) return false;
  bool ok = false;
  try {
    CMemFile memory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    CArchive ar(&memory, CArchive::load, 4096);
    ok = ReadDataSet(ar, writer);
    ar.Close();
  } catch (const CException&) {
    ok = false;
  }
  writer.LeaveElement();
  if (!ok) return false;
  CStdStr<WCHAR> text;
  if (!writer.GetDocument()->GetXmlText(text) || text.empty()) return false;
  // Texts of the archive that XML cannot carry (control characters) leave a document that does not parse
  // again: that is a failed conversion, not a file the next step chokes on.
  const std::string utf8 = WideToUtf8(text);
  XML_PARSER check;
  if (!check.ParseText(utf8)) return false;
  target.SetConfigurationData(utf8);
  return true;
}

bool CStgToXmlConverter120To130::ReadDataSet(CArchive& ar, CXmlReader& writer) {
  if (!ar.IsLoading()) return false;
  m_Parameters.clear();
  ReadInt(ar);  // header
  bool ok = ReadDeviceType(ar, writer);
  if (!writer.AddElement(u"DeviceTypeSettings")) {
    ok = false;
  } else {
    if (ok) {
      ReadChannels(ar, writer);
      ReadPrivateParameters(ar);
      Tolerant([&] { ReadDeviceSpecificData(ar, writer); });
      if (!WriteParameters(writer)) ok = false;
    }
    writer.LeaveElement();
  }
  if (!writer.AddElement(u"Controls")) return false;
  writer.LeaveElement();
  return ok;
}

bool CStgToXmlConverter120To130::ReadDeviceType(CArchive& ar, CXmlReader& writer) {
  if (!ar.IsLoading() || !writer.AddElement(u"DeviceType")) return false;
  SkipStrings(ar, 8);
  const bool result = ReadVersionInformation(ar, writer);
  if (result) {
    // Read only to move past them.
    Tolerant([&] {
      ar.ReadWideString();
      const LONG count = ReadInt(ar);
      for (LONG i = 0; i < count; ++i) {
        SkipClassTag(ar);
        ReadInt(ar);
        SkipStrings(ar, 3);
      }
    });
    Tolerant([&] {
      ar.ReadWideString();
      const LONG count = ReadInt(ar);
      for (LONG i = 0; i < count; ++i) {
        SkipClassTag(ar);
        SkipStrings(ar, 3);
        const LONG entries = ReadInt(ar);
        for (LONG j = 0; j < entries; ++j) {
          SkipClassTag(ar);
          SkipStrings(ar, 2);
          ReadInt(ar);
        }
      }
    });
    Tolerant([&] { SkipStrings(ar, 3); });
  }
  writer.LeaveElement();
  return result;
}

bool CStgToXmlConverter120To130::ReadVersionInformation(CArchive& ar, CXmlReader& writer) {
  if (!ar.IsLoading() || !writer.AddElement(u"VersionInformation")) return false;
  // Up to the third string a damaged archive fails the conversion; after it the rest is not needed.
  const std::u16string name = ar.ReadWideString();
  const std::u16string vendor = ar.ReadWideString();
  const std::u16string version = ar.ReadWideString();
  Tolerant([&] {
    SkipStrings(ar, 5);
    ReadInt(ar);
    ReadInt(ar);
  });
  const bool status = writer.AddElementWithText(u"Name", CStdStr<WCHAR>(name)) &&
                      writer.AddElementWithText(u"Vendor", CStdStr<WCHAR>(vendor)) &&
                      writer.AddElementWithText(u"Version", FormatHexVersion(CStdStr<WCHAR>(version)));
  writer.LeaveElement();
  return status;
}

void CStgToXmlConverter120To130::ReadChannels(CArchive& ar, CXmlReader& writer) {
  Tolerant([&] {
    const LONG count = ReadInt(ar);
    for (LONG index = 0; index < count; ++index) {
      if (!ReadChannel(static_cast<int>(index), ar, writer)) break;
    }
  });
}

bool CStgToXmlConverter120To130::ReadChannel(int /*index*/, CArchive& ar, CXmlReader& /*writer*/) {
  if (!ar.IsLoading()) return false;
  LONG rate = 1000000;
  LONG timeout = 100;
  std::u16string port = u"USB0";
  bool complete = false;
  Tolerant([&] {
    rate = ReadInt(ar);
    timeout = ReadInt(ar);
    port = ar.ReadWideString();
    complete = true;
  });
  const bool added = AddPrivateParameter(u"Port", CStdStr<WCHAR>(port)) &&
                     AddPrivateParameterUInt(u"Baudrate", static_cast<std::uint32_t>(rate)) &&
                     AddPrivateParameterUInt(u"Timeout", static_cast<std::uint32_t>(timeout));
  // A cut record is the last one.
  return added && complete;
}

void CStgToXmlConverter120To130::ReadPrivateParameters(CArchive& ar) {
  Tolerant([&] {
    const LONG count = ReadInt(ar);
    for (LONG i = 0; i < count; ++i) {
      const std::u16string name = ar.ReadWideString();
      if (ReadInt(ar) == 0) continue;
      if (!AddPrivateParameterVariant(CStdStr<WCHAR>(name), ReadVariant(ar))) break;
    }
  });
}

bool CStgToXmlConverter120To130::WriteParameters(CXmlReader& writer) {
  if (!writer.AddElement(u"Parameters")) return false;
  bool ok = true;
  for (const auto& [name, value] : m_Parameters) {
    if (!IsElementName(name) || !writer.AddElementWithText(name, value)) {
      ok = false;
      break;
    }
  }
  writer.LeaveElement();
  return ok;
}

}  // namespace korvel::trennick
