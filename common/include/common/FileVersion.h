#pragma once
// The version record of a file on disk (usually the running program or module): its product version as
// text and the entries of its string table. Each reader loads its own copy of the record, so readers on
// several threads do not disturb each other.
#include "common/StdString.h"

// Language and code page of the record's first translation as eight hex digits ("%04x%04x");
// "040904B0" when the record has no translation table or the file has no record.
CStdStr<WCHAR> GetFileVersionTranslation(const CStdStr<WCHAR>& path);
// The text of entry `name` of the record's string table under its translation; empty when missing.
CStdStr<WCHAR> GetFileVersionString(const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& name);
// The product version: "a.b.c.d" when both halves of its least significant word are non-zero, else
// "a.b"; "No data" when the file has no record.
CStdStr<WCHAR> GetFileVersionNumber(const CStdStr<WCHAR>& path);
void GetFileVersionNumber(const CStdStr<WCHAR>& path, CStdStr<WCHAR>& number);

CStdStr<WCHAR> GetFileOriginalFilename(const CStdStr<WCHAR>& path);
CStdStr<WCHAR> GetFileProductName(const CStdStr<WCHAR>& path);
CStdStr<WCHAR> GetFileLegalText(const CStdStr<WCHAR>& path);
CStdStr<WCHAR> GetFileDescription(const CStdStr<WCHAR>& path);
