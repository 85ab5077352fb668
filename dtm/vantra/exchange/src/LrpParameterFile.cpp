#include "dtm/vantra/exchange/LrpParameterFile.h"

#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/archive/archive.h"

using korvel::exchange::IsRunning;
using korvel::exchange::TimeValue;

namespace {

// The data types of the older tools that wrote lrp files: their dictionary held the integers of 8 to 32
// and of 64 bits, REAL32, VISIBLE_STRING and DOMAIN; any other code of theirs was no type (0).
std::uint16_t OlderToolType(std::uint16_t code) {
  using namespace korvel::exchange;
  for (const std::int32_t known : {kTypeBoolean, kTypeInt8, kTypeInt16, kTypeInt32, kTypeUInt8, kTypeUInt16,
                                   kTypeUInt32, kTypeFloat, kTypeString, kTypeDomain, kTypeInt64, kTypeUInt64}) {
    if (known == code) return code;
  }
  return 0;
}

bool Digits(const CStdStr<WCHAR>& text, std::size_t first, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  return true;
}

// "dd.mm.yyyy hh:mm" by position (the characters between the fields are not looked at), seconds 0, local
// time; false for a shorter text or a field that is not a number in its range.
bool DateTimeOf(const CStdStr<WCHAR>& text, TimeValue& time) {
  if (text.size() < 16) return false;
  int day = 0;
  int month = 0;
  int year = 0;
  int hour = 0;
  int minute = 0;
  if (!Digits(text, 0, 2, day) || !Digits(text, 3, 2, month) || !Digits(text, 6, 4, year) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute)) {
    return false;
  }
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || hour > 23 || minute > 59) return false;
  std::tm fields{};
  fields.tm_mday = day;
  fields.tm_mon = month - 1;
  fields.tm_year = year - 1900;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  return korvel::exchange::FromLocalFields(fields, time);
}

CStdStr<WCHAR> ReadText(CArchive& ar) { return CStdStr<WCHAR>(ar.ReadWideString()); }

}  // namespace

CLrpParameterFile::CLrpParameterFile() { SetFormat(u"CLrpParameterFile", u"Lirak Parameter File", u"lrp", false); }

CLrpParameterFile::~CLrpParameterFile() = default;

int CLrpParameterFile::ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) {
  if (file == nullptr) return 0;
  AddProcessTextTo(CStdStr<WCHAR>(IDS_EXCHANGE_LOADING_FILE), process);
  int result = 1;
  try {
    file->SeekToBegin();
    CArchive ar(file, CArchive::load, 4096);
    if (IsRunning(running)) {
      m_sTool = ReadText(ar);
      ar >> m_nodeId;
      m_sDate = ReadText(ar);
      m_sSecond = ReadText(ar);
      ar >> m_number >> m_softwareVersion >> m_hardwareVersion >> m_applicationNumber >> m_applicationVersion;
      m_sAuthor = ReadText(ar);
      m_sFileDescription = ReadText(ar);
    }
    if (IsRunning(running)) {
      m_pDictionary = std::make_unique<CObjectDictionary>();
      CObjectEntry entry;
      while (ar.GetBytesLeft() > 0 && IsRunning(running)) {
        entry.Reset();
        std::uint16_t index = 0;
        std::uint8_t subIndex = 0;
        ar >> index >> subIndex;
        entry.SetIndex(index);
        entry.SetSubIndex(subIndex);
        entry.SetName(ReadText(ar));
        std::uint16_t type = 0;
        ar >> type;
        entry.SetDataTypeFromCode(OlderToolType(type));
        entry.SetAccessTypeFromText(ReadText(ar));
        entry.SetValueFromText(ReadText(ar));
        if (!m_pDictionary->AddEntry(&entry)) {
          result = 0;
          break;
        }
      }
    }
    ar.Close();
  } catch (const CException&) {
    result = 0;
  }
  if (result == 0) ReportFileError(1, NameOf(file), CStdStr<WCHAR>(IDS_EXCHANGE_BINARY_LOAD_FAILED));
  return result;
}

int CLrpParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo* info, RunningFlag* running) {
  if (info == nullptr) return 0;
  info->Description = m_sFileDescription;
  if (IsRunning(running)) {
    TimeValue time = 0;
    if (!DateTimeOf(m_sDate, time)) return 0;
    info->SetCreationTime(&time);
    info->SetCreationDate(&time);
    info->CreatedBy = m_sAuthor;
    info->SetModificationTime(&time);
    info->SetModificationDate(&time);
    info->ModifiedBy = m_sAuthor;
    return 1;
  }
  info->CreatedBy = m_sAuthor;
  info->ModifiedBy = m_sAuthor;
  return 1;
}

int CLrpParameterFile::ReadToolInfos(CParameterProcessBase*, CToolInfos* infos, RunningFlag*) {
  if (infos == nullptr) return 0;
  infos->ToolVersion = m_sTool;
  return 1;
}

int CLrpParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning* commissioning,
                                               RunningFlag*) {
  if (commissioning == nullptr) return 0;
  commissioning->NodeID = m_nodeId;
  return 1;
}

int CLrpParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                            RunningFlag* running) {
  if (!m_pDictionary || dictionary == nullptr) return 0;
  AddProcessTextTo(u"Reading ObjectDictionary from File", process);
  return ReadIntoCopy(*dictionary, [&](CObjectDictionary& into) {
    into.RemoveAllEntries();
    for (const auto& entry : m_pDictionary->GetEntries()) {
      if (!IsRunning(running)) return 0;
      if (into.AddEntry(entry.get())) continue;
      if (entry->IsClass(u"CObjectEntry")) {
        ReportEntryError(static_cast<CObjectEntry*>(entry.get()), 4, CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
      } else {
        ReportStructuredEntryError(static_cast<CStructuredObjectEntry*>(entry.get()),
                                   CStdStr<WCHAR>(IDS_EXCHANGE_INTERNAL_ERROR));
      }
      return 0;
    }
    return 1;
  });
}
