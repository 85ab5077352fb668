#pragma once
// What the readers of files from other tools leave in the report, in words a user understands: why a
// file is refused, which object or value of it is not read and why, and what the import does in place of
// what the file lacks. The file is named by its own name, or by its format when it was read from memory
// (a device description). Every such message of the XML readers goes through these three.
#include <cstdint>

#include "common/StdString.h"

class CObjectDictionary;
class CParameterFile;

namespace korvel::exchange {

// The file is refused: its file error (reading), the first of a run standing.
void ReportFileRefused(CParameterFile& file, const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& reason);
// An object, or a part of it, is not read: a record of reading the file for the object.
void ReportObjectNotRead(CParameterFile& file, std::uint16_t index, std::uint8_t subIndex, const CStdStr<WCHAR>& name,
                         const CStdStr<WCHAR>& reason);
// What the import does about the whole file: a record of reading the file without an object.
void ReportFileNote(CParameterFile& file, const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& text);

// The name messages give a file: the name of the file it was read from, or its format's description.
CStdStr<WCHAR> MessageFileName(const CParameterFile& file, const CStdStr<WCHAR>& readFrom);

}  // namespace korvel::exchange
