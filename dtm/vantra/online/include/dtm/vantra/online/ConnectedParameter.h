#pragma once
// One entry of the parameter cache bound to everyone who watches it. Watchers are grouped by invoke id
// into clients; each client holds its views: a control's IParameterView or an in-process callback. The
// connected parameter reads and writes its entry through the manager's communication, refreshes the
// entries its unit and ranges depend on, and pushes the value to every view when it changed.
//
// Locks: a locked operation takes the manager lock and then the parameter lock, the order every path
// keeps (cycle lock, manager lock, parameter lock), so that the lookups of other connected parameters
// that a read needs never take the manager lock behind a parameter lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"

class CConnectedParameter;
class CParameterConnectionCommunicationWrapperBase;
class CParameterConnectionManagerBase;
class CParameterModel;

// In-process receiver of a connected parameter's value; which slot is called depends on the view kind.
class CParameterCallback {
 public:
  virtual ~CParameterCallback() = default;
  virtual bool OnRawValue(const std::uint8_t* /*buffer*/, std::uint32_t /*size*/, double /*multiplier*/,
                          double /*offset*/, std::u16string /*unitText*/) {
    return false;
  }
  virtual bool OnTextValue(std::u16string /*value*/, std::u16string /*text*/) { return false; }
  virtual bool OnUnsignedValue(std::uint64_t /*value*/, std::u16string /*text*/) { return false; }
  virtual bool OnSignedValue(std::int64_t /*value*/, std::u16string /*text*/) { return false; }
  virtual bool OnDoubleValue(double /*value*/, std::u16string /*text*/) { return false; }
};

// View kinds: 0 raw bytes with the unit's scaling (every external view), 1 text, 2 unsigned, 3 signed,
// 4 double, each in the unit in force.
inline constexpr int kViewRaw = 0;
inline constexpr int kViewText = 1;
inline constexpr int kViewUnsigned = 2;
inline constexpr int kViewSigned = 3;
inline constexpr int kViewDouble = 4;

class CParameterViewWrapper {
 public:
  CParameterViewWrapper(IParameterView* view, std::uint32_t priority);
  CParameterViewWrapper(CParameterCallback* callback, int kind, std::uint32_t priority);
  CParameterViewWrapper(const CParameterViewWrapper&) = delete;
  CParameterViewWrapper& operator=(const CParameterViewWrapper&) = delete;
  virtual ~CParameterViewWrapper();

  // Hands the entry's value to the view; false when the view refused it or the kind is unknown.
  bool Update(CParameterEntry& entry);

  int m_kind = kViewRaw;
  IParameterView* m_view = nullptr;  // one reference held
  CParameterCallback* m_callback = nullptr;
  std::uint32_t m_priority = 1;
};

class CParameterClient {
 public:
  CParameterClient(std::u16string invokeId, IParameterDictionaryEvents* eventSink);
  CParameterClient(const CParameterClient&) = delete;
  CParameterClient& operator=(const CParameterClient&) = delete;
  virtual ~CParameterClient();

  // Updates every view in order; false when any failed (the others are still updated).
  bool UpdateViews(CParameterEntry& entry);
  // When found, the wrapper's priority is replaced.
  bool FindView(IParameterView* view, std::uint32_t priority);
  bool FindInternalView(CParameterCallback* callback, std::uint32_t priority);

  std::u16string m_invokeId;
  IParameterDictionaryEvents* m_eventSink = nullptr;  // one reference held
  std::vector<std::unique_ptr<CParameterViewWrapper>> m_views;
};

class CConnectedParameter {
 public:
  explicit CConnectedParameter(CParameterEntry* entry);
  CConnectedParameter(const CConnectedParameter&) = delete;
  CConnectedParameter& operator=(const CConnectedParameter&) = delete;
  virtual ~CConnectedParameter();

  void SetManager(CParameterConnectionManagerBase* manager) { m_manager = manager; }
  CParameterConnectionManagerBase* GetManager() const { return m_manager; }
  bool SetCommunicationWrapper(CParameterConnectionCommunicationWrapperBase* communication);
  CParameterConnectionCommunicationWrapperBase* GetCommunicationWrapper() const { return m_communication; }
  CParameterModel* GetModel() const { return m_model; }
  CParameterEntry* GetEntry();
  // Called by the manager when it replaces its cache.
  void ClearEntry();
  std::uint32_t GetRefreshDelay() const { return m_refreshDelay; }
  void SetRefreshDelay(std::uint32_t delay) { m_refreshDelay = delay; }
  // The address the parameter was connected with (it stays when the entry is cleared).
  std::uint16_t GetIndex() const { return m_index; }
  std::uint8_t GetSubIndex() const { return m_subIndex; }

  // Clients. Invoke ids are compared without regard to case.
  bool AddClient(const std::u16string& invokeId, IParameterDictionaryEvents* eventSink);
  CParameterClient* FindClient(const std::u16string& invokeId);
  bool RemoveClient(const std::u16string& invokeId);
  bool HasClients();
  std::size_t GetClientCount();
  // The clients' event sinks (with a reference each), in order; a sink given twice appears once.
  void CollectEventSinks(std::vector<IParameterDictionaryEvents*>& sinks);

  // Views.
  bool AddView(const std::u16string& invokeId, std::uint32_t priority, IParameterView* view);
  bool AddInternalView(const std::u16string& invokeId, std::uint32_t priority, CParameterCallback* callback, int kind);
  bool RemoveView(const std::u16string& invokeId, IParameterView* view);
  bool RemoveInternalView(const std::u16string& invokeId, CParameterCallback* callback);
  bool HasViews();
  // The smallest priority of all views; 0 without clients or when a client has no view.
  std::uint32_t GetMinimumPriority();

  // Reading and writing through the manager's communication.
  bool Update(std::uint32_t* errorCode, int mode);
  bool NotifyViews();
  bool ReadValue(std::uint8_t* buffer, std::uint32_t size, std::uint32_t& sizeRead, double& multiplier, double& offset,
                 std::u16string& unitText, std::uint32_t* errorCode, int mode);
  bool WriteValue(const std::uint8_t* data, std::uint32_t size, std::uint32_t* errorCode, int mode);
  bool WriteCurrentValue(std::uint32_t* errorCode, int mode);
  bool ReadUnit(int mode, double& multiplier, double& offset, std::u16string& unitText, std::uint32_t* errorCode);

  // Ranges and allowed values; each refreshes the entries the answer depends on first.
  bool GetRange(std::uint32_t* errorCode, double& minimum, double& maximum);
  bool GetRangeInt64(std::uint32_t* errorCode, std::int64_t& minimum, std::int64_t& maximum);
  bool GetRangeUInt64(std::uint32_t* errorCode, std::uint64_t& minimum, std::uint64_t& maximum);
  bool GetStructRange(const std::u16string& uniqueId, std::uint32_t* errorCode, double& minimum, double& maximum);
  bool GetStructRangeInt64(const std::u16string& uniqueId, std::uint32_t* errorCode, std::int64_t& minimum,
                           std::int64_t& maximum);
  bool GetStructRangeUInt64(const std::u16string& uniqueId, std::uint32_t* errorCode, std::uint64_t& minimum,
                            std::uint64_t& maximum);
  bool GetAllowedValueTexts(std::uint32_t* errorCode, std::vector<std::u16string>& list, int format);
  bool GetStructAllowedValueTexts(const std::u16string& uniqueId, int format, std::uint32_t* errorCode,
                                  std::vector<std::u16string>& list);
  bool GetAllowedValues(std::uint32_t* errorCode, std::vector<double>& list);
  bool GetAllowedValues(std::uint32_t* errorCode, std::vector<std::int64_t>& list);
  bool GetAllowedValues(std::uint32_t* errorCode, std::vector<std::uint64_t>& list);
  bool GetStructAllowedValues(const std::u16string& uniqueId, std::uint32_t* errorCode, std::vector<double>& list);
  bool GetStructAllowedValues(const std::u16string& uniqueId, std::uint32_t* errorCode,
                              std::vector<std::int64_t>& list);
  bool GetStructAllowedValues(const std::u16string& uniqueId, std::uint32_t* errorCode,
                              std::vector<std::uint64_t>& list);

  korvel::CRecursiveMutex& GetLock() { return m_lock; }

 private:
  // Runs `body` with the manager lock (when there is a manager) and the parameter lock held.
  template <class Body>
  bool Locked(Body&& body);
  template <class Query>
  bool RangeQuery(std::uint32_t* errorCode, bool refreshUnits, Query&& query);
  CParameterClient* FindClientLocked(const std::u16string& invokeId);
  bool AnyViewLocked();

  CParameterModel* m_model = nullptr;  // one reference held
  CParameterConnectionManagerBase* m_manager = nullptr;
  CParameterConnectionCommunicationWrapperBase* m_communication = nullptr;
  korvel::CRecursiveMutex m_lock;
  std::vector<std::unique_ptr<CParameterClient>> m_clients;
  CParameterEntry* m_entry = nullptr;
  std::uint32_t m_refreshDelay = 0;
  std::uint16_t m_index = 0;
  std::uint8_t m_subIndex = 0;
};

// Invoke ids and other identifiers compared without regard to case (ASCII letters).
bool InvokeIdEquals(const std::u16string& a, const std::u16string& b);
