// A channel's functions, read into the frame's functions document. Apart from the channel wrapper itself, so
// that a DTM that reads other DTMs' channels does not take in the frame's function wrappers and their user
// interface.
#include "fdt/wrappers/ChannelWrappers.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/EventManager.h"
#include "platform/com/bstr.h"

bool CFdtChannelWrapper::ReadFunctions(CDtmFunctions* functions, void* owner) {
  if (functions == nullptr || !m_pFunctionAccess || !m_Context.m_pUserContext ||
      !m_Context.m_pUserContext->GetOperationPhase())
    return false;
  korvel::com::CComBSTR phase;
  if (!m_Context.m_pUserContext->GetOperationPhase()->GetXml(&phase)) return false;
  const bool loaded = functions->LoadFromDtmAccess(m_pFunctionAccess, phase, m_Context.m_pEventManager, nullptr, owner);
  if (loaded) functions->SetControlHost(m_Context.m_pControlHost);
  return loaded;
}
