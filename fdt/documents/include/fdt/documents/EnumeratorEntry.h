#pragma once
// The enumerator entries that a communication DTM hands out as an archive image in a byte BSTR: a list of
// four-text records.
#include "common/StdString.h"
#include "fdt/documents/FdtXml.h"
#include "platform/archive/archive.h"

class CEnumeratorEntry {
 public:
  virtual ~CEnumeratorEntry() = default;

  CStdStr<WCHAR> m_sFirst;
  CStdStr<WCHAR> m_sSecond;
  CStdStr<WCHAR> m_sThird;
  CStdStr<WCHAR> m_sFourth;
};

using CEnumeratorList = korvel::fdt::OwnedList<CEnumeratorEntry>;

// Stores the list (the count, then per entry the fourth, second, first and third text) or loads it, replacing
// the entries. A null list is neither written nor read. Loading raises CArchiveException for a damaged or
// truncated image (a count the image cannot hold fails before any entry is made) and then leaves the list as
// it was.
void SerializeEnumeratorList(CArchive& ar, CEnumeratorList* list);
// Deletes every entry; nothing for a null list.
void DeleteEnumeratorEntries(CEnumeratorList* list);
