#pragma once
// A first-generation Lirak controller of the tests, standing in for the device gateway below the device
// command set manager: an object dictionary answering both object-access flavours of the family (or only
// one of them), the CiA 402 statusword following the controlword, CAN, NMT and LSS frames, and a journal
// of every object access in order with the bytes written, the signed-data flag and the protocol time-out
// in force when the access came.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/Gateway.h"

namespace korvel::testing {

using LirakBytes = std::vector<BYTE>;

struct LirakAccess {
  char op = 'R';  // 'R' read, 'W' write
  WORD index = 0;
  BYTE subIndex = 0;
  LirakBytes value;  // the bytes of a write
  bool isSigned = false;
  bool refused = false;
  DWORD timeout = 0;
  bool operator==(const LirakAccess&) const = default;
};

// The protocol time-out of the device handle as the gateway sets it.
class TimeoutRecordingManager : public CDeviceCommandSetManager {
 public:
  bool DCS_SetProtocolStackSettings(DWORD handle, DWORD baudRate, DWORD timeout, bool changedOnly,
                                    CErrorInfo* error) override;
  DWORD Current();

 private:
  std::mutex lock_;
  DWORD current_ = 0;
  bool known_ = false;
};

struct LirakDriveDevice {
  enum class Answers { Both, OdOnly, SegmentedOnly };
  std::mutex lock;
  std::map<std::pair<WORD, BYTE>, LirakBytes> objects;
  Answers answers = Answers::OdOnly;
  // Abort codes of objects that refuse every access.
  std::map<std::pair<WORD, BYTE>, std::uint32_t> refused;
  // A write refused by value: the abort code, or nothing to take it.
  std::function<std::optional<std::uint32_t>(WORD, BYTE, const LirakBytes&)> refuseWrite;
  // Objects that read back the same bytes whatever is written to them.
  std::map<std::pair<WORD, BYTE>, LirakBytes> pinned;
  bool followsControlword = true;  // the statusword takes the state the controlword asks for
  bool silentAfterReset = false;   // after an NMT reset no object access is answered
  bool silent = false;
  std::vector<LirakAccess> journal;
  std::vector<std::pair<std::uint32_t, LirakBytes>> frames;  // device command id, its parameters in order
  LirakBytes canAnswer;                                      // data of RequestCANFrame and ReadCANFrame
  LirakBytes lssAnswer;
  std::function<DWORD()> timeoutNow;
  std::vector<std::uint32_t> commands;  // every device command id, in order

  void Set(WORD index, BYTE subIndex, LirakBytes value);
  void SetNumber(WORD index, BYTE subIndex, std::uint32_t value, std::size_t width);
  LirakBytes Get(WORD index, BYTE subIndex);
  std::vector<LirakAccess> TakeJournal();

  // Transfer in progress.
  std::pair<WORD, BYTE> transfer{};
  LirakBytes pending;
  std::size_t position = 0;
  std::size_t odWhole = 0;
  std::size_t segment = 59;
};

// The device gateway of "LIRAK" that answers with `device`.
CGateway* NewLirakDriveDeviceGateway(std::shared_ptr<LirakDriveDevice> device);

}  // namespace korvel::testing
