/*
 * Converts values between wrapper types and text, writes the function call document, and loads an
 * icon from a module file. A caller can turn a number's text into a LONG with CTextToLong and pass
 * it on as the resource id for the icon. The functions share no state, and bad input yields a
 * fallback value, false or null.
 */
#include "fdt/wrappers/FunctionText.h"

#include <cstdint>
#include <string>

#include "fdt/documents/FdtXml.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"

namespace korvel::fdt {

CStdStr<WCHAR> FlagText(LONG flag) { return flag != 0 ? u"1" : u"0"; }

// Just the exact text "0" clears the flag, so an empty text reads as 1.
LONG FlagFromText(const CStdStr<WCHAR>& text) { return text == u"0" ? 0 : 1; }

// Reads like C's atol: "12ab" gives 12 and "ab" gives 0, so zero can also mean that no digits were
// found. Results saturate instead of wrapping.
LONG CTextToLong(const CStdStr<WCHAR>& text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  std::int64_t value = 0;
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Stopping at the limit also keeps the 64-bit product from overflowing on long digit runs:
    // "2147483648" gives 2147483647, while "-2147483648" comes out exact.
    if (value >= limit) {
      value = limit;
      break;
    }
  }
  return static_cast<LONG>(negative ? -value : value);
}

bool WriteFunctionCallText(const CStdStr<WCHAR>& nodeId, LONG functionId, BSTR* out) {
  return WriteDocument(out, {{u"xmlns:func", u"x-schema:DTMFunctionsSchema.xml"}, {u"xmlns:fdt", kSchemaDataTypes}},
                       [&](XML_PARSER& document) {
                         if (!document.AddChildElement(u"FDTFunctionCall")) return false;
                         WriteAttributeIfSet(document, u"fdt:nodeId", nodeId);
                         CStdStr<WCHAR> id;
                         id.Format(u"%i", functionId);
                         document.SetAttribute(u"func:functionId", id);
                         ReturnToParent(document);
                         return true;
                       });
}

HICON LoadIconFromModuleFile(const CStdStr<WCHAR>& modulePath, WORD id, int width, int height) {
  if (id == 0 || modulePath.empty()) return nullptr;
  const std::string path = korvel::text::Utf16ToUtf8(modulePath);
  korvel::resources::ResourceTable table;
  if (!korvel::resources::ReadModuleTable(path, table)) return nullptr;
  const auto* icon = korvel::resources::FindFileIn(table, korvel::resources::kTypeIcon, id);
  if (icon == nullptr) return nullptr;
  // The key joins path and id, so two icons of one module get different keys.
  return korvel::ui::SharedIconFromBytes("file:" + path + ":" + std::to_string(id), icon->data, width, height);
}

}  // namespace korvel::fdt
