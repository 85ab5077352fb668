#include "testing/exchange/DictionaryPrinter.h"

#include <memory>

#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/text/codec.h"

namespace korvel::testing {

std::string PrintEntry(const CObjectEntry& entry) {
  auto narrow = [](const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); };
  CStdStr<WCHAR> access;
  entry.GetAccessTypeText(access, false);
  CStdStr<WCHAR> type;
  entry.GetDataTypeName(type);
  CStdStr<WCHAR> value;
  const bool hasText = entry.GetValueText(value);
  CStdStr<WCHAR> index;
  entry.GetIndexText(index);
  CStdStr<WCHAR> line;
  line.Format(u"%s/0x%.2X %s '%s' obj=%u type=%s access=%s pdo=%i flags=%s low=%s high=%s default=%s value=%s",
              index.c_str(), static_cast<unsigned>(entry.GetSubIndex()),
              entry.IsClass(u"CObjectEntry") ? u"plain" : u"other", entry.GetName().c_str(),
              static_cast<unsigned>(entry.GetObjectType()), type.c_str(), access.c_str(), entry.GetPdoMapping(),
              entry.GetObjFlags().c_str(), entry.GetLowLimit().c_str(), entry.GetHighLimit().c_str(),
              entry.GetDefaultValue().c_str(), hasText ? value.c_str() : u"<none>");
  return narrow(line);
}

std::string PrintDictionary(CObjectDictionary& dictionary) {
  std::string text;
  std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    if (const CObjectEntry* entry = walker->Current()) text += PrintEntry(*entry) + "\n";
  }
  return text;
}

std::string PrintAllEntries(const CObjectDictionary& dictionary) {
  std::string text;
  const auto line = [&](const CObjectEntry& entry, const char* indent) {
    CStdStr<WCHAR> access;
    entry.GetDcfAccessTypeText(access);
    text += indent + PrintEntry(entry) + " dcf=" + korvel::text::Utf16ToUtf8(access) +
            (entry.GetNumberFormat() == korvel::exchange::kNumberFormatHex ? " hex" : " dec") + "\n";
  };
  for (const auto& entry : dictionary.GetEntries()) {
    if (entry->IsClass(u"CObjectEntry")) {
      line(static_cast<const CObjectEntry&>(*entry), "");
      continue;
    }
    const auto& structure = static_cast<const CStructuredObjectEntry&>(*entry);
    CStdStr<WCHAR> head;
    head.Format(u"0x%.4X struct '%s' obj=%u subs=%i", static_cast<unsigned>(structure.GetIndex()),
                structure.GetName().c_str(), static_cast<unsigned>(structure.GetObjectType()),
                structure.GetEntryCount());
    text += korvel::text::Utf16ToUtf8(head) + "\n";
    for (const auto& sub : structure.GetSubEntries()) line(static_cast<const CObjectEntry&>(*sub), "  ");
  }
  return text;
}

}  // namespace korvel::testing
