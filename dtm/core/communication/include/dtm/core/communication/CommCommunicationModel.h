#pragma once
// The communication model of a communication DTM: the facade of the protocol stack communication model
// (every channel operation forwarded to the active protocol stack manager) that also knows the DTM's device
// type document, whose bus categories and physical layers name the interfaces and USB devices the
// protocol stack may use, keeps the tracing file of the DTM configuration and the proxy ProgID a child
// DTM asked for. A DTM's own model (Trennick's, Saldrow's) derives from it and chooses the managers.
//
// The model takes no lock of its own: the channel that owns the calls serialises its settings and handle,
// and the protocol stack manager serialises the commands.
#include <cstdint>
#include <functional>

#include "comm/framework/core/ProtocolStackCommunicationModel.h"
#include "fdt/documents/DtmDeviceType.h"

class CProtocolStackManager;
class CXmlReader;
struct IUnknown;

class CDtmCommCommunicationModel : public CProtocolStackCommunicationModel {
 public:
  // The device type document is not owned and may be null.
  explicit CDtmCommCommunicationModel(const CDtmDeviceType* deviceType);
  ~CDtmCommCommunicationModel() override = default;

  // The "Communication" element with its "TracingFile" below the writer's current element; nothing (true)
  // without a tracing file; false for a null writer or an element that cannot be written.
  virtual bool WriteCommunicationSettings(CXmlReader* writer);
  // The tracing file from "Communication/TracingFile" below the reader's current element (empty when the
  // element "TracingFile" is missing); the path stays as it was without "Communication". False for a null
  // reader only.
  virtual bool ReadCommunicationSettings(CXmlReader* reader);
  // The operations of an out-of-process protocol stack server; true without one.
  virtual bool RegisterProxyDevices() { return true; }
  virtual bool RestoreAfterScan() { return true; }
  virtual bool IsCommunicationSuspended() { return true; }
  virtual bool ResumeCommunication() { return true; }
  virtual bool SuspendCommunication() { return true; }
  // Declares the device type's physical layers on the protocol stacks of the active manager.
  virtual bool RegisterDevices() { return DeclarePhysicalLayers(); }
  // The in-process manager that answers the device and selection questions; by default the active one
  // when it runs in this process.
  virtual CProtocolStackManager* GetInProcessManager() const;

  // Copies the proxy ProgID; false for a null out.
  bool GetProxyProgId(CStdStr<WCHAR>* progId) const;
  bool SetProxyProgId(const CStdStr<WCHAR>& progId);
  CStdStr<WCHAR> GetTracingFile() const { return m_sTracingFile; }
  void SetTracingFile(const CStdStr<WCHAR>& path) { m_sTracingFile = path; }
  // The tracing of the DTM configuration on a new handle: only with an in-process manager and a tracing
  // file. Nothing is reported.
  void StartTracing(std::uint32_t handle);
  // Ends the tracing of a handle (nothing without an in-process manager).
  void StopTracing(std::uint32_t handle);
  const CDtmDeviceType* GetDeviceTypeDocument() const { return m_pDeviceType; }

  // The driver information of the module this code runs in, when its version record's original file name
  // is `originalFilename` (letter case aside): its product name and file version. False for a null out,
  // another module, no product name or no version.
  static bool ReadModuleDriverInfo(const CStdStr<WCHAR>& originalFilename, CStdStr<WCHAR>* name,
                                   CStdStr<WCHAR>* version);

  // --- the journal of the channel's commands -----------------------------------------------------------
  // An event journal for the sink (an IJournalEvents) on the protocol stack handle: the journal manager
  // is made on first use and given to the manager for the handle; false (id untouched) for a null sink or
  // out, a sink without IJournalEvents, or a handle the manager does not take (0 before a stack is open).
  bool StartJournal(IUnknown* sink, std::uint32_t handle, std::int32_t* journalId);
  // Stops the journal; the last one takes the journal manager away from the handle and deletes it. False
  // without journal manager or for an id never given.
  bool StopJournal(std::uint32_t handle, std::int32_t journalId);
  bool EnsureJournalManager();
  bool DeleteJournalManager();

  // How a walk over the device type's physical layers ended.
  enum class LayerWalk { kNoList, kFailed, kDone };
  // Declares one layer: stack name, interface name and device filter (empty: the interface alone).
  using DeclareLayer = std::function<bool(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                          const CStdStr<WCHAR>& filter)>;
  // Every physical layer of every bus category in order, split at its first blank into interface name and
  // device filter. An empty layer name, an empty bus category name, a bus category without any physical
  // layer or a refused declaration ends the walk with kFailed; no document or no bus category list is
  // kNoList; an empty list is kDone.
  static LayerWalk WalkPhysicalLayers(const CDtmDeviceType* deviceType, const DeclareLayer& declare);
  // The walk on the active (in-process) manager's existing stacks; false without a manager, a document
  // or a bus category list, and at the first failure.
  bool DeclarePhysicalLayers();

 private:
  const CDtmDeviceType* m_pDeviceType = nullptr;
  CStdStr<WCHAR> m_sTracingFile;
  CStdStr<WCHAR> m_sProxyProgId;
};
