#pragma once
// The class library's binary form of a VARIANT in archives: the VARTYPE as a WORD, then the value in the
// archive's own primitive form. A BSTR is a DWORD byte count and that many bytes (SysStringByteLen: a
// byte BSTR keeps its exact bytes); nothing follows a count of 0. VT_INT and VT_UINT (numbered above
// VT_UI8) carry no value: the code alone is stored, and loads back with the value 0. Kinds stored:
// VT_EMPTY and VT_NULL (no value), VT_BOOL, VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT,
// VT_ERROR, VT_I8, VT_UI8, VT_R4, VT_R8, VT_DATE and VT_BSTR. Storing any other kind (objects, arrays,
// references) raises CArchiveException(genericException); loading another kind raises
// CArchiveException(badSchema), so a damaged archive fails cleanly. Users link platform_archive.
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"

inline CArchive& operator<<(CArchive& ar, const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_INT:
    case VT_UINT: return ar << static_cast<WORD>(v.vt);
    case VT_BOOL:
    case VT_I2:
    case VT_UI2: return ar << static_cast<WORD>(v.vt) << v.uiVal;
    case VT_I1:
    case VT_UI1: return ar << static_cast<WORD>(v.vt) << v.bVal;
    case VT_I4:
    case VT_UI4:
    case VT_ERROR: return ar << static_cast<WORD>(v.vt) << v.ulVal;
    case VT_I8:
    case VT_UI8: return ar << static_cast<WORD>(v.vt) << v.ullVal;
    case VT_R4: return ar << static_cast<WORD>(v.vt) << v.fltVal;
    case VT_R8:
    case VT_DATE: return ar << static_cast<WORD>(v.vt) << v.dblVal;
    case VT_BSTR: {
      const DWORD byteCount = SysStringByteLen(v.bstrVal);
      ar << static_cast<WORD>(v.vt) << byteCount;
      if (byteCount) ar.Write(v.bstrVal, byteCount);
      return ar;
    }
    default: throw CArchiveException(CArchiveException::genericException);
  }
}

// Replaces the VARIANT's content (it is cleared first, and stays VT_EMPTY when loading fails).
inline CArchive& operator>>(CArchive& ar, VARIANT& v) {
  VariantClear(&v);
  WORD vt = 0;
  ar >> vt;
  VARIANT loaded;
  VariantInit(&loaded);
  loaded.vt = vt;
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_INT:
    case VT_UINT: break;
    case VT_BOOL:
    case VT_I2:
    case VT_UI2: ar >> loaded.uiVal; break;
    case VT_I1:
    case VT_UI1: ar >> loaded.bVal; break;
    case VT_I4:
    case VT_UI4:
    case VT_ERROR: ar >> loaded.ulVal; break;
    case VT_I8:
    case VT_UI8: ar >> loaded.ullVal; break;
    case VT_R4: ar >> loaded.fltVal; break;
    case VT_R8:
    case VT_DATE: ar >> loaded.dblVal; break;
    case VT_BSTR: {
      DWORD byteCount = 0;
      ar >> byteCount;
      ar.EnsureAvailable(byteCount);
      BSTR text = SysAllocStringByteLen(nullptr, byteCount);
      if (!text) throw CArchiveException(CArchiveException::genericException);
      if (ar.Read(text, byteCount) != byteCount) {
        SysFreeString(text);
        throw CArchiveException(CArchiveException::endOfFile);
      }
      loaded.bstrVal = text;
      break;
    }
    default: throw CArchiveException(CArchiveException::badSchema);
  }
  v = loaded;
  return ar;
}
