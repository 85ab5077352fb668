#pragma once
// The COM interfaces of the command journal that cross between the DTMs: the journal of a communication
// channel (IJournal), its transaction interface (IJournalTransaction) and the listener of an event
// journal (IJournalEvents). Dual interfaces, called through their tables after the IDispatch methods.
#include "platform/com/interfaces.h"

inline constexpr IID IID_IJournal = {0x6B1E2A40, 0x3C57, 0x4D8E, {0x9A, 0x21, 0x5F, 0x0C, 0x71, 0xB3, 0x2E, 0x01}};
inline constexpr IID IID_IJournalTransaction = {
    0x6B1E2A41, 0x3C57, 0x4D8E, {0x9A, 0x21, 0x5F, 0x0C, 0x71, 0xB3, 0x2E, 0x01}};
inline constexpr IID IID_IJournalEvents = {
    0x6B1E2A42, 0x3C57, 0x4D8E, {0x9A, 0x21, 0x5F, 0x0C, 0x71, 0xB3, 0x2E, 0x01}};

struct IJournalEvents : IDispatch {
  // One finished transaction as journal XML text.
  STDMETHOD(CommandDone)(LONG lJournalHandle, BSTR bstrJournalData) = 0;
};

struct IJournal : IDispatch {
  STDMETHOD(StartJournal)(IJournalEvents* pIJournalEvents, LONG* plJournalHandle) = 0;
  STDMETHOD(StopJournal)(LONG lJournalHandle) = 0;
};

struct IJournalTransaction : IDispatch {
  STDMETHOD(StartTransaction)(LONG lJournalHandle, LONG* plTransactionHandle) = 0;
  STDMETHOD(StopTransaction)(LONG lTransactionHandle) = 0;
  STDMETHOD(GetJournalTime)(ULONG* pulStartStamp, ULONG* pulRunTime) = 0;
  STDMETHOD(GetCommandDuration)(ULONG ulStartStamp, ULONG ulRunTime, ULONG* pulDuration) = 0;
  // The command archive in a byte BSTR.
  STDMETHOD(CommandDone_VCS)(LONG lTransactionHandle, BSTR bstrCommand) = 0;
  STDMETHOD(CommandDone_DCS)(LONG lTransactionHandle, BSTR bstrCommand) = 0;
  STDMETHOD(CommandDone_ProtocolStack)(LONG lTransactionHandle, BSTR bstrCommand) = 0;
  STDMETHOD(CommandDone_Interface)(LONG lTransactionHandle, BSTR bstrCommand) = 0;
};

KORVEL_DEFINE_IID(IJournalEvents, IID_IJournalEvents);
KORVEL_DEFINE_IID(IJournal, IID_IJournal);
KORVEL_DEFINE_IID(IJournalTransaction, IID_IJournalTransaction);
