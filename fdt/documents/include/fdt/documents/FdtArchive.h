#pragma once
// The archive form of the document components: texts as the class library's CString images, lists as a
// signed 32-bit count followed by the elements. The counts come from bytes another module sends, so a count
// is checked against what is left before any element is made.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/archive/archive.h"

namespace korvel::fdt {

// The smallest stored text: an empty narrow image, one byte.
inline constexpr ULONGLONG kMinimumTextBytes = 1;

// Reads a list's count. Raises CArchiveException (genericException) for a negative count and (endOfFile)
// for a count whose elements, each at least `minimumElementBytes` long, the rest of the archive cannot hold.
LONG ReadElementCount(CArchive& ar, ULONGLONG minimumElementBytes);
void WriteElementCount(CArchive& ar, std::size_t count);

// Texts in order, each as its CString image.
void WriteTexts(CArchive& ar, std::initializer_list<const std::u16string*> texts);
std::vector<std::u16string> ReadTexts(CArchive& ar, std::size_t count);
// Stores the texts, or loads them; loading replaces them only once every one was read.
void SerializeTexts(CArchive& ar, std::initializer_list<std::u16string*> texts);

}  // namespace korvel::fdt
