#pragma once
// The forms of an object dictionary entry besides its place in a file: the "ObjectEntry" and
// "StructuredObjectEntry" XML elements, and the archive records (little-endian, strings in the class
// library's form). Loading a record is bounded by the bytes it is given: a record with a version other
// than 2, a sub-entry of another class than "CObjectEntry", a count larger than the bytes left or a record
// cut short fails with the text "Object '%s' (Index %i)" (or "... SubIndex %i)") of the entry as far as it
// was read; the entry keeps what was read before the failure.
#include <cstdint>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"

class XML_PARSER;
class CArchive;

namespace korvel::exchange {

// The element below the parser's current element, which is current again afterwards. False without a
// parser or for an entry of neither class (or a structured entry whose sub-entry fails; the parser then
// stays inside the element).
bool WriteObjectEntryXml(const CObjectEntryBase& entry, XML_PARSER* parser);
// The attributes of the current element that are present; a missing one leaves its field. "Unit" is read
// only with "Multiplier".
void ReadObjectEntryXml(CObjectEntry& entry, XML_PARSER* parser);
// The structured entry's attributes and one sub-entry per "ObjectEntry" child; the parser is back on the
// structured element afterwards.
void ReadStructuredObjectEntryXml(CStructuredObjectEntry& entry, XML_PARSER* parser);
// Appends an entry for every "ObjectEntry" and "StructuredObjectEntry" element of the document; the
// "ObjectEntry" elements inside a "StructuredObjectEntry" are its sub-entries only. The count appended.
int ReadObjectEntriesFromXml(CObjectDictionary& dictionary, XML_PARSER& document);

// The entry's records. Storing cannot fail for a plain or structured entry (false for another class).
bool StoreObjectEntry(const CObjectEntryBase& entry, CArchive& archive);
std::vector<std::uint8_t> StoreObjectEntry(const CObjectEntryBase& entry);
// Loads `entry` (reset first) from the records at the archive's position; false with `failure` set.
bool LoadObjectEntry(CObjectEntryBase& entry, CArchive& archive, CStdStr<WCHAR>& failure);
bool LoadObjectEntry(CObjectEntryBase& entry, const std::vector<std::uint8_t>& bytes, CStdStr<WCHAR>& failure);

// The clipboard format name of a dragged entry and the one byte it carries.
inline constexpr char16_t kObjectEntryFormat[] = u"ObjectEntry";
inline constexpr std::uint8_t kObjectEntryDragByte = 1;

}  // namespace korvel::exchange
