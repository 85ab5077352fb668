// A control's Invoke as a switch over the DISPID.
STDMETHODIMP CControl::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              UINT*) {
  switch (dispIdMember) {
    case DISPID_VALUE: return GetValue(result);
    case 7: return Refresh();
    default: return DISP_E_MEMBERNOTFOUND;
  }
}
