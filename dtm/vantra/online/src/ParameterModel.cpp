/*
 * Implements the COM face of one parameter by forwarding calls to the connected parameter held in
 * m_parameter. The forwarding methods switch the module state, run inside Guarded, load the
 * pointer once and answer E_FAIL when it is null. Text arguments are converted from BSTR on the
 * way in, and results go back as plain values, new strings or SAFEARRAYs inside a VARIANT. Where a
 * method has an error code output, the code is copied out before success is tested, so a refused
 * request still tells the caller why.
 */
#include "dtm/vantra/online/ParameterModel.h"

#include <string>
#include <vector>

#include "dtm/vantra/online/ConnectedParameter.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "platform/com/bstr.h"
#include "platform/com/module_state.h"

using korvel::com::BstrText;
using korvel::com::NewBstr;

namespace {

// Update modes: 0 and 1 read from the controller, 2 answers from the cache.
bool IsKnownMode(ULONG mode) { return mode <= 2; }

// Writes the union field that belongs to the value's type and leaves vt alone, so the caller must
// set the matching vt itself. The general template has no body: a type other than the three below
// compiles here but does not link.
template <class T>
void Store(VARIANT* variant, T value);
template <>
void Store(VARIANT* variant, double value) {
  variant->dblVal = value;
}
template <>
void Store(VARIANT* variant, std::int64_t value) {
  variant->llVal = value;
}
template <>
void Store(VARIANT* variant, std::uint64_t value) {
  variant->ullVal = value;
}

// A one-dimensional array with lower bound 0 holding the list in order.
template <class T>
SAFEARRAY* Pack(VARTYPE vt, const std::vector<T>& list) {
  // An empty list gives a valid array with no elements, so null here means failed allocation and
  // never "nothing to list".
  SAFEARRAY* array = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(list.size()));
  if (!array) return nullptr;
  for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i) {
    // SafeArrayPutElement takes a non-const pointer, hence the local copy. T must have the size
    // that vt implies, because the array copies that many bytes from the address; the callers pair
    // the 8-byte types with VT_R8, VT_I8 and VT_UI8.
    T value = list[static_cast<std::size_t>(i)];
    if (FAILED(SafeArrayPutElement(array, &i, &value))) {
      SafeArrayDestroy(array);
      return nullptr;
    }
  }
  return array;
}

SAFEARRAY* PackTexts(const std::vector<std::u16string>& list) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(list.size()));
  if (!array) return nullptr;
  for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i) {
    // For VT_BSTR the array stores its own copy of the string, so this one can be freed at the end
    // of the pass. The element is passed as the BSTR itself, not as a pointer to it, unlike the
    // numeric case in Pack.
    const korvel::com::CComBSTR text(list[static_cast<std::size_t>(i)]);
    // A null string here means its allocation failed; it takes the same way out as a failed put.
    const HRESULT hr = text ? SafeArrayPutElement(array, &i, static_cast<BSTR>(text)) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
      // Destroying the array also frees the strings stored in it so far.
      SafeArrayDestroy(array);
      return nullptr;
    }
  }
  return array;
}

}  // namespace

CParameterModel* CParameterModel::Create() {
  CComObject<CParameterModel>* object = nullptr;
  if (FAILED(CComObject<CParameterModel>::CreateInstance(&object)) || !object) return nullptr;
  // CreateInstance hands out an object with reference count 0. This reference belongs to the
  // caller, who must release it.
  object->AddRef();
  return object;
}

STDMETHODIMP CParameterModel::AddView(BSTR invokeId, ULONG ulPriority, IParameterView* pIParameterView) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    // The pointer is loaded once and then used for both the test and the call; loading it twice
    // could test one value and call through another.
    CConnectedParameter* parameter = m_parameter.load();
    return parameter && parameter->AddView(BstrText(invokeId), ulPriority, pIParameterView) ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CParameterModel::RemoveView(BSTR invokeId, IParameterView* pIParameterView) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    CConnectedParameter* parameter = m_parameter.load();
    return parameter && parameter->RemoveView(BstrText(invokeId), pIParameterView) ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CParameterModel::ReadValue(ULONG ulSize, BYTE* pValue, ULONG* pdSizeRead, double* pfMultiplier,
                                        double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode) {
  // Callers without a mode get mode 0, which reads from the controller.
  return ReadValue(ulSize, pValue, pdSizeRead, pfMultiplier, pfOffset, pUnit, pulErrorCode, 0);
}

STDMETHODIMP CParameterModel::ReadValue(ULONG ulSize, BYTE* pValue, ULONG* pdSizeRead, double* pfMultiplier,
                                        double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode, ULONG ulMode) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    CConnectedParameter* parameter = m_parameter.load();
    // pfMultiplier and pValue are required. The error code, offset, unit and size outputs may be
    // null and are then skipped.
    if (!parameter || !pfMultiplier || !pValue || !IsKnownMode(ulMode)) return E_FAIL;
    // Multiplier, offset and unit are collected in locals, so a failed read leaves those outputs
    // of the caller untouched. The value bytes go straight into pValue.
    double multiplier = 0.0;
    double offset = 0.0;
    std::u16string unit;
    std::uint32_t sizeRead = 0;
    std::uint32_t errorCode = 0;
    const bool ok =
        parameter->ReadValue(pValue, ulSize, sizeRead, multiplier, offset, unit, &errorCode, static_cast<int>(ulMode));
    if (pulErrorCode) *pulErrorCode = errorCode;
    if (!ok) return E_FAIL;
    *pfMultiplier = multiplier;
    if (pfOffset) *pfOffset = offset;
    if (pUnit) *pUnit = NewBstr(unit);
    if (pdSizeRead) *pdSizeRead = ulSize;
    return S_OK;
  });
}

STDMETHODIMP CParameterModel::WriteValue(ULONG ulSize, BYTE* pValue, ULONG* pulErrorCode) {
  return WriteValue(ulSize, pValue, pulErrorCode, 0);
}

STDMETHODIMP CParameterModel::WriteValue(ULONG ulSize, BYTE* pValue, ULONG* pulErrorCode, ULONG ulMode) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    CConnectedParameter* parameter = m_parameter.load();
    // Writing accepts mode 0 alone, while reading accepts 0 to 2.
    if (!parameter || !pValue || ulMode != 0) return E_FAIL;
    std::uint32_t errorCode = 0;
    const bool ok = parameter->WriteValue(pValue, ulSize, &errorCode, 0);
    if (pulErrorCode) *pulErrorCode = errorCode;
    return ok ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CParameterModel::ReadUnit(double* pfMultiplier, double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode) {
  return ReadUnit(pfMultiplier, pfOffset, pUnit, pulErrorCode, 0);
}

STDMETHODIMP CParameterModel::ReadUnit(double* pfMultiplier, double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode,
                                       ULONG ulMode) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    CConnectedParameter* parameter = m_parameter.load();
    // The same rule as in ReadValue: the multiplier is required, the other outputs are optional.
    if (!parameter || !pfMultiplier || !IsKnownMode(ulMode)) return E_FAIL;
    double multiplier = 0.0;
    double offset = 0.0;
    std::u16string unit;
    std::uint32_t errorCode = 0;
    const bool ok = parameter->ReadUnit(static_cast<int>(ulMode), multiplier, offset, unit, &errorCode);
    if (pulErrorCode) *pulErrorCode = errorCode;
    if (!ok) return E_FAIL;
    *pfMultiplier = multiplier;
    if (pfOffset) *pfOffset = offset;
    // The new string passes to the caller, who frees it as usual for a COM output.
    if (pUnit) *pUnit = NewBstr(unit);
    return S_OK;
  });
}

STDMETHODIMP CParameterModel::GetRange(BSTR variableUniqueId, VARTYPE vt, VARIANT* pMinValue, VARIANT* pMaxValue,
                                       ULONG* pulErrorCode) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    if (!pMinValue || !pMaxValue) return E_FAIL;
    pMinValue->vt = vt;
    pMaxValue->vt = vt;
    CConnectedParameter* parameter = m_parameter.load();
    if (!parameter) return E_FAIL;
    const std::u16string member = BstrText(variableUniqueId);
    std::uint32_t errorCode = 0;
    bool ok = false;
    // The argument types choose the query at compile time, and the zeros passed in only seed the
    // two outputs. The if constexpr is needed because a double cannot bind to the integer
    // overloads' references. An empty member name asks for the range of the whole parameter, any
    // other name for that member of a structure.
    auto query = [&](auto minimum, auto maximum) {
      if (member.empty()) {
        if constexpr (std::is_same_v<decltype(minimum), double>) {
          ok = parameter->GetRange(&errorCode, minimum, maximum);
        } else if constexpr (std::is_same_v<decltype(minimum), std::int64_t>) {
          ok = parameter->GetRangeInt64(&errorCode, minimum, maximum);
        } else {
          ok = parameter->GetRangeUInt64(&errorCode, minimum, maximum);
        }
      } else {
        if constexpr (std::is_same_v<decltype(minimum), double>) {
          ok = parameter->GetStructRange(member, &errorCode, minimum, maximum);
        } else if constexpr (std::is_same_v<decltype(minimum), std::int64_t>) {
          ok = parameter->GetStructRangeInt64(member, &errorCode, minimum, maximum);
        } else {
          ok = parameter->GetStructRangeUInt64(member, &errorCode, minimum, maximum);
        }
      }
      if (ok) {
        Store(pMinValue, minimum);
        Store(pMaxValue, maximum);
      }
    };
    switch (vt) {
      case VT_R8: query(0.0, 0.0); break;
      case VT_I8: query(std::int64_t{0}, std::int64_t{0}); break;
      case VT_UI8: query(std::uint64_t{0}, std::uint64_t{0}); break;
      // An unsupported type leaves before any query, so pulErrorCode is not written.
      default: return E_FAIL;
    }
    if (pulErrorCode) *pulErrorCode = errorCode;
    return ok ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CParameterModel::GetEnumRangeString(BSTR variableUniqueId, LONG eStringFormat, VARIANT* pEnumRange,
                                                 ULONG* pulErrorCode) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    CConnectedParameter* parameter = m_parameter.load();
    if (!pEnumRange || !parameter) return E_FAIL;
    const std::u16string member = BstrText(variableUniqueId);
    std::vector<std::u16string> list;
    std::uint32_t errorCode = 0;
    // The two calls take the same arguments in a different order: the format comes last for the
    // whole parameter but second for a structure member.
    const bool ok = member.empty() ? parameter->GetAllowedValueTexts(&errorCode, list, static_cast<int>(eStringFormat))
                                   : parameter->GetStructAllowedValueTexts(member, static_cast<int>(eStringFormat),
                                                                           &errorCode, list);
    if (pulErrorCode) *pulErrorCode = errorCode;
    if (!ok) return E_FAIL;
    SAFEARRAY* array = PackTexts(list);
    if (!array) return E_FAIL;
    // The variant is filled only once the array exists, so a failure leaves it as the caller
    // passed it. Afterwards the array belongs to the variant.
    pEnumRange->vt = VT_ARRAY | VT_BSTR;
    pEnumRange->parray = array;
    return S_OK;
  });
}

STDMETHODIMP CParameterModel::GetEnumRangeValue(BSTR variableUniqueId, VARTYPE vt, VARIANT* pEnumRange,
                                                ULONG* pulErrorCode) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    CConnectedParameter* parameter = m_parameter.load();
    if (!pEnumRange || !parameter) return E_FAIL;
    const std::u16string member = BstrText(variableUniqueId);
    std::uint32_t errorCode = 0;
    SAFEARRAY* array = nullptr;
    bool ok = false;
    // The element type of the empty vector selects the overload. The list is a by-value parameter
    // that ends with the lambda, so it has to be packed in here.
    auto query = [&](auto list) {
      ok = member.empty() ? parameter->GetAllowedValues(&errorCode, list)
                          : parameter->GetStructAllowedValues(member, &errorCode, list);
      if (ok) array = Pack(vt, list);
    };
    switch (vt) {
      case VT_R8: query(std::vector<double>()); break;
      case VT_I8: query(std::vector<std::int64_t>()); break;
      case VT_UI8: query(std::vector<std::uint64_t>()); break;
      default: return E_FAIL;
    }
    if (pulErrorCode) *pulErrorCode = errorCode;
    // Two failures meet here: the query was refused, or it succeeded and the array could not be
    // built. In the second case the error code is still the one the query gave.
    if (!ok || !array) return E_FAIL;
    pEnumRange->vt = static_cast<VARTYPE>(vt | VT_ARRAY);
    pEnumRange->parray = array;
    return S_OK;
  });
}

STDMETHODIMP CParameterModel::GetErrorInfo(ULONG ulErrorCode, BSTR* pStrErrorInfo) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    CConnectedParameter* parameter = m_parameter.load();
    if (!pStrErrorInfo || !parameter) return E_FAIL;
    CParameterConnectionCommunicationWrapperBase* communication = parameter->GetCommunicationWrapper();
    std::u16string text;
    // Error texts come from the communication wrapper of the connected parameter, so a model
    // without a connection cannot explain a code. An empty text counts as not found.
    if (!communication || !communication->GetErrorText(ulErrorCode, text) || text.empty()) return E_FAIL;
    *pStrErrorInfo = NewBstr(text);
    return S_OK;
  });
}
