/*
 * Moves object and parameter dictionaries between the program and a controller, and stores,
 * resets, restores and converts a controller's parameters. Communication goes through a wrapper,
 * and failures go to a report handler if one is set. A write pass first offers each entry to the
 * device's exceptions; what they claim is written after the ordinary entries, and their state is
 * then reset. What differs between controller families sits in constant tables that a device
 * refers to by pointer, and the factory at the end picks the device from a family name.
 */
#include "dtm/vantra/exchange/ParameterDevice.h"

#include <cstring>
#include <span>

#include "comm/framework/core/CommandRoot.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/InputOutputParameterException.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDataConverter.h"
#include "dtm/vantra/exchange/ParameterExceptions.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/system/clock.h"

using namespace korvel::exchange;

// What a controller family's device has and does otherwise.
struct ParameterDeviceFamily {
  using ExceptionMaker = std::unique_ptr<CParameterException> (*)(CExportImportCommunicationWrapper*,
                                                                  CParameterExportImportReportHandling*);
  using ConverterMaker = std::unique_ptr<CParameterDataConverter> (*)();
  // How the networks behind the controller are named: by the wrapper, not at all, or as a Tovix2 names them.
  enum class NetworkNames { Wrapper, None, Tovix2 };

  // Added to the device's class tags by TakeFamily, on top of those from the constructors.
  const char16_t* className;
  // A write offers an entry to them in this order, which decides the owner where the first claim
  // ends the search.
  std::span<const ExceptionMaker> exceptions = {};
  // Left empty, no converter queue is ever found, and a conversion succeeds without changing
  // anything.
  std::span<const ConverterMaker> converters = {};
  // The object whose subindexes 1 to 4 hold the version words; 0 for none.
  std::uint16_t versionObject = 0;
  // Read by CCANopenParameterDevice::GetNetworkName, which falls back to the wrapper for a device
  // without a family too.
  NetworkNames networkNames = NetworkNames::Wrapper;
  // A restore of the defaults resets the controller (not the Vantra one's).
  bool restoreResets = true;
  // A reset only clears the controller's errors (the Brontal one's).
  bool resetClearsErrorsOnly = false;
  // A parameter write stops at the first exception that claims the entry (the Brontal one's).
  bool stopsAtFirstClaim = false;
};

namespace {

constexpr std::uint32_t kStepPause = 1;     // after every transferred object
constexpr std::uint32_t kResetPause = 333;  // before a reset

// No flag means the pass cannot be stopped; a flag of 0 asks it to stop.
bool IsRunning(RunningFlag* running) { return running == nullptr || running->load() != 0; }

// Write-only entries are left out because there is nothing to read back from them.
bool TakenForReading(CObjectEntry& entry) {
  return (entry.GetObjFlagsValue() & kObjFlagRefuseReadOnScan) == 0 && entry.GetAccessType() != kAccessWO;
}

// Only the three read-write kinds of access qualify, so read-only and write-only entries are both
// left out of a download.
bool TakenForWriting(CObjectEntry& entry) {
  const std::int32_t access = entry.GetAccessType();
  return (entry.GetObjFlagsValue() & kObjFlagRefuseWriteOnDownload) == 0 &&
         (access == kAccessRW || access == kAccessRWR || access == kAccessRWW);
}

bool IsUntransferred(const CObjectEntry& entry) {
  return entry.GetDataType() == kTypeOctetString || entry.GetDataType() == kTypeDomain;
}

void Progress(CParameterProcessBase* process, std::uint32_t steps) {
  if (process != nullptr) process->ReportProgress(steps);
}

void ProcessText(CParameterProcessBase* process, unsigned id) {
  if (process != nullptr) process->AddProcessText(CStdStr<WCHAR>(id));
}

// A visitor returning false ends the walk. The walker is created for this walk and deleted with
// it, and gaps without an entry are stepped over.
template <class Visit>
void ForEachEntry(CObjectDictionary& dictionary, Visit&& visit) {
  std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    CObjectEntry* entry = walker->Current();
    if (entry != nullptr && !visit(*entry)) return;
  }
}

// Same contract as ForEachEntry: false from the visitor ends the loop. Entries that are not
// persistent are passed over without a visit.
template <class Visit>
void ForEachPersistent(CParameterDictionary& dictionary, Visit&& visit) {
  CParameterEntryIterator iterator(dictionary);
  for (iterator.First(); !iterator.IsDone(); iterator.Next()) {
    CParameterEntry* entry = iterator.Current();
    if (entry != nullptr && entry->IsPersistent() && !visit(*entry)) return;
  }
}

}  // namespace

// ---- CParameterDevice --------------------------------------------------------------------------------

CParameterDevice::CParameterDevice()
    : m_pClock(&korvel::system::Clock::Process()), m_pause([this](std::uint32_t ms) { m_pClock->Sleep(ms); }) {
  AddClassTag(u"CParameterDevice");
}

CParameterDevice::~CParameterDevice() = default;

// The caller owns the new device. Wrapper and report handler are shared with this one, not
// duplicated.
CParameterDevice* CParameterDevice::Clone() const {
  auto* copy = new CParameterDevice;
  copy->SetCommunicationWrapper(m_pWrapper);
  copy->SetReportHandling(m_pReportHandling);
  return copy;
}

// Clears first, so that calling it again replaces the exceptions instead of doubling them. They
// start out with the wrapper and report handler set at this moment; the setters below update them
// later.
bool CParameterDevice::CreateExceptions() {
  m_exceptions.clear();
  if (m_pFamily == nullptr) return true;
  for (const auto make : m_pFamily->exceptions) m_exceptions.push_back(make(m_pWrapper, m_pReportHandling));
  return true;
}

// The makers take no arguments, so a converter knows neither wrapper nor report handler until the
// setters are called after this.
bool CParameterDevice::CreateConverters() {
  m_converters.clear();
  if (m_pFamily == nullptr) return true;
  for (const auto make : m_pFamily->converters) m_converters.push_back(make());
  return true;
}

// Keeps the address of family, which must therefore outlive the device. m_pFamily has to be set
// before the two creation calls, since both read their makers from it.
void CParameterDevice::TakeFamily(const ParameterDeviceFamily& family) {
  AddClassTag(family.className);
  m_pFamily = &family;
  CreateConverters();
  CreateExceptions();
}

// Passed on to the exceptions and converters as well, because each of them holds its own pointer;
// one left out would go on using the former wrapper.
bool CParameterDevice::SetCommunicationWrapper(CExportImportCommunicationWrapper* wrapper) {
  m_pWrapper = wrapper;
  for (auto& e : m_exceptions) e->SetCommunicationWrapper(wrapper);
  for (auto& c : m_converters) c->SetCommunicationWrapper(wrapper);
  return true;
}

bool CParameterDevice::SetReportHandling(CParameterExportImportReportHandling* report) {
  m_pReportHandling = report;
  for (auto& e : m_exceptions) e->SetReportHandling(report);
  for (auto& c : m_converters) c->SetReportHandling(report);
  return true;
}

// Callable without a device: null is of no kind.
bool CParameterDevice::IsKindOf(const CParameterDevice* device, const CStdStr<WCHAR>& className) {
  return device != nullptr && device->m_classText.IsKindOf(className);
}

// The wrapper's own display text wins. Otherwise the name is used, with the node added if it is
// known and not 0, as in "Name [Node 5]".
bool CParameterDevice::GetDeviceText(CStdStr<WCHAR>& text) {
  if (m_pWrapper == nullptr) return false;
  if (!m_pWrapper->GetDisplayText().empty()) {
    text = m_pWrapper->GetDisplayText();
    return true;
  }
  CStdStr<WCHAR> name;
  m_pWrapper->GetDeviceName(name);
  std::uint16_t node = 0;
  if (m_pWrapper->GetNodeId(node) && node != 0) {
    text.Format(u"%s [Node %i]", name.c_str(), static_cast<int>(node));
  } else {
    text.Format(u"%s", name.c_str());
  }
  return true;
}

void CParameterDevice::GetDeviceName(CStdStr<WCHAR>& text) {
  text.clear();
  CStdStr<WCHAR> name;
  if (m_pWrapper != nullptr && m_pWrapper->GetDeviceName(name)) text.Format(u"%s", name.c_str());
}

// Routes later communication to a network behind the controller. The old route is cleared first so
// that the entry is read from the controller itself; if a step after that fails, no route is set.
bool CParameterDevice::SelectRemoteNetwork(std::uint8_t networkIndex) {
  if (m_pWrapper == nullptr || !m_pWrapper->ClearRoutingParameters()) return false;
  std::uint32_t route = 0;
  // The index counts from 0 and the subindexes from 1, so network 0 is read from subindex 1.
  if (!m_pWrapper->ReadObjectData(0x1F2C, static_cast<std::uint8_t>(networkIndex + 1), &route, 4, nullptr)) {
    return false;
  }
  std::uint16_t nodeId = 0;
  if (!m_pWrapper->GetNodeId(nodeId)) return false;
  CLayerParameterSet set(static_cast<std::int32_t>(korvel::comm::kLayerDevice));
  const std::uint8_t node = static_cast<std::uint8_t>(nodeId);
  // The upper 16 bits hold the network and the byte below them the node: 0x00020500 means network
  // 2, node 5. The lowest byte is not used.
  const std::uint16_t remoteNetwork = static_cast<std::uint16_t>(route >> 16);
  const std::uint8_t remoteNode = static_cast<std::uint8_t>(route >> 8);
  set.AddEntryWithValue(u"NodeId", &node, 1, korvel::comm::kTypeUInt8);
  set.AddEntryWithValue(u"RemoteNetworkId", &remoteNetwork, 2, korvel::comm::kTypeUInt16);
  set.AddEntryWithValue(u"RemoteNodeId", &remoteNode, 1, korvel::comm::kTypeUInt8);
  CLayerParameterStack stack;
  stack.Push(set);
  return m_pWrapper->SetRoutingParameters(stack);
}

namespace {

// The entries a pass over an object dictionary takes: `visit` gets each with whether it is transferred
// (an octet string or domain only counts its step).
auto ObjectsOf(CObjectDictionary& dictionary, bool forWrite) {
  return [&dictionary, forWrite](auto visit) {
    ForEachEntry(dictionary, [&](CObjectEntry& entry) {
      const bool taken = forWrite ? TakenForWriting(entry) : TakenForReading(entry);
      // An entry that is not taken answers true without a visit, so the walk goes on to the next
      // one.
      return !taken || visit(entry, !IsUntransferred(entry));
    });
  };
}

// The persistent entries of a parameter dictionary, every one transferred.
auto ParametersOf(CParameterDictionary& dictionary) {
  return [&dictionary](auto visit) {
    ForEachPersistent(dictionary, [&](CParameterEntry& entry) { return visit(entry, true); });
  };
}

// The progress of a pass over `count` entries starts anew.
void StartProgress(CParameterProcessBase* process, std::uint32_t count) {
  if (process == nullptr) return;
  process->SetProgressTotal(0);
  process->SetProgressOffset(0);
  process->SetProgressTotal(process->GetProgressTotal() + count);
}

// Declared ahead because StartPass calls it before its definition.
template <class Entries>
std::uint32_t CountOf(Entries entries);

// The start of a pass: its entries counted for the progress, its process text; the count.
template <class Entries>
std::uint32_t StartPass(Entries entries, unsigned textId, CParameterProcessBase* process) {
  const std::uint32_t count = CountOf(entries);
  StartProgress(process, count);
  ProcessText(process, textId);
  return count;
}

// The end of a pass: the next pass's progress starts after its entries.
void EndPass(CParameterProcessBase* process, std::uint32_t count) {
  if (process != nullptr) process->SetProgressOffset(process->GetProgressOffset() + count);
}

// Counts by running the same selection that the pass will run, so the total and the steps agree.
// Entries that are not transferred count too.
template <class Entries>
std::uint32_t CountOf(Entries entries) {
  std::uint32_t count = 0;
  entries([&count](auto&, bool) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace

// Besides counting, this sets the progress of process back to the start for the counted entries.
bool CParameterDevice::CountObjects(CParameterProcessBase* process, CObjectDictionary& dictionary, bool forWrite,
                                    std::uint32_t& count) {
  count = CountOf(ObjectsOf(dictionary, forWrite));
  StartProgress(process, count);
  return true;
}

bool CParameterDevice::CountParameters(CParameterProcessBase* process, CParameterDictionary& dictionary,
                                       std::uint32_t& count) {
  count = CountOf(ParametersOf(dictionary));
  StartProgress(process, count);
  return true;
}

// The common course of all four passes. A failed entry makes the result false but does not end the
// pass; only the running flag does. As an example, take a write of 10 entries with 1 domain, 2
// deferred and 1 failed: the loop reports 1 + 6 = 7 steps, and the exceptions are handed step 7 to
// carry on from.
template <class Entries, class Move>
bool CParameterDevice::Pass(Entries entries, Move move, bool writing, unsigned textId, CParameterProcessBase* process,
                            RunningFlag* running) {
  const std::uint32_t count = StartPass(entries, textId, process);
  bool result = true;
  bool stopped = false;
  std::uint32_t step = 0;
  entries([&](auto& entry, bool transferred) {
    if (!transferred) {
      // An octet string or domain only counts its step (a read pass pauses after it too).
      Progress(process, ++step);
      if (!writing) Sleep(kStepPause);
      return true;
    }
    // Asked before each transfer, so a stop never cuts into one that has begun. The stop also
    // counts as a failure of the pass.
    if (!IsRunning(running)) {
      result = false;
      stopped = true;
      return false;
    }
    bool deferred = false;
    const bool done = move(entry, deferred);
    if (!done) result = false;
    // A failed read counts its step; a failed write does not, and a deferred one counts when it is written.
    if ((done || !writing) && !deferred) {
      Progress(process, ++step);
      Sleep(kStepPause);
    }
    return true;
  });
  if (writing) {
    // What the exceptions kept is written after the ordinary pass, unless it was stopped.
    if (!stopped && IsRunning(running)) {
      // The flag is asked again between exceptions; one that fails does not keep the next from
      // writing.
      for (auto& exception : m_exceptions) {
        if (!IsRunning(running)) break;
        if (!exception->WriteDeferred(process, step, running)) result = false;
      }
    }
    // Done after a stop as well, since entries kept from this pass would otherwise be written by
    // the next one.
    for (auto& exception : m_exceptions) exception->Reset();
  }
  EndPass(process, count);
  return result;
}

// Reading has no exceptions to ask, so the deferred argument is ignored and stays false.
bool CParameterDevice::ReadObjectDictionary(CObjectDictionary& dictionary, CParameterProcessBase* process,
                                            RunningFlag* running) {
  return Pass(
      ObjectsOf(dictionary, false), [this](CObjectEntry& entry, bool&) { return ReadObject(&entry); }, false,
      IDS_EXCHANGE_READING_OBJECT_DICTIONARY, process, running);
}

// A claimed entry returns true with deferred set, which Pass takes as neither failed nor finished.
bool CParameterDevice::WriteObjectDictionary(CObjectDictionary& dictionary, CParameterProcessBase* process,
                                             RunningFlag* running) {
  return Pass(
      ObjectsOf(dictionary, true),
      [this](CObjectEntry& entry, bool& deferred) { return WriteObject(&entry, deferred); }, true,
      IDS_EXCHANGE_WRITING_OBJECT_DICTIONARY, process, running);
}

bool CParameterDevice::ReadParameterDictionary(CParameterDictionary& dictionary, CParameterProcessBase* process,
                                               RunningFlag* running) {
  return Pass(
      ParametersOf(dictionary), [this](CParameterEntry& entry, bool&) { return ReadParameter(&entry); }, false,
      IDS_EXCHANGE_READING_PARAMETERS, process, running);
}

bool CParameterDevice::WriteParameterDictionary(CParameterDictionary& dictionary, CParameterProcessBase* process,
                                                RunningFlag* running) {
  return Pass(
      ParametersOf(dictionary),
      [this](CParameterEntry& entry, bool& deferred) { return WriteParameter(&entry, deferred); }, true,
      IDS_EXCHANGE_WRITING_PARAMETERS, process, running);
}

// Runs one wrapper call for an entry and reports its error code if it fails. The kind tells the
// report what was tried: 1 for a write, 2 for a read. Without a wrapper or entry it returns false
// and reports nothing.
template <class Entry>
bool CParameterDevice::Transfer(bool (CExportImportCommunicationWrapper::*call)(Entry*, std::uint32_t*), Entry* entry,
                                std::int32_t kind) {
  if (m_pWrapper == nullptr || entry == nullptr) return false;
  std::uint32_t code = 0;
  if ((m_pWrapper->*call)(entry, &code)) return true;
  ReportEntryError(entry, kind, code);
  return false;
}

bool CParameterDevice::ReadObject(CObjectEntry* entry) {
  return Transfer(&CExportImportCommunicationWrapper::ReadObject, entry, 2);
}

// An entry claimed by an exception counts as done with deferred set and is not sent here; only one
// that nobody claims goes to the wrapper. With firstClaimEnds the exceptions further down the list
// do not get to see a claimed entry.
template <class Entry>
bool CParameterDevice::WriteUnlessClaimed(bool (CParameterException::*claim)(Entry*), bool firstClaimEnds,
                                          bool (CExportImportCommunicationWrapper::*call)(Entry*, std::uint32_t*),
                                          Entry* entry, bool& deferred) {
  deferred = false;
  if (entry == nullptr) return false;
  for (auto& exception : m_exceptions) {
    if ((exception.get()->*claim)(entry)) {
      deferred = true;
      if (firstClaimEnds) break;
    }
  }
  return deferred || Transfer(call, entry, 1);
}

bool CParameterDevice::WriteObject(CObjectEntry* entry, bool& deferred) {
  // Every exception sees every entry: a claim by one does not hide it from the others.
  return WriteUnlessClaimed(&CParameterException::CatchObject, false, &CExportImportCommunicationWrapper::WriteObject,
                            entry, deferred);
}

bool CParameterDevice::ReadParameter(CParameterEntry* entry) {
  return Transfer(&CExportImportCommunicationWrapper::ReadParameter, entry, 2);
}

// Differs from WriteObject in that the family may let the first claim end the search; a device
// without a family asks all its exceptions.
bool CParameterDevice::WriteParameter(CParameterEntry* entry, bool& deferred) {
  return WriteUnlessClaimed(&CParameterException::CatchParameter, m_pFamily != nullptr && m_pFamily->stopsAtFirstClaim,
                            &CExportImportCommunicationWrapper::WriteParameter, entry, deferred);
}

bool CParameterDevice::StoreParameters() {
  if (m_pWrapper == nullptr) return false;
  std::uint32_t code = 0;
  if (m_pWrapper->StoreParameters(&code)) return true;
  ReportDeviceError(1, code);
  return false;
}

// Needs a wrapper, which both callers check beforehand. The controller is put into its safe state
// and its errors are cleared even if the reset failed; the answers to those two calls are dropped,
// so the result and error code are those of the reset.
bool CParameterDevice::ResetSequence(std::uint32_t& errorCode) {
  Sleep(kResetPause);
  if (m_waitCursor) m_waitCursor(true);
  const bool reset = m_pWrapper->ResetDevice(&errorCode);
  m_pWrapper->GotoSafeState(nullptr);
  m_pWrapper->ClearDeviceErrors(nullptr);
  if (m_waitCursor) m_waitCursor(false);
  return reset;
}

bool CParameterDevice::StoreAndResetDevice() {
  if (m_pWrapper == nullptr) return false;
  std::uint32_t code = 0;
  // The reset runs only after a successful store, so values that were not stored are not lost by
  // it. The code belongs to whichever of the two failed.
  if (m_pWrapper->StoreParameters(&code) && ResetSequence(code)) return true;
  ReportDeviceError(1, code);
  return false;
}

bool CParameterDevice::ResetDevice() {
  // For such a family this succeeds even without a wrapper, and nothing is reported.
  if (m_pFamily != nullptr && m_pFamily->resetClearsErrorsOnly) {
    if (m_pWrapper != nullptr) m_pWrapper->ClearDeviceErrors(nullptr);
    return true;
  }
  if (m_pWrapper == nullptr) return false;
  std::uint32_t code = 0;
  if (ResetSequence(code)) return true;
  ReportDeviceError(2, code);
  return false;
}

void CParameterDevice::ShowFailure(unsigned textId) {
  // The box is shown by the user-interface thread; this worker waits for it (the presenter's work).
  CMessageDialog(0, CStdStr<WCHAR>(textId), CStdStr<WCHAR>(), CStdStr<WCHAR>(), CStdStr<WCHAR>(), CStdStr<WCHAR>())
      .DoModal();
}

// Restores, resets if the family wants it, then searches for the controller again, and that search
// decides the result. Failures of the first two steps appear in a message box if showMessages is
// set, not in the report. The reset is the wrapper's plain one, without the pause and error
// clearing of ResetSequence.
bool CParameterDevice::RestoreDefaultParameters(CParameterProcessBase* process, bool showMessages) {
  if (m_pWrapper == nullptr) return false;
  ProcessText(process, IDS_EXCHANGE_RESTORING_DEFAULTS);
  std::uint32_t code = 0;
  if (!m_pWrapper->RestoreDefaultParameters(&code)) {
    if (showMessages) ShowFailure(IDS_EXCHANGE_RESTORE_FAILED);
    return false;
  }
  // The Vantra controller takes its defaults without a reset.
  const bool resets = m_pFamily == nullptr || m_pFamily->restoreResets;
  if (resets && !m_pWrapper->ResetDevice(&code)) {
    if (showMessages) ShowFailure(IDS_EXCHANGE_RESET_FAILED);
    return false;
  }
  return m_pWrapper->SearchCommunication(showMessages);
}

// Shared by both kinds of dictionary; step carries out one converter. If no queue fits, for
// instance because file and controller are at the same version, nothing needs converting and the
// result is true without a report.
template <class Dictionary, class Step>
bool CParameterDevice::RunConversion(Dictionary& dictionary, const std::uint16_t fileVersion[4], Step step) {
  std::uint16_t controller[4] = {};
  bool result = m_pWrapper != nullptr &&
                m_pWrapper->GetVersion(&controller[0], &controller[1], &controller[2], &controller[3], nullptr);
  if (result) {
    std::vector<CParameterDataConverter*> converters;
    // The queue holds bare pointers; the converters stay owned by m_converters and must not be
    // recreated while the queue runs.
    for (auto& c : m_converters) converters.push_back(c.get());
    CParameterDataConverterQueue queue;
    if (!FindConverterQueue(converters, fileVersion, controller, queue)) return true;
    if (m_pReportHandling != nullptr) m_pReportHandling->SetVersions(fileVersion[0], controller[0]);
    for (CParameterDataConverter* converter : queue.converters) {
      // The first step that fails ends the run, since later converters expect values in the units
      // this one should have left. Changes made by earlier steps stay in the dictionary.
      if (!step(*converter, dictionary, queue.direction)) {
        result = false;
        break;
      }
    }
  }
  // Covers both a controller version that could not be read and a step that failed.
  if (!result) ReportGeneralError(CStdStr<WCHAR>(IDS_EXCHANGE_CONVERTING_FAILED));
  return result;
}

bool CParameterDevice::ConvertParameters(CObjectDictionary& dictionary, const std::uint16_t fileVersion[4]) {
  return RunConversion(dictionary, fileVersion, [](CParameterDataConverter& c, CObjectDictionary& d, int direction) {
    return c.Convert(d, direction);
  });
}

bool CParameterDevice::ConvertParameterDictionary(CParameterDictionary& dictionary,
                                                  const std::uint16_t fileVersion[4]) {
  return RunConversion(dictionary, fileVersion, [](CParameterDataConverter& c, CParameterDictionary& d, int direction) {
    return c.ConvertParameterDictionary(d, direction);
  });
}

void CParameterDevice::ReportDeviceError(std::int32_t kind, std::uint32_t errorCode) {
  if (m_pReportHandling == nullptr || m_pWrapper == nullptr) return;
  CStdStr<WCHAR> text;
  m_pWrapper->GetErrorText(errorCode, text);
  m_pReportHandling->SetDeviceError(kind, text);
}

// The value goes into the report only for kind 1, a write, where it is what the controller
// refused; for a read there is no value to show.
void CParameterDevice::ReportObjectError(CObjectEntry* entry, std::int32_t kind, std::uint32_t errorCode) {
  if (m_pReportHandling == nullptr || m_pWrapper == nullptr || entry == nullptr) return;
  CStdStr<WCHAR> value;
  if (kind == 1) entry->GetValueText(value);
  CStdStr<WCHAR> text;
  m_pWrapper->GetErrorText(errorCode, text);
  m_pReportHandling->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), entry->GetName(), value,
                                    static_cast<std::int32_t>(errorCode), text);
}

void CParameterDevice::ReportParameterError(CParameterEntry* entry, std::int32_t kind, std::uint32_t errorCode) {
  if (m_pReportHandling == nullptr || m_pWrapper == nullptr || entry == nullptr) return;
  CStdStr<WCHAR> value;
  if (kind == 1) {
    std::u16string number;
    std::u16string unit;
    entry->GetValueText(number, unit, 0);
    value = number;
    // Number and unit are joined with a space, as in "12 mm"; without a unit the number stands
    // alone.
    if (!unit.empty()) value.Format(u"%s %s", number.c_str(), unit.c_str());
  }
  std::u16string label;
  entry->GetLabel(label);
  CStdStr<WCHAR> text;
  m_pWrapper->GetErrorText(errorCode, text);
  m_pReportHandling->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), CStdStr<WCHAR>(label), value,
                                    static_cast<std::int32_t>(errorCode), text);
}

void CParameterDevice::ReportGeneralError(const CStdStr<WCHAR>& text) {
  if (m_pReportHandling == nullptr) return;
  // An error that belongs to no object: index 0xFFFF, subindex 0xFF, empty name and value, and -1
  // as the code fill the object's places.
  m_pReportHandling->AddObjectError(4, 0xFFFF, 0xFF, CStdStr<WCHAR>(), CStdStr<WCHAR>(), -1, text);
}

// ---- CCANopenParameterDevice -------------------------------------------------------------------------

CCANopenParameterDevice::CCANopenParameterDevice() { AddClassTag(u"CCANopenParameterDevice"); }

CParameterDevice* CCANopenParameterDevice::Clone() const {
  auto* copy = new CCANopenParameterDevice;
  copy->SetCommunicationWrapper(m_pWrapper);
  copy->SetReportHandling(m_pReportHandling);
  return copy;
}

bool CCANopenParameterDevice::GetNetworkName(CStdStr<WCHAR>& text) {
  const auto names = m_pFamily != nullptr ? m_pFamily->networkNames : ParameterDeviceFamily::NetworkNames::Wrapper;
  if (names == ParameterDeviceFamily::NetworkNames::None) {
    text.clear();
    return true;
  }
  if (names == ParameterDeviceFamily::NetworkNames::Tovix2) {
    std::uint16_t id = 0;
    // Without a wrapper the id stays 0, which gives "Master Network".
    if (m_pWrapper != nullptr) m_pWrapper->GetRemoteNetworkId(id);
    static const char16_t* const kNames[] = {u"Master Network", u"Internal Network", u"Slave Network"};
    if (id <= 2) {
      text = kNames[id];
    } else {
      // Ids above 2 are further slave networks, numbered from 2: id 3 gives "Slave Network 2".
      text.Format(u"%s %i", u"Slave Network", static_cast<int>(id) - 1);
    }
    return true;
  }
  if (m_pWrapper == nullptr) {
    text.Format(u"Network %i", 0);
    return true;
  }
  return m_pWrapper->GetNetworkName(text);
}

// Copies one version word if the entry holds one: subindex 3 of the version object goes to
// words[2]. Other entries return false and leave words alone. A family without a version object
// returns true with nothing copied.
bool CCANopenParameterDevice::ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]) {
  const std::uint16_t index = m_pFamily != nullptr ? m_pFamily->versionObject : 0;
  if (index == 0) return true;
  if (entry == nullptr || entry->GetIndex() != index || entry->GetSubIndex() < 1 || entry->GetSubIndex() > 4) {
    return false;
  }
  std::uint16_t word = 0;
  if (!entry->GetValueData(2, &word)) return false;
  words[entry->GetSubIndex() - 1] = word;
  return true;
}

// True if at least one entry was accepted, so it does not promise all four words; those not found
// keep what the caller put there. An empty dictionary gives false.
bool CCANopenParameterDevice::ExtractVersionFromDictionary(CObjectDictionary& dictionary, std::uint16_t words[4]) {
  bool any = false;
  ForEachEntry(dictionary, [&](CObjectEntry& entry) {
    if (ExtractVersion(&entry, words)) any = true;
    return true;
  });
  return any;
}

// ---- the families ------------------------------------------------------------------------------------

namespace {

using ExceptionMaker = ParameterDeviceFamily::ExceptionMaker;
using ConverterMaker = ParameterDeviceFamily::ConverterMaker;

// A maker for the exception tables. The extra template arguments are handed to the constructor
// after wrapper and report handler, which lets one exception class serve families with different
// object indexes.
template <class Exception, auto... kArguments>
std::unique_ptr<CParameterException> Make(CExportImportCommunicationWrapper* wrapper,
                                          CParameterExportImportReportHandling* report) {
  return std::make_unique<Exception>(wrapper, report, kArguments...);
}

// Shares its name with the exception maker; the pointer type of the table it is put in selects
// which of the two is meant.
template <class Converter>
std::unique_ptr<CParameterDataConverter> Make() {
  return std::make_unique<Converter>();
}

// Passed as a constructor argument to CConfigurationDateTimeException; the Lirak3 table passes the
// other index instead.
constexpr std::uint16_t kDateTime = 0x1020;
constexpr std::uint16_t kLirak3DateTime = 0x2F20;

constexpr ExceptionMaker kLirakExceptions[] = {Make<CPdoParameterException>,
                                               Make<CSkippedParameterException>,
                                               Make<CLirakCommunicationParameterException>,
                                               Make<CLirakInputOutputParameterException>,
                                               Make<CBlockCommutationParameterException>,
                                               Make<CConfigurationDateTimeException, kDateTime>};
constexpr ExceptionMaker kTovixExceptions[] = {Make<CPdoParameterException>, Make<CSkippedParameterException>,
                                               Make<CTovixCommunicationParameterException>};
constexpr ExceptionMaker kLirak2Exceptions[] = {
    Make<CPdoParameterException>, Make<CLirak2CommunicationParameterException>,
    Make<CLirak2RegAndSensorConfigurationException>, Make<CLirak2InputOutputParameterException>,
    Make<CConfigurationDateTimeException, kDateTime>};
constexpr ExceptionMaker kLirak3Exceptions[] = {
    Make<CLirak2RegAndSensorConfigurationException>, Make<CLirak2InputOutputParameterException>,
    Make<CConfigurationDateTimeException, kLirak3DateTime>, Make<CEtherCATSyncManagerException>};
constexpr ExceptionMaker kTovix2Exceptions[] = {Make<CPdoParameterException>, Make<CAxisDataException>,
                                                Make<CTovix2CommunicationParameterException>};
constexpr ExceptionMaker kVantraExceptions[] = {Make<CVantraTuningOutputParameterException>};
// This family stops at the first claim when writing parameters, so here the order decides which
// exception gets an entry that two of them would take.
constexpr ExceptionMaker kBrontalExceptions[] = {
    Make<CBrontalPdoParameterException>, Make<CBrontalEtherCATSyncManagerException>,
    Make<CBrontalInputOutputParameterException>, Make<CBrontalMotorSensorParameterException>};

// The order here does not set the order of conversion: the queue search arranges converters by
// version and looks at the list order only to break ties.
constexpr ConverterMaker kLirakConverters[] = {Make<CParameterDataConverter_2033hTo2100h>,
                                               Make<CParameterDataConverter_2101hTo2110h>};
constexpr ConverterMaker kLirak2Converters[] = {Make<CParameterDataConverter_2033hTo2100h>,
                                                Make<CParameterDataConverter_2101hTo2110h>,
                                                Make<CParameterDataConverter_2120hTo2121h>};

using Names = ParameterDeviceFamily::NetworkNames;

// In the order of DeviceFamily.
constexpr ParameterDeviceFamily kFamilies[] = {
    {.className = u"CLirakParameterDevice",
     .exceptions = kLirakExceptions,
     .converters = kLirakConverters,
     .versionObject = 0x2003},
    {.className = u"CTovixParameterDevice", .exceptions = kTovixExceptions, .versionObject = 0x5003},
    {.className = u"CLirak2ParameterDevice",
     .exceptions = kLirak2Exceptions,
     .converters = kLirak2Converters,
     .versionObject = 0x2003},
    {.className = u"CLirak3ParameterDevice",
     .exceptions = kLirak3Exceptions,
     .versionObject = 0x2003,
     .networkNames = Names::None},
    {.className = u"CTovix2ParameterDevice",
     .exceptions = kTovix2Exceptions,
     .versionObject = 0x2003,
     .networkNames = Names::Tovix2},
    {.className = u"CVantraParameterDevice", .exceptions = kVantraExceptions, .restoreResets = false},
    {.className = u"CBrontalParameterDevice",
     .exceptions = kBrontalExceptions,
     .resetClearsErrorsOnly = true,
     .stopsAtFirstClaim = true},
};

template <DeviceFamily kFamily>
std::unique_ptr<CParameterDevice> MakeDevice() {
  return std::make_unique<CFamilyParameterDevice<kFamily>>();
}

struct FamilyName {
  // Has to be in upper case, because CreateParameterDevice folds the requested name before
  // comparing.
  const char16_t* name;
  std::unique_ptr<CParameterDevice> (*make)();
};
// Names are compared whole, so "LIRAK2" does not match "LIRAK2 P"; the first makes a Lirak2
// device, the second a Tovix2 one.
constexpr FamilyName kFamilyNames[] = {
    {u"LIRAK", MakeDevice<DeviceFamily::Lirak>},     {u"LIRAK P", MakeDevice<DeviceFamily::Tovix>},
    {u"LIRAK2", MakeDevice<DeviceFamily::Lirak2>},   {u"LIRAK3", MakeDevice<DeviceFamily::Lirak3>},
    {u"LIRAK2 P", MakeDevice<DeviceFamily::Tovix2>}, {u"VANTRA", MakeDevice<DeviceFamily::Vantra>},
    {u"BRONTAL", MakeDevice<DeviceFamily::Brontal>},
};

}  // namespace

// Uses the enumerator as an index without a range check, so kFamilies needs a row for each
// enumerator at the matching position.
const ParameterDeviceFamily& ParameterDeviceFamilyOf(DeviceFamily family) {
  return kFamilies[static_cast<int>(family)];
}

// Upper and lower case make no difference: "Lirak p" is folded to "LIRAK P" and gives the Tovix
// device. An unknown or empty name gives a general CCANopenParameterDevice, so the result is never
// null.
std::unique_ptr<CParameterDevice> CreateParameterDevice(const CStdStr<WCHAR>& familyName) {
  CStdStr<WCHAR> name(familyName);
  for (WCHAR& c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
  }
  for (const FamilyName& row : kFamilyNames) {
    if (name == row.name) return row.make();
  }
  return std::make_unique<CCANopenParameterDevice>();
}
