/*
 * Passes a firmware adjustment request that arrives over COM on to the target, after turning both
 * strings into UTF-16 text; the target's success becomes S_OK, while its failure or the lack of a
 * target becomes E_FAIL.
 */
#include "dtm/vantra/online/AdjustmentClient.h"

#include "platform/com/bstr.h"
#include "platform/com/module_state.h"

STDMETHODIMP CAdjustmentClient::DoAdjustment(WORD wSoftwareVersion, WORD wHardwareVersion, WORD wApplicationNumber,
                                             WORD wApplicationVersion, BSTR strFilePathName, BSTR strFirmwareInfoName) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&]() -> HRESULT {
    const std::u16string path = korvel::com::BstrText(strFilePathName);
    const std::u16string name = korvel::com::BstrText(strFirmwareInfoName);
    if (!m_target) return E_FAIL;
    return m_target->AdjustToFirmware(wSoftwareVersion, wHardwareVersion, wApplicationNumber, wApplicationVersion, path,
                                      name)
               ? S_OK
               : E_FAIL;
  });
}
