#pragma once
// The value rules of the functions and function-call documents, shared by the frame's readers and the
// DTMs' writers, and the icons read from another module's file.
#include "common/StdString.h"
#include "platform/com/oleauto.h"
#include "platform/ui/types.h"

namespace korvel::fdt {

// "1" or "0".
CStdStr<WCHAR> FlagText(LONG flag);
// False (0) only for "0"; 1 for every other text.
LONG FlagFromText(const CStdStr<WCHAR>& text);
// The C reading of an integer text: leading blanks and one sign, then decimal digits up to the first
// other character; 0 without a digit. Held to the 32-bit range (a longer number gives the limit).
LONG CTextToLong(const CStdStr<WCHAR>& text);

// Writes the function-call document (root "FDT" with "xmlns:func" and "xmlns:fdt", one "FDTFunctionCall"
// with "fdt:nodeId" when not empty and "func:functionId" as "%i") into a new BSTR. False, with *out
// untouched, for a null out or a failed print.
bool WriteFunctionCallText(const CStdStr<WCHAR>& nodeId, LONG functionId, BSTR* out);

// The icon resource `id` of the module file at `modulePath`, read as data, at `width` x `height`; null for
// an id of 0, a file without it or with a damaged resource table or icon.
HICON LoadIconFromModuleFile(const CStdStr<WCHAR>& modulePath, WORD id, int width, int height);

}  // namespace korvel::fdt
