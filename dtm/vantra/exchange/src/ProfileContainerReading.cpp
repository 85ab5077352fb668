// The reading of a loaded XML parameter file into a parameter dictionary: the data types, the flags
// templates (flags family) and the parameters, each element by the rules of the device description, the
// parameters placed by index (subindex 0 followed by further subindexes becomes one structured entry),
// then the data type references resolved and every entry linked to its type and its flags.
#include <memory>

#include "common/XmlParser.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ProfileContainerParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"

namespace {

// Restores the reader's cursor when it goes.
class CursorKeeper {
 public:
  explicit CursorKeeper(CXmlReader& reader) : m_document(reader.GetDocument()), m_node(m_document->GetCurrentNode()) {}
  ~CursorKeeper() { m_document->SetCurrentNode(m_node); }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  XML_PARSER* m_document;
  XML_PARSER::Node* m_node;
};

// Calls `visit` with the cursor on every child of that name.
template <class Visit>
void ForEachChild(CXmlReader& reader, std::u16string_view name, Visit visit) {
  CursorKeeper keeper(reader);
  if (!reader.GotoChild(name)) return;
  do {
    XML_PARSER::Node* node = reader.GetDocument()->GetCurrentNode();
    visit();
    reader.GetDocument()->SetCurrentNode(node);
  } while (reader.GotoNextSibling(name));
}

std::uint32_t Number(const CStdStr<WCHAR>& text) {
  std::int32_t value = 0;
  ParseInt32(text, value);
  return static_cast<std::uint32_t>(value);
}

// What was read of a parameter before it failed: for the report.
struct ParameterRead {
  bool ok = false;
  std::uint16_t index = 0xFFFF;
  std::uint8_t subIndex = 0xFF;
  std::u16string uniqueId;
};

class DocumentReader {
 public:
  DocumentReader(XML_PARSER& document, bool flagsFamily, const CStdStr<WCHAR>& language)
      : m_flagsFamily(flagsFamily), m_language(language) {
    m_reader.AttachParser(&document);
  }

  // The application process of the document into `process`; false when "Profile", "ProfileBody" or
  // "ApplicationProcess" is missing. Malformed items are left out; `failed` receives what was read of each
  // left-out parameter.
  bool Read(CApplicationProcess& process, std::vector<ParameterRead>& failed) {
    if (!m_reader.ReadDeviceDescriptionProfile(m_language, nullptr, nullptr, nullptr, nullptr, nullptr)) return false;
    m_reader.GotoRootElement();
    if (!m_reader.GotoChild(u"Profile") || !m_reader.GotoChild(u"ProfileBody")) return false;
    if (!m_reader.GotoChild(u"ApplicationProcess")) return false;
    CParameterDataTypes types;
    m_reader.ReadDataTypeList(&types);
    *process.GetDataTypes() = types;
    if (m_flagsFamily) {
      CParameterTemplates templates;
      ReadFlagsTemplates(templates);
      process.SetTemplates(templates);
    }
    ReadParameterList(*process.GetDictionary(), failed);
    return true;
  }

 private:
  void ReadFlagsTemplates(CParameterTemplates& templates) {
    CursorKeeper keeper(m_reader);
    if (!m_reader.GotoChild(u"templateList")) return;
    ForEachChild(m_reader, u"flags", [&] {
      CParameterFlags flags;
      CStdStr<WCHAR> access;
      // An "Access" element needs its text.
      if (m_reader.HasChild(u"Access") && (!m_reader.ReadElementText(u"Access", 0, access) || access.empty())) return;
      if (m_reader.ReadFlags(flags)) templates.AddFlagsCopy(flags);
    });
  }

  void ReadParameterList(CParameterDictionary& dictionary, std::vector<ParameterRead>& failed) {
    CursorKeeper keeper(m_reader);
    if (!m_reader.GotoChild(u"parameterList")) return;
    ForEachChild(m_reader, u"parameter", [&] {
      CParameterEntry entry;
      ParameterRead read = ReadParameter(entry);
      if (!read.ok) {
        failed.push_back(std::move(read));
        return;
      }
      Place(entry, dictionary);
    });
  }

  ParameterRead ReadParameter(CParameterEntry& entry) {
    ParameterRead read;
    entry.Reset();
    CParameterEntry::Description record;
    record.persistentText = u"false";
    record.debugOnlyText = u"false";
    CStdStr<WCHAR> text;
    if (!m_reader.ReadAttribute(u"uniqueID", text)) return read;
    read.uniqueId = record.uniqueId = text;
    if (m_reader.ReadAttribute(u"persistent", text)) record.persistentText = text;
    if (m_reader.ReadAttribute(u"debugOnly", text)) record.debugOnlyText = text;
    if (!m_reader.ReadElementText(u"index", 0, text)) return read;
    read.index = record.index = static_cast<std::uint16_t>(Number(text));
    if (!m_reader.ReadElementText(u"subIndex", 0, text)) return read;
    read.subIndex = record.subIndex = static_cast<std::uint8_t>(Number(text));
    CLabels labels;
    if (!m_reader.ReadLabels(labels)) return read;
    CParameterSimpleDataType inlineType;
    if (m_reader.HasChild(u"dataType")) {
      if (!m_reader.ReadDataTypeElement(inlineType)) return read;
      record.dataType = &inlineType;
    } else if (m_reader.HasChild(u"dataTypeIDRef")) {
      std::u16string reference;
      if (!m_reader.ReadDataTypeIdRef(reference)) return read;
      record.dataTypeId = reference;
    }
    if (m_flagsFamily) {
      CursorKeeper keeper(m_reader);
      if (!m_reader.GotoChild(u"flagsIDRef") || !m_reader.ReadAttribute(u"uniqueIDRef", text)) return read;
      record.flagsId = text;
    } else {
      CStdStr<WCHAR> access;
      if (!m_reader.ReadElementText(u"access", 0, access) || !record.access.SetFromText(access)) {
        record.access.SetKind(0);
        if (!m_reader.ReadAttribute(u"flagsIDRef", text)) return read;
        record.flagsId = text;
      }
    }
    CParameterValue defaultValue;
    if (!m_reader.ReadValue(defaultValue, true, u"defaultValue")) {
      defaultValue.Clear();
      defaultValue.AssignReference(CParameterReference(), u"0", u"", u"1", u"0");
    }
    record.defaultValue = &defaultValue;
    // A value written into a description whose parameter had an actual value already stands behind that
    // one: the last actual value is the one written.
    CParameterValue actualValue;
    actualValue.AssignReference(CParameterReference(), u"0", u"", u"1", u"0");
    if (const int count = m_reader.CountChildren(u"actualValue"); count > 0) {
      CursorKeeper keeper(m_reader);
      m_reader.GotoChild(u"actualValue", count - 1);
      CStdStr<WCHAR> valueText;
      CStdStr<WCHAR> encoding;
      m_reader.ReadCurrentText(valueText);
      m_reader.ReadAttribute(u"encoding", encoding);
      actualValue.Clear();
      actualValue.AssignReference(CParameterReference(), valueText, encoding, u"1", u"0");
    }
    if (m_flagsFamily && m_reader.ReadElementText(u"displayFormat", 0, text)) record.displayFormatText = text;
    if (!entry.InitFromDescription(labels, record)) return read;
    if (!entry.SetActualValue(actualValue)) return read;
    read.ok = true;
    return read;
  }

  // The entry placed by its index: appended, or joined with a plain subindex 0 entry of that index into
  // one structured entry, or added to the structured entry of that index.
  static void Place(const CParameterEntry& entry, CParameterDictionary& dictionary) {
    CParameterEntryBase* existing = nullptr;
    for (const auto& candidate : dictionary.GetEntryList()) {
      if (candidate->GetIndex() == entry.GetIndex()) {
        existing = candidate.get();
        break;
      }
    }
    if (existing == nullptr) {
      dictionary.AddEntryCopy(&entry);
      return;
    }
    if (auto* structured = dynamic_cast<CStructuredParameterEntry*>(existing)) {
      std::unique_ptr<CParameterEntryBase> member(entry.Clone());
      member->SetFilter(structured->GetFilter());
      dictionary.AdoptMember(*structured, std::move(member));
      return;
    }
    const auto* plain = static_cast<const CParameterEntry*>(existing);
    if (plain->GetSubIndex() != 0) {
      dictionary.AddEntryCopy(&entry);
      return;
    }
    auto merged = std::make_unique<CStructuredParameterEntry>();
    merged->CopyFrom(static_cast<const CParameterEntryBase&>(*plain));
    merged->AddMemberCopy(plain);
    merged->AddMemberCopy(&entry);
    dictionary.AdoptEntry(std::move(merged));
    dictionary.RemoveEntry(existing);
  }

  CEddFile m_reader;
  bool m_flagsFamily;
  CStdStr<WCHAR> m_language;
};

// Every plain entry linked to its data type (an enumeration's label in the actual value replaced by that
// entry's value first) and, in the flags family, to its flags template. All entries are visited.
bool LinkEntries(CApplicationProcess& process, bool flagsFamily) {
  bool result = true;
  CParameterEntryIterator it(*process.GetDictionary());
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    if (entry == nullptr) continue;
    const std::u16string typeId = entry->GetDataTypeId();
    if (!typeId.empty()) {
      const CParameterDataType* type = process.GetDataTypes()->FindType(typeId);
      if (type == nullptr) {
        result = false;
        continue;
      }
      if (const auto* enumeration = dynamic_cast<const CParameterEnumDataType*>(type)) {
        const std::u16string text = entry->ActualValue().GetValueText();
        for (const auto& member : enumeration->GetEntries()) {
          if (!member->HasLabelText(text)) continue;
          std::u16string value;
          if (!member->GetValue().FormatText(korvel::parameters::kFormatDecimal, 0, value, 1.0, 0.0)) {
            value = member->GetValue().GetValueText();
          }
          entry->GetActualValue()->SetPlainText(value, u"");
          break;
        }
      }
      if (!entry->SetDataType(*type)) {
        result = false;
        continue;
      }
    }
    if (flagsFamily && !entry->GetFlagsId().empty()) {
      const CParameterFlags* flags = process.GetTemplates()->FindFlags(entry->GetFlagsId());
      if (flags == nullptr || !entry->ApplyFlags(*flags)) result = false;
    }
  }
  return result;
}

}  // namespace

int CProfileContainerParameterFile::ReadDocumentDictionary(CParameterDictionary& out) {
  if (!m_pDocument) return 0;
  CApplicationProcess process;
  std::vector<ParameterRead> failed;
  const bool flagsFamily = m_family == Family::Flags;
  DocumentReader reader(*m_pDocument, flagsFamily, m_sLabelLanguage);
  if (!reader.Read(process, failed)) return 0;
  // A parameter that could not be read is not in the dictionary: the report says which.
  if (m_pReportHandling != nullptr) {
    for (const ParameterRead& read : failed) {
      m_pReportHandling->AddObjectError(4, read.index, read.subIndex, read.uniqueId, CStdStr<WCHAR>(), -1,
                                        CStdStr<WCHAR>(IDS_EXCHANGE_READ_PARAMETER_FAILED));
    }
  }
  CEddFile linker;
  const bool types = linker.LinkDataTypes(process.GetDataTypes());
  const bool entries = LinkEntries(process, flagsFamily);
  if (!types || !entries) return 0;
  out = *process.GetDictionary();
  return 1;
}
