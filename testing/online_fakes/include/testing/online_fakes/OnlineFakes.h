#pragma once
// Fakes for the online parameters. All of them may be called from the update thread and a test thread
// at once, and let a test await what they record instead of sleeping.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/online/ParameterModel.h"
#include "platform/com/atl.h"

namespace online_fakes {

inline constexpr std::uint32_t kUnknownObject = 0x06020000;  // the controller's "object does not exist"
inline constexpr std::uint32_t kInjectedFailure = 0x08000020;
inline constexpr std::uint32_t kUnreachable = 0x05040000;

// A controller's object dictionary behind the device access.
class FakeController {
 public:
  using Address = std::pair<std::uint16_t, std::uint8_t>;

  void Set(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t> bytes);
  void SetU16(std::uint16_t index, std::uint8_t subIndex, std::uint16_t value);
  std::vector<std::uint8_t> Get(std::uint16_t index, std::uint8_t subIndex);
  // Reads and writes fail while unreachable (the probe too).
  void SetReachable(bool reachable);
  // The Nth read or write from now (1: the next) fails with kInjectedFailure; 0 never.
  void FailCall(int n);
  // Reads answer this many bytes fewer than asked (0: whole answers).
  void SetShortBy(std::uint32_t bytes);
  // Every read waits here while the gate is closed (a test holds the thread in the middle of a read).
  void CloseGate();
  void OpenGate();

  bool Read(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
            std::uint32_t& sizeRead, std::uint32_t* errorCode);
  bool Write(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
             std::uint32_t& sizeWritten, std::uint32_t* errorCode);
  bool Probe();
  int ReadCount(std::uint16_t index, std::uint8_t subIndex);
  int WriteCount();
  std::vector<Address> Writes();
  void ResetCounts();
  bool WaitForProbes(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitForReads(std::uint16_t index, std::uint8_t subIndex, int count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

  std::atomic<bool> online{false};
  std::atomic<int> goOnlineCalls{0};
  std::atomic<int> goOfflineCalls{0};
  std::atomic<int> probes{0};

 private:
  bool Countdown();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<Address, std::vector<std::uint8_t>> m_objects;
  std::map<Address, int> m_reads;
  std::vector<Address> m_writes;
  bool m_reachable = true;
  bool m_gateClosed = false;
  int m_failIn = 0;
  std::uint32_t m_shortBy = 0;
};

// The device access over a FakeController (not owned).
class FakeCommunication : public CParameterConnectionCommunicationWrapperBase {
 public:
  explicit FakeCommunication(FakeController& controller) : m_controller(controller) {}
  bool GetFirmwareVersion(std::uint16_t& w1, std::uint16_t& w2, std::uint16_t& w3, std::uint16_t& w4) override;
  bool IsOnline() override { return m_controller.online.load(); }
  bool ProbeDevice() override { return m_controller.Probe(); }
  bool GoOffline() override;
  bool GoOnline() override;
  bool ReadObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
                  std::uint32_t& sizeRead, std::uint32_t* errorCode) override {
    return m_controller.Read(index, subIndex, buffer, size, sizeRead, errorCode);
  }
  bool WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
                   std::uint32_t& sizeWritten, std::uint32_t* errorCode) override {
    return m_controller.Write(index, subIndex, data, size, sizeWritten, errorCode);
  }
  bool GetErrorText(std::uint32_t errorCode, std::u16string& text) override;

 private:
  FakeController& m_controller;
};

class FakeOwner : public CParameterConnectionOwner {
 public:
  bool IsOnline() override { return online.load(); }
  std::atomic<bool> online{true};
};

// Records the offers and retries of the version check.
class FakeAdjustment : public CParameterAdjustmentLink {
 public:
  using Words = std::vector<std::uint16_t>;
  void SetVersionWatch(bool on) override { watch.store(on); }
  bool OfferFirmwareVersion(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) override;
  bool RetryAdjustment(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3, std::uint16_t w4) override;
  std::vector<Words> Offers();
  std::vector<Words> Retries();

  std::atomic<bool> watch{false};
  std::atomic<bool> accept{false};

 private:
  std::mutex m_mutex;
  std::vector<Words> m_offers;
  std::vector<Words> m_retries;
};

// The DTM core's manager as far as the tests need it: it makes the connected parameters.
class FakeManager : public CParameterConnectionManagerBase {
 public:
  FakeManager() = default;
  ~FakeManager() override { DestroyUpdateThread(); }
  CConnectedParameter* CreateConnectedParameter(CParameterEntry* entry) override;
  bool ContinueAfterError(std::uint32_t* errorCode) override;
  void OnFirstView(CConnectedParameter*) override { ++firstViews; }
  void OnLastView(CConnectedParameter*) override { ++lastViews; }

  std::atomic<bool> continueAfterError{false};
  std::atomic<int> firstViews{0};
  std::atomic<int> lastViews{0};
};

// One value that a view received.
struct ViewUpdate {
  std::vector<std::uint8_t> bytes;
  double multiplier = 0;
  double offset = 0;
  std::u16string unit;
  std::thread::id thread;
};

// A control's IParameterView: stores what it receives. With the gate closed, UpdateValue waits until it
// opens (a test holds the update thread inside a view call).
class FakeParameterView : public IParameterView, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(FakeParameterView)
  COM_INTERFACE_ENTRY(IParameterView)
  END_COM_MAP()

  static CComPtr<FakeParameterView> Make();

  STDMETHOD(UpdateValue)(ULONG cSize, BYTE* pValue, double fMultiplier, double fOffset, BSTR unit) override;

  std::vector<ViewUpdate> Updates();
  std::size_t Count();
  bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void CloseGate();
  void OpenGate();
  bool WaitUntilInside(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void SetResult(HRESULT hr) { m_result.store(hr); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<ViewUpdate> m_updates;
  bool m_gateClosed = false;
  bool m_inside = false;
  std::atomic<HRESULT> m_result{S_OK};
};

// A control's IParameterDictionaryEvents: counts ReleaseParameterModel calls, may refuse them.
class FakeDictionaryEvents : public IParameterDictionaryEvents, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(FakeDictionaryEvents)
  COM_INTERFACE_ENTRY(IParameterDictionaryEvents)
  END_COM_MAP()

  static CComPtr<FakeDictionaryEvents> Make();

  STDMETHOD(UpdateParameterDictionary)() override { return E_NOTIMPL; }
  STDMETHOD(UpdateParameterFilters)() override { return E_NOTIMPL; }
  STDMETHOD(ReleaseParameterModel)(IParameterModel* model) override;

  std::atomic<int> releases{0};
  std::atomic<HRESULT> result{S_OK};
  IParameterModel* lastModel = nullptr;
};

// An in-process view of any kind that keeps the last value of each kind it received.
class RecordingCallback : public CParameterCallback {
 public:
  bool OnRawValue(const std::uint8_t* buffer, std::uint32_t size, double multiplier, double offset,
                  std::u16string unitText) override;
  bool OnTextValue(std::u16string value, std::u16string text) override;
  bool OnUnsignedValue(std::uint64_t value, std::u16string text) override;
  bool OnSignedValue(std::int64_t value, std::u16string text) override;
  bool OnDoubleValue(double value, std::u16string text) override;

  std::mutex mutex;
  int calls = 0;
  std::vector<std::uint8_t> raw;
  std::u16string unit;
  std::u16string textValue;
  std::uint64_t unsignedValue = 0;
  std::int64_t signedValue = 0;
  double doubleValue = 0;
};

}  // namespace online_fakes
