#pragma once
// The COM face of one connected parameter, handed to the controls by ConnectParameter. Both interfaces
// have the same slots; IParameterModel2's read, write and unit take the update mode last, and
// IParameterModel's use mode 0. Once its connected parameter is gone every method answers E_FAIL.
// The reference count is atomic: controls release the model on their thread while the DTM may release
// it on another.
#include <atomic>

#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "platform/com/atl.h"

class CConnectedParameter;

class CParameterModel : public IParameterModel, public IParameterModel2, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(CParameterModel)
  COM_INTERFACE_ENTRY(IParameterModel)
  COM_INTERFACE_ENTRY(IParameterModel2)
  END_COM_MAP()

  // A new model with one reference, owned by the caller; null when memory runs out.
  static CParameterModel* Create();

  void SetConnectedParameter(CConnectedParameter* parameter) { m_parameter.store(parameter); }
  CConnectedParameter* GetConnectedParameter() const { return m_parameter.load(); }
  IParameterModel* AsModel() { return static_cast<IParameterModel*>(this); }

  // Slots common to both interfaces.
  STDMETHOD(AddView)(BSTR invokeId, ULONG ulPriority, IParameterView* pIParameterView) override;
  STDMETHOD(RemoveView)(BSTR invokeId, IParameterView* pIParameterView) override;
  STDMETHOD(GetRange)
  (BSTR variableUniqueId, VARTYPE vt, VARIANT* pMinValue, VARIANT* pMaxValue, ULONG* pulErrorCode) override;
  STDMETHOD(GetEnumRangeString)
  (BSTR variableUniqueId, LONG eStringFormat, VARIANT* pEnumRange, ULONG* pulErrorCode) override;
  STDMETHOD(GetEnumRangeValue)(BSTR variableUniqueId, VARTYPE vt, VARIANT* pEnumRange, ULONG* pulErrorCode) override;
  STDMETHOD(GetErrorInfo)(ULONG ulErrorCode, BSTR* pStrErrorInfo) override;

  // IParameterModel (mode 0).
  STDMETHOD(ReadValue)
  (ULONG ulSize, BYTE* pValue, ULONG* pdSizeRead, double* pfMultiplier, double* pfOffset, BSTR* pUnit,
   ULONG* pulErrorCode) override;
  STDMETHOD(WriteValue)(ULONG ulSize, BYTE* pValue, ULONG* pulErrorCode) override;
  STDMETHOD(ReadUnit)(double* pfMultiplier, double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode) override;

  // IParameterModel2.
  STDMETHOD(ReadValue)
  (ULONG ulSize, BYTE* pValue, ULONG* pdSizeRead, double* pfMultiplier, double* pfOffset, BSTR* pUnit,
   ULONG* pulErrorCode, ULONG ulMode) override;
  STDMETHOD(WriteValue)(ULONG ulSize, BYTE* pValue, ULONG* pulErrorCode, ULONG ulMode) override;
  STDMETHOD(ReadUnit)(double* pfMultiplier, double* pfOffset, BSTR* pUnit, ULONG* pulErrorCode, ULONG ulMode) override;

 private:
  std::atomic<CConnectedParameter*> m_parameter{nullptr};
};
