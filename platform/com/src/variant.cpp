// VARIANT and one-dimensional SAFEARRAY.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/com/interfaces.h"
#include "platform/text/codec.h"

namespace {

// --- SAFEARRAY blocks: the element type is kept in front of the descriptor ----------------------------
struct ArrayBlock {
  // Element type of the array, which decides how elements are copied and freed. Callers hold only
  // the address of the descriptor that follows.
  VARTYPE vt;
  SAFEARRAY array;
};

// Steps back from the descriptor to the block around it. This holds only for descriptors made by
// SafeArrayCreate, and null must be ruled out before the call.
ArrayBlock* BlockOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(array) - offsetof(ArrayBlock, array));
}

// Size of one element of the kinds arrays hold; 0 for a kind arrays do not support.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    // Zero doubles as the test for support: SafeArrayCreate refuses such a type, and IsKnown
    // refuses an array of it.
    default: return 0;
  }
}

// These flags only describe the array to its users; the code here picks its copy and release steps
// from the type in ArrayBlock.
USHORT FeaturesOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    default: return FADF_HAVEVARTYPE;
  }
}

void* ElementAt(SAFEARRAY* array, ULONG index) {
  // The index counts from zero with the lower bound already taken off. It is widened first so that
  // the product is not computed in ULONG.
  return static_cast<char*>(array->pvData) + static_cast<std::size_t>(index) * array->cbElements;
}

// Frees what one element owns; the element memory stays.
void ClearElement(VARTYPE vt, void* element) {
  if (vt == VT_BSTR) {
    SysFreeString(*static_cast<BSTR*>(element));
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (auto* unknown = *static_cast<IUnknown**>(element)) unknown->Release();
  } else if (vt == VT_VARIANT) {
    VariantClear(static_cast<VARIANT*>(element));
  }
}

// Copies one element from `from` into the (empty) element `to`.
HRESULT CopyElement(VARTYPE vt, const void* from, void* to, ULONG size) {
  if (vt == VT_BSTR) {
    BSTR source = *static_cast<const BSTR*>(from);
    BSTR copy = nullptr;
    if (source) {
      // Copying by byte length keeps embedded zeros and an odd final byte, which a copy up to the
      // first zero would lose. A null BSTR stays null.
      copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source));
      if (!copy) return E_OUTOFMEMORY;
    }
    *static_cast<BSTR*>(to) = copy;
    return S_OK;
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* unknown = *static_cast<IUnknown* const*>(from);
    if (unknown) unknown->AddRef();
    *static_cast<IUnknown**>(to) = unknown;
    return S_OK;
  }
  if (vt == VT_VARIANT) {
    // The destination may be raw memory, and VariantCopy clears its target first, so without this
    // it would try to free whatever the stray bytes seemed to own.
    VariantInit(static_cast<VARIANT*>(to));
    return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
  }
  std::memcpy(to, from, size);
  return S_OK;
}

// Checks the index of a one-dimensional array and answers the element's offset.
HRESULT Locate(SAFEARRAY* array, const LONG* indices, ULONG& offset) {
  if (!array || !indices) return E_INVALIDARG;
  // Computed in 64 bits so that a large index minus a negative lower bound cannot overflow. With
  // lower bound -2 and 5 elements, index 1 gives offset 3, while index 3 gives 5 and is refused.
  const LONGLONG relative = static_cast<LONGLONG>(indices[0]) - array->rgsabound[0].lLbound;
  if (relative < 0 || relative >= static_cast<LONGLONG>(array->rgsabound[0].cElements)) return DISP_E_BADINDEX;
  offset = static_cast<ULONG>(relative);
  return S_OK;
}

// --- conversions ------------------------------------------------------------------------------------
// A source value reduced to one of a few forms.
struct Value {
  // Tells which of the members below holds the value. Empty stands for VT_EMPTY and converts to
  // zero, false or an empty string.
  enum Kind { Empty, Signed, Unsigned, Real, Text } kind = Empty;
  bool fromBool = false;  // VARIANT_TRUE is -1, which the unsigned kinds hold as all bits set
  LONGLONG i = 0;
  ULONGLONG u = 0;
  double d = 0;
  // Borrows the characters of the source BSTR, so a Value must not be used after its VARIANT is
  // cleared.
  std::u16string_view text;
};

bool IsScalar(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_BOOL: return true;
    default: return false;
  }
}

// Types match exactly, so a type carrying VT_BYREF is not known and callers that accept references
// test that bit first. VT_VARIANT is known only as an array's element type.
bool IsKnown(VARTYPE vt) {
  if (vt & VT_ARRAY) {
    return ElementSize(static_cast<VARTYPE>(vt & ~VT_ARRAY)) != 0;
  }
  return vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH || IsScalar(vt);
}

Value Reduce(const VARIANT& v) {
  Value value;
  switch (v.vt) {
    case VT_I1: value.kind = Value::Signed, value.i = v.cVal; break;
    case VT_I2: value.kind = Value::Signed, value.i = v.iVal; break;
    case VT_I4: value.kind = Value::Signed, value.i = v.lVal; break;
    case VT_I8: value.kind = Value::Signed, value.i = v.llVal; break;
    case VT_INT: value.kind = Value::Signed, value.i = v.intVal; break;
    // Any non-zero boolVal becomes -1, so a stray value such as 1 converts just like VARIANT_TRUE.
    case VT_BOOL: value.kind = Value::Signed, value.fromBool = true, value.i = v.boolVal ? -1 : 0; break;
    case VT_UI1: value.kind = Value::Unsigned, value.u = v.bVal; break;
    case VT_UI2: value.kind = Value::Unsigned, value.u = v.uiVal; break;
    case VT_UI4: value.kind = Value::Unsigned, value.u = v.ulVal; break;
    case VT_UI8: value.kind = Value::Unsigned, value.u = v.ullVal; break;
    case VT_UINT: value.kind = Value::Unsigned, value.u = v.uintVal; break;
    case VT_R4: value.kind = Value::Real, value.d = v.fltVal; break;
    case VT_R8: value.kind = Value::Real, value.d = v.dblVal; break;
    case VT_BSTR:
      value.kind = Value::Text;
      // The length comes from the BSTR itself, so embedded zeros stay in the view. A null BSTR
      // reads as empty text.
      value.text = std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
      break;
    // Leaves Empty. VariantChangeType has turned away nulls, arrays and objects by now, so only
    // VT_EMPTY gets here.
    default: break;
  }
  return value;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, which suffices for the fixed words compared and keeps the result
    // free of the locale.
    auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Parses number text in the "C" locale, surrounding blanks allowed. Integer text stays exact.
HRESULT ParseNumber(std::u16string_view text, Value& out) {
  std::string narrow;
  for (WCHAR c : text) {
    // Must come before the narrowing cast, which would drop the high byte and turn U+0131 into the
    // digit 1 (0x31).
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    narrow.push_back(static_cast<char>(c));
  }
  const auto first = narrow.find_first_not_of(" \t");
  // Empty or blank text is a type mismatch, not zero, unlike a VT_EMPTY source.
  if (first == std::string::npos) return DISP_E_TYPEMISMATCH;
  narrow = narrow.substr(first, narrow.find_last_not_of(" \t") - first + 1);
  // Decimal digits, signs, point and exponent only: strtod would also take hexadecimal, "inf" and "nan".
  if (narrow.find_first_not_of("+-0123456789.eE") != std::string::npos) return DISP_E_TYPEMISMATCH;
  const char* begin = narrow.c_str();
  char* end = nullptr;
  // Text without a point or exponent takes the exact 64-bit path; a double would round
  // 18446744073709551615 up to 2^64.
  const bool integer = narrow.find_first_of(".eE") == std::string::npos &&
                       narrow.find_first_of("0123456789") != std::string::npos &&
                       narrow.find_first_not_of("+-0123456789") == std::string::npos;
  errno = 0;
  // Negative text is kept away from strtoull, which accepts a minus sign and wraps the value
  // instead of failing.
  if (integer && narrow[0] != '-') {
    const unsigned long long u = std::strtoull(begin, &end, 10);
    // Misplaced signs, as in "1-2", stop the parse early. Such text falls through to strtod, which
    // stops there too, and ends as a type mismatch.
    if (*end == 0) {
      if (errno == ERANGE) return DISP_E_OVERFLOW;
      out.kind = Value::Unsigned, out.u = u;
      return S_OK;
    }
  } else if (integer) {
    const long long i = std::strtoll(begin, &end, 10);
    if (*end == 0) {
      if (errno == ERANGE) return DISP_E_OVERFLOW;
      out.kind = Value::Signed, out.i = i;
      return S_OK;
    }
  }
  errno = 0;
  // strtod follows LC_NUMERIC; number text is always "C" here, and the process keeps LC_NUMERIC at "C".
  const double d = std::strtod(begin, &end);
  if (end == begin || *end != 0 || std::isnan(d)) return DISP_E_TYPEMISMATCH;
  // Text too large for a double, such as "1e999", arrives as infinity. Text too small is not an
  // error and gives zero or a tiny value.
  if (std::isinf(d)) return DISP_E_OVERFLOW;
  out.kind = Value::Real, out.d = d;
  return S_OK;
}

// An integer target's range.
struct IntRange {
  // The lower limit is signed and the upper one unsigned so that one struct can hold the ranges of
  // both VT_I8 and VT_UI8.
  LONGLONG min;
  ULONGLONG max;
};

// The result also serves VariantChangeType as the test for an integer target: false means that the
// type is not one.
bool RangeOf(VARTYPE vt, IntRange& range) {
  switch (vt) {
    case VT_I1: range = {INT8_MIN, INT8_MAX}; return true;
    case VT_UI1: range = {0, UINT8_MAX}; return true;
    case VT_I2: range = {INT16_MIN, INT16_MAX}; return true;
    case VT_UI2: range = {0, UINT16_MAX}; return true;
    case VT_I4:
    case VT_INT: range = {INT32_MIN, INT32_MAX}; return true;
    case VT_UI4:
    case VT_UINT: range = {0, UINT32_MAX}; return true;
    case VT_I8: range = {INT64_MIN, static_cast<ULONGLONG>(INT64_MAX)}; return true;
    case VT_UI8: range = {0, UINT64_MAX}; return true;
    default: return false;
  }
}

// Keeps the low bits that fit the type and checks nothing, so range checks belong to the caller.
// All bits set becomes 255 in VT_UI1 and -1 in VT_I4.
void StoreInteger(VARIANT& v, VARTYPE vt, ULONGLONG bits) {
  v.vt = vt;
  switch (vt) {
    case VT_I1: v.cVal = static_cast<CHAR>(bits); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(bits); break;
    case VT_I2: v.iVal = static_cast<SHORT>(bits); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(bits); break;
    case VT_I4: v.lVal = static_cast<LONG>(bits); break;
    case VT_INT: v.intVal = static_cast<INT>(bits); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(bits); break;
    case VT_UINT: v.uintVal = static_cast<UINT>(bits); break;
    // Serves VT_I8 and VT_UI8 alike, since the signed and unsigned 64-bit members share the same
    // storage.
    default: v.ullVal = bits; break;
  }
}

HRESULT ToInteger(const Value& value, VARTYPE vt, VARIANT& out) {
  IntRange range{};
  // The result is not tested: the type must already be an integer type, as VariantChangeType
  // ensures. For another type the range would stay 0 to 0.
  RangeOf(vt, range);
  const bool isSigned = range.min < 0;
  switch (value.kind) {
    case Value::Empty: StoreInteger(out, vt, 0); return S_OK;
    case Value::Signed:
      // The upper limit is compared only for non-negative values, because the cast would turn a
      // negative one into a huge number and refuse it even for signed targets.
      if (value.i < range.min || (value.i >= 0 && static_cast<ULONGLONG>(value.i) > range.max)) {
        // Only a true boolean may pass below an unsigned range. To VT_UI2, VARIANT_TRUE becomes
        // 65535, while a VT_I2 of -1 overflows.
        if (!(value.fromBool && !isSigned)) return DISP_E_OVERFLOW;
      }
      StoreInteger(out, vt, static_cast<ULONGLONG>(value.i));
      return S_OK;
    case Value::Unsigned:
      if (value.u > range.max) return DISP_E_OVERFLOW;
      StoreInteger(out, vt, value.u);
      return S_OK;
    case Value::Real: {
      // Half-way values round to the even neighbour, as the Windows conversions do.
      const double r = std::nearbyint(value.d);
      // Tested before the range because every comparison with NaN is false, so NaN would reach the
      // integer cast, where its result is undefined.
      if (std::isnan(r)) return DISP_E_OVERFLOW;
      if (isSigned) {
        // The limit is max + 1 with >= because INT64_MAX has no exact double: it rounds to 2^63,
        // which must itself be refused. For VT_I1 the limit is 128, so 127.4 gives 127 while 127.5
        // rounds to 128 and overflows.
        if (r < static_cast<double>(range.min) || r >= static_cast<double>(range.max) + 1.0) {
          return DISP_E_OVERFLOW;
        }
        // Goes through the signed type because converting a negative double straight to an
        // unsigned integer is undefined.
        StoreInteger(out, vt, static_cast<ULONGLONG>(static_cast<LONGLONG>(r)));
      } else {
        // The test sees the rounded value: -0.4 has become negative zero, which is not below 0 and
        // stores 0, while -0.6 has become -1 and overflows.
        if (r < 0 || r >= static_cast<double>(range.max) + 1.0) return DISP_E_OVERFLOW;
        StoreInteger(out, vt, static_cast<ULONGLONG>(r));
      }
      return S_OK;
    }
    case Value::Text: {
      // ParseNumber yields only signed, unsigned or real values, so the call below recurses once
      // at most. The parsed value is not marked as a boolean, so "-1" overflows an unsigned
      // target.
      Value parsed;
      const HRESULT hr = ParseNumber(value.text, parsed);
      return FAILED(hr) ? hr : ToInteger(parsed, vt, out);
    }
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT ToReal(const Value& value, VARTYPE vt, VARIANT& out) {
  double d = 0;
  switch (value.kind) {
    case Value::Empty: break;
    // Integers beyond 2^53 may lose their last digits here: 9007199254740993 becomes
    // 9007199254740992.
    case Value::Signed: d = static_cast<double>(value.i); break;
    case Value::Unsigned: d = static_cast<double>(value.u); break;
    case Value::Real: d = value.d; break;
    case Value::Text: {
      Value parsed;
      const HRESULT hr = ParseNumber(value.text, parsed);
      return FAILED(hr) ? hr : ToReal(parsed, vt, out);
    }
  }
  if (vt == VT_R4) {
    // Only a finite value outside the float range, such as 1e39, is an overflow. Infinity and NaN
    // pass through to the float unchanged.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
    out.vt = VT_R4;
    out.fltVal = static_cast<float>(d);
  } else {
    out.vt = VT_R8;
    out.dblVal = d;
  }
  return S_OK;
}

HRESULT ToBool(const Value& value, VARIANT& out) {
  bool b = false;
  switch (value.kind) {
    case Value::Empty: break;
    case Value::Signed: b = value.i != 0; break;
    case Value::Unsigned: b = value.u != 0; break;
    // NaN compares unequal to 0 and so converts to VARIANT_TRUE.
    case Value::Real: b = value.d != 0; break;
    case Value::Text: {
      // The words as well as numbers: "True"/"False" in any case.
      std::u16string_view word = value.text;
      while (!word.empty() && (word.front() == u' ' || word.front() == u'\t')) word.remove_prefix(1);
      while (!word.empty() && (word.back() == u' ' || word.back() == u'\t')) word.remove_suffix(1);
      if (EqualsNoCase(word, u"true") || EqualsNoCase(word, u"false")) {
        b = EqualsNoCase(word, u"true");
        break;
      }
      Value parsed;
      // Gets the untrimmed text, since ParseNumber strips blanks itself. "0.0" gives false and "2"
      // gives true; any other word is a type mismatch.
      const HRESULT hr = ParseNumber(value.text, parsed);
      return FAILED(hr) ? hr : ToBool(parsed, out);
    }
  }
  out.vt = VT_BOOL;
  out.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToText(const VARIANT& source, const Value& value, USHORT flags, VARIANT& out) {
  // Starts as an empty string, which is the text of a VT_EMPTY source. 64 bytes are ample: a
  // 64-bit integer needs at most 20 characters, and the %G forms stay short as well.
  char buffer[64] = "";
  if (source.vt == VT_BSTR) {
    BSTR copy = nullptr;
    if (source.bstrVal) {
      copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source.bstrVal), SysStringByteLen(source.bstrVal));
      if (!copy) return E_OUTOFMEMORY;
    }
    out.vt = VT_BSTR;
    out.bstrVal = copy;
    return S_OK;
  }
  // Without the flag a boolean goes through the signed branch and reads "-1" or "0".
  if (source.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL)) {
    std::snprintf(buffer, sizeof buffer, "%s", source.boolVal ? "True" : "False");
  } else if (value.kind == Value::Signed) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value.i));
  } else if (value.kind == Value::Unsigned) {
    std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value.u));
  } else if (value.kind == Value::Real) {
    // Significant digits of the Windows conversions: 7 for single, 15 for double precision.
    std::snprintf(buffer, sizeof buffer, source.vt == VT_R4 ? "%.7G" : "%.15G", value.d);
  }
  const std::u16string wide = korvel::text::Utf8ToUtf16(buffer);
  // An empty result is still an allocated BSTR of length zero, so a null return can only mean that
  // memory ran out.
  BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!text) return E_OUTOFMEMORY;
  out.vt = VT_BSTR;
  out.bstrVal = text;
  return S_OK;
}

HRESULT ToInterface(const VARIANT& source, VARTYPE vt, VARIANT& out) {
  if (source.vt != VT_EMPTY && source.vt != VT_UNKNOWN && source.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  // An empty source and a null interface pointer both convert to a null pointer of the requested
  // type, and that counts as success.
  IUnknown* from = source.vt == VT_EMPTY ? nullptr : source.punkVal;
  IUnknown* result = nullptr;
  if (from) {
    const HRESULT hr =
        from->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, reinterpret_cast<void**>(&result));
    // A missing interface is reported as a failed conversion; other errors from the object pass
    // through unchanged.
    if (FAILED(hr)) return hr == E_NOINTERFACE ? DISP_E_TYPEMISMATCH : hr;
  }
  out.vt = vt;
  // Holds the reference that QueryInterface added, so the source keeps its own. Interface pointers
  // share storage in the union, which lets punkVal serve VT_DISPATCH too.
  out.punkVal = result;
  return S_OK;
}

}  // namespace

// --- VARIANT ----------------------------------------------------------------------------------------
KORVEL_COM_API void VariantInit(VARIANT* v) {
  // Releases nothing, so it suits only memory that owns nothing yet. Calling it on a live VARIANT
  // would leak its string, array or object.
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

KORVEL_COM_API HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // A VT_BYREF value points at storage owned elsewhere, so nothing is released and the VARIANT is
  // simply reset.
  if (!(v->vt & VT_BYREF)) {
    if (!IsKnown(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt & VT_ARRAY) {
      // Fails if the array is locked. The VARIANT then keeps its type and array, so the caller can
      // unlock it and clear again.
      const HRESULT hr = SafeArrayDestroy(v->parray);
      if (FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

KORVEL_COM_API HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (!target || !source) return E_INVALIDARG;
  // Copying onto itself must stop here: clearing the target below would also clear the source.
  if (target == source) return S_OK;
  if (!(source->vt & VT_BYREF) && !IsKnown(source->vt)) return DISP_E_BADVARTYPE;
  // This bitwise copy still shares the source's string, array or object. Each owning kind gets its
  // own copy or reference below, and until then `copy` must not be cleared.
  VARIANT copy = *source;
  if (source->vt & VT_BYREF) {
    // A reference is copied as it stands; it owns nothing.
  } else if (source->vt & VT_ARRAY) {
    if (source->parray) {
      const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    }
  } else if (source->vt == VT_BSTR) {
    const HRESULT hr = CopyElement(VT_BSTR, &source->bstrVal, &copy.bstrVal, sizeof(BSTR));
    if (FAILED(hr)) return hr;
  } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
    source->punkVal->AddRef();
  }
  // The target is cleared only after the duplicate exists, so a failed copy leaves it untouched.
  // It also lets the source lie inside the target, say as an element of its array.
  const HRESULT hr = VariantClear(target);
  if (FAILED(hr)) {
    // The target refused to be cleared, for example because it holds a locked array, so the
    // duplicate has no owner and is freed here.
    VariantClear(&copy);
    return hr;
  }
  *target = copy;
  return S_OK;
}

// Builds the converted value in a local VARIANT and replaces the target only when that has
// succeeded, so a failure leaves the target as it was. The order of the branches matters: equal
// types are copied first, which lets VT_NULL and arrays convert to themselves although the later
// test refuses them.
KORVEL_COM_API HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE vt) {
  if (!target || !source) return E_INVALIDARG;
  if (source->vt & VT_BYREF) return DISP_E_BADVARTYPE;
  if (!IsKnown(source->vt) || !IsKnown(vt)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = S_OK;
  if (source->vt == vt) {
    hr = VariantCopy(&result, source);
  } else if (vt == VT_EMPTY) {
    hr = S_OK;
  } else if (source->vt == VT_NULL || vt == VT_NULL || (source->vt & VT_ARRAY) || (vt & VT_ARRAY)) {
    hr = DISP_E_TYPEMISMATCH;
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    hr = ToInterface(*source, vt, result);
  } else if (source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) {
    // Objects have no value property here (no late binding).
    hr = DISP_E_TYPEMISMATCH;
  } else {
    const Value value = Reduce(*source);
    IntRange range{};
    if (vt == VT_BSTR) {
      hr = ToText(*source, value, flags, result);
    } else if (vt == VT_BOOL) {
      hr = ToBool(value, result);
    } else if (vt == VT_R4 || vt == VT_R8) {
      hr = ToReal(value, vt, result);
    } else if (RangeOf(vt, range)) {
      hr = ToInteger(value, vt, result);
    } else {
      hr = DISP_E_BADVARTYPE;
    }
  }
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // The source may be the target: it is cleared only once the result exists.
  hr = VariantClear(target);
  // Happens when the old target cannot be released, for example because it holds a locked array;
  // the finished result is then dropped.
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *target = result;
  return S_OK;
}

// --- SAFEARRAY --------------------------------------------------------------------------------------
KORVEL_COM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || !bounds) return nullptr;  // the system uses one-dimensional arrays only
  const ULONG size = ElementSize(vt);
  if (size == 0) return nullptr;
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (!block) return nullptr;
  void* data = nullptr;
  // An array without elements is valid and has a null data pointer.
  if (bounds[0].cElements) {
    // Zeroed memory is needed, not just tidy: zero bytes are a null BSTR, a null interface or a
    // VT_EMPTY VARIANT, so elements never filled can be cleared like the others. calloc also fails
    // if count times size overflows.
    data = std::calloc(bounds[0].cElements, size);
    if (!data) {
      std::free(block);
      return nullptr;
    }
  }
  block->vt = vt;
  SAFEARRAY* array = &block->array;
  array->cDims = 1;
  array->fFeatures = FeaturesOf(vt);
  array->cbElements = size;
  array->pvData = data;
  // The bound is copied, so the caller's structure may be a local, as in SafeArrayCreateVector.
  array->rgsabound[0] = bounds[0];
  return array;
}

KORVEL_COM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  // The element count comes first in SAFEARRAYBOUND, the reverse of this function's parameters.
  SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

KORVEL_COM_API HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  // A lock means someone may still hold the data pointer from SafeArrayAccessData, so nothing is
  // freed until the count is back to zero.
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  // Elements are cleared before their memory goes, since the strings, references and nested
  // VARIANTs are reachable only through it.
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) ClearElement(BlockOf(array)->vt, ElementAt(array, i));
  std::free(array->pvData);
  // The allocation starts at the block, not at the descriptor, so freeing `array` itself would
  // pass free a pointer it never gave out.
  std::free(BlockOf(array));
  return S_OK;
}

KORVEL_COM_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target) {
  if (!target) return E_INVALIDARG;
  *target = nullptr;
  if (!source) return S_OK;
  const VARTYPE vt = BlockOf(source)->vt;
  // The copy takes over the lower bound as well as the count, and starts unlocked even if the
  // source is locked.
  SAFEARRAY* copy = SafeArrayCreate(vt, 1, source->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < source->rgsabound[0].cElements; ++i) {
    const HRESULT hr = CopyElement(vt, ElementAt(source, i), ElementAt(copy, i), source->cbElements);
    if (FAILED(hr)) {
      // Works on a half-filled copy because elements not yet reached are still zero and own
      // nothing.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *target = copy;
  return S_OK;
}

KORVEL_COM_API UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

KORVEL_COM_API UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

KORVEL_COM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = BlockOf(array)->vt;
  return S_OK;
}

KORVEL_COM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  // Dimensions are numbered from 1, so 1 is the only valid one here.
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

// The upper bound is inclusive: 5 elements from lower bound 2 end at 6. An empty array answers one
// less than its lower bound, so a loop from lower to upper bound runs zero times.
KORVEL_COM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(array->rgsabound[0].lLbound + static_cast<LONGLONG>(array->rgsabound[0].cElements) - 1);
  return S_OK;
}

KORVEL_COM_API HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // Locks nest and are only counted. They hold off SafeArrayDestroy but do not keep other threads
  // out or stop elements from being replaced.
  ++array->cLocks;
  return S_OK;
}

KORVEL_COM_API HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // Refusing a surplus unlock keeps the unsigned count from wrapping to a huge value, which would
  // make the array impossible to destroy.
  if (!array->cLocks) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

KORVEL_COM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  // The lock taken here must be given back with SafeArrayUnaccessData, or destroying the array
  // will fail. For an empty array the pointer handed out is null.
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

KORVEL_COM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

KORVEL_COM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  ULONG offset = 0;
  HRESULT hr = Locate(array, indices, offset);
  if (FAILED(hr)) return hr;
  const VARTYPE vt = BlockOf(array)->vt;
  // BSTR and interface elements are passed as the value itself, the others by address.
  const bool byValue = vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
  // For strings and interfaces a null `value` is a valid element and is stored as null; for the
  // other types it would be a missing address.
  if (!byValue && !value) return E_INVALIDARG;
  // Large enough for the biggest element kind, a VARIANT. Copying here first leaves the old
  // element intact on failure, and keeps `value` usable even if it is what the element now holds.
  char fresh[sizeof(VARIANT)];
  // For by-value types the parameter itself is the BSTR or interface pointer, so its own address
  // is passed for CopyElement to read through.
  hr = CopyElement(vt, byValue ? static_cast<const void*>(&value) : value, fresh, array->cbElements);
  if (FAILED(hr)) return hr;
  void* element = ElementAt(array, offset);
  ClearElement(vt, element);
  // Moves the copy's ownership into the array, so `fresh` must not be cleared afterwards.
  std::memcpy(element, fresh, array->cbElements);
  return S_OK;
}

KORVEL_COM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  ULONG offset = 0;
  const HRESULT hr = Locate(array, indices, offset);
  if (FAILED(hr)) return hr;
  if (!value) return E_INVALIDARG;
  // The caller receives its own string, reference or VARIANT and must release it. What `value`
  // pointed at is overwritten without being released, so it should own nothing beforehand.
  return CopyElement(BlockOf(array)->vt, ElementAt(array, offset), value, array->cbElements);
}
