#pragma once
// BSTR, VARIANT and SAFEARRAY. All of them are allocated and freed by the one shared platform_com, so a
// value made in one module may be freed in another.
//
// BSTR: a 4-byte byte length in front of the characters and two zero bytes behind them; the pointer
// addresses the first character. A byte BSTR (SysAllocStringByteLen) carries any number of bytes, odd
// counts included, so archive images travel in it unchanged. A null BSTR is the empty text.
#include "platform/com/guid.h"

using BSTR = WCHAR*;
using VARTYPE = WORD;
using DATE = double;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    VARIANT* pvarVal;
    PVOID byref;
    struct {
      PVOID pvRecord;
      PVOID pRecInfo;
    } brecVal;
  };
};
static_assert(sizeof(VARIANT) == 24, "VARIANT keeps the Windows layout of a 64-bit process");
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// One-dimensional arrays are what the system passes; the layout keeps the Windows field order.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};

#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800
#define FADF_HAVEVARTYPE 0x0080

#define VARIANT_NOVALUEPROP 0x0001
#define VARIANT_ALPHABOOL 0x0002

#define V_VT(v) ((v)->vt)
#define V_I1(v) ((v)->cVal)
#define V_UI1(v) ((v)->bVal)
#define V_I2(v) ((v)->iVal)
#define V_UI2(v) ((v)->uiVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_UI8(v) ((v)->ullVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)

// --- BSTR -------------------------------------------------------------------------------------------
// Allocation answers null when memory runs out (or a length is beyond what the 4-byte prefix holds).
KORVEL_COM_API BSTR SysAllocString(const OLECHAR* text);
KORVEL_COM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` may be null: the content is then zero-filled (Windows leaves it undefined).
KORVEL_COM_API BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
KORVEL_COM_API INT SysReAllocString(BSTR* target, const OLECHAR* text);
KORVEL_COM_API INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
KORVEL_COM_API void SysFreeString(BSTR text);
KORVEL_COM_API UINT SysStringLen(BSTR text);
KORVEL_COM_API UINT SysStringByteLen(BSTR text);

// --- VARIANT ----------------------------------------------------------------------------------------
KORVEL_COM_API void VariantInit(VARIANT* v);
// Frees what the VARIANT owns (BSTR, interface reference, array) and leaves it VT_EMPTY.
// DISP_E_BADVARTYPE for a kind this layer does not know (the VARIANT is left alone then).
KORVEL_COM_API HRESULT VariantClear(VARIANT* v);
// Deep copy: a new BSTR, an AddRef'ed interface, a copied array.
KORVEL_COM_API HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// Converts between the scalar kinds, BSTR (numbers in the "C" locale; VARIANT_BOOL as "-1"/"0", or
// "True"/"False" with VARIANT_ALPHABOOL) and interface kinds (by QueryInterface). Arrays convert only to
// their own type. Failures: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE; `target` is left
// unchanged on failure. `target` may equal `source`.
KORVEL_COM_API HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE vt);

// --- SAFEARRAY (one dimension; elements of VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH and the
// scalar kinds) ----------------------------------------------------------------------------------------
KORVEL_COM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
KORVEL_COM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
KORVEL_COM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
KORVEL_COM_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target);
KORVEL_COM_API UINT SafeArrayGetDim(SAFEARRAY* array);
KORVEL_COM_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
KORVEL_COM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
KORVEL_COM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
KORVEL_COM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
KORVEL_COM_API HRESULT SafeArrayLock(SAFEARRAY* array);
KORVEL_COM_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
KORVEL_COM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
KORVEL_COM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Put copies the element (a new BSTR, AddRef, VariantCopy); Get hands out a copy the caller frees.
// DISP_E_BADINDEX outside the bounds.
KORVEL_COM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
KORVEL_COM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);

// --- task memory (strings handed out by the layer: StringFromCLSID, ProgIDFromCLSID, STATSTG names) --
KORVEL_COM_API void* CoTaskMemAlloc(SIZE_T size);
KORVEL_COM_API void* CoTaskMemRealloc(void* block, SIZE_T size);
KORVEL_COM_API void CoTaskMemFree(void* block);
