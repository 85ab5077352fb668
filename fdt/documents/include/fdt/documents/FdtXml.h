#pragma once
// What every FDT document class shares. A document class derives from XML_PARSER: its tree is filled by
// ParseXmlFromText, which then visits every element (OnNode) so that the class picks the elements it owns,
// at whatever depth they stand. A component class reads itself from the element at the cursor (ReadXml) and
// appends its element under the cursor (WriteXml). Texts are held as read and written as held; an
// attribute whose text is empty is not written unless its class says otherwise. Names compare exactly,
// prefix included: no namespace is resolved.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "common/XmlParser.h"
#include "platform/com/bstr.h"

// Parses the wide text (a BSTR or any text ending in a zero; read up to its first zero) into the document,
// replacing its tree, and visits every element. False for a null text or document and for text that does
// not parse (also for text nested deeper than any document of the system); the document's own data is then
// unchanged, since the visit runs only after a successful parse.
bool ParseXmlFromText(const WCHAR* text, XML_PARSER* document);

namespace korvel::fdt {

// Schema references of the written documents.
inline constexpr WCHAR kSchemaDtmInformation[] = u"x-schema:DTMInformationSchema.xml";
inline constexpr WCHAR kSchemaDataTypes[] = u"x-schema:FDTDataTypesSchema.xml";
inline constexpr WCHAR kSchemaApplicationId[] = u"x-schema:FDTApplicationIdSchema.xml";
inline constexpr WCHAR kSchemaDtmInit[] = u"x-schema:DTMInitSchema.xml";
inline constexpr WCHAR kSchemaTypeRequest[] = u"x-schema:TypeRequestSchema.xml";
inline constexpr WCHAR kSchemaProtocols[] = u"x-schema:DTMProtocolsSchema.xml";
inline constexpr WCHAR kSchemaIdent[] = u"x-schema:DTMIdentSchema.xml";
inline constexpr WCHAR kSchemaScanIdent[] = u"x-schema:DtmScanIdentSchema.xml";
inline constexpr WCHAR kSchemaChannelParameter[] = u"x-schema:FDTKorvelChannelParameterSchema.xml";
inline constexpr WCHAR kSchemaUserInformation[] = u"x-schema:FDTUserInformationSchema.xml";
inline constexpr WCHAR kSchemaOperationPhase[] = u"x-schema:FDTOperationPhaseSchema.xml";
inline constexpr WCHAR kSchemaDeviceList[] = u"x-schema:DtmDeviceListSchema.xml";
inline constexpr WCHAR kSchemaSystemTagList[] = u"x-schema:DTMSystemTagListSchema.xml";

// A list that owns its elements, in document order.
template <class T>
using OwnedList = std::vector<std::unique_ptr<T>>;

// Replaces the target's elements by copies of the source's (made by T's assignment), in order. Nothing
// happens when both are the same list.
template <class T>
void CopyOwnedList(OwnedList<T>& target, const OwnedList<T>& source) {
  if (&target == &source) return;
  OwnedList<T> copies;
  copies.reserve(source.size());
  for (const auto& element : source) {
    auto copy = std::make_unique<T>();
    *copy = *element;
    copies.push_back(std::move(copy));
  }
  target = std::move(copies);
}

// The list comparison of the documents: every element of `list` has an element of `other` for which
// `equal` holds (order and surplus elements of `other` do not count).
template <class T, class Equal>
bool EveryElementFoundIn(const OwnedList<T>& list, const OwnedList<T>& other, Equal&& equal) {
  for (const auto& element : list) {
    bool found = false;
    for (const auto& candidate : other) {
      if (equal(*element, *candidate)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Whether the cursor stands on an element whose qualified name is exactly `name`.
bool IsElement(const XML_PARSER& parser, std::string_view name);
// Whether the cursor stands on an element (not on text, a declaration or nothing).
bool IsElementNode(const XML_PARSER& parser);
// Replaces `text` by the value of the current element's attribute `name` when it has one; true then.
bool ReadAttribute(XML_PARSER& parser, const WCHAR* name, CStdStr<WCHAR>& text);
// Sets the attribute on the current element when `text` is not empty.
void WriteAttributeIfSet(XML_PARSER& parser, const WCHAR* name, const CStdStr<WCHAR>& text);
// Moves the cursor to the parent of the current element, or to the root element when it has none.
void ReturnToParent(XML_PARSER& parser);
// For each child element of the current element named `name`, in order, runs `read` with the cursor on it
// (`read` leaves the cursor there); afterwards the cursor is back on the current element.
void ForEachChild(XML_PARSER& parser, const WCHAR* name, const std::function<void()>& read);
// Appends one new T per child element named `name`, each read by its ReadXml with the cursor on it.
template <class T>
void AppendChildren(XML_PARSER& parser, const WCHAR* name, OwnedList<T>& list) {
  ForEachChild(parser, name, [&] {
    auto element = std::make_unique<T>();
    element->ReadXml(&parser);
    list.push_back(std::move(element));
  });
}
// Lets every element of the list append its element under the cursor; false at the first that fails.
template <class T>
bool WriteEach(const OwnedList<T>& list, XML_PARSER& parser) {
  for (const auto& element : list) {
    if (!element->WriteXml(&parser)) return false;
  }
  return true;
}
// Runs `read` with the cursor on the first child element named `name`, then returns; false when there is
// no such child (the cursor does not move).
bool WithFirstChild(XML_PARSER& parser, const WCHAR* name, const std::function<void()>& read);

struct RootAttribute {
  const WCHAR* name;
  const WCHAR* value;
};

// Writes a document: a new tree whose root element "FDT" gets `attributes` in order, then what `body`
// appends below it (called with the cursor on the root). The tree is printed without declaration and handed
// out as a new BSTR in *out. False, with *out untouched, for a null out, a body that fails or a failed print.
bool WriteDocument(BSTR* out, std::initializer_list<RootAttribute> attributes,
                   const std::function<bool(XML_PARSER&)>& body);

// The access texts: readable unless "readAccess" is "0", writable when "writeAccess" is "1" (either case).
bool IsReadDenied(const CStdStr<WCHAR>& readAccess);
bool IsWriteGranted(const CStdStr<WCHAR>& writeAccess);

}  // namespace korvel::fdt
