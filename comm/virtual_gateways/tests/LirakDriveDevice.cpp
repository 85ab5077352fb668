#include "LirakDriveDevice.h"

#include <algorithm>

#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"
#include "testing/gateway_harness/CommandCapture.h"
#include "testing/gateway_harness/DeviceOnTerminal.h"
#include "testing/support/ByteValues.h"

namespace korvel::testing {

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

constexpr std::uint32_t kUnknownCommand = 0x05040001;
constexpr std::uint32_t kNoObject = 0x06020000;
constexpr std::uint32_t kNoAnswer = 0x1000000B;

using Key = std::pair<WORD, BYTE>;

class DeviceGateway : public CGateway {
 public:
  // The node id is a setting of the device gateway, as on the real one.
  explicit DeviceGateway(std::shared_ptr<LirakDriveDevice> device) : device_(std::move(device)) {
    const BYTE node = 1;
    AddParameter(u"NodeId", &node, 1, kTypeUInt8);
  }
  CGateway* Clone() override {
    auto* copy = new DeviceGateway(device_);
    if (m_pParameterSet != nullptr && copy->m_pParameterSet != nullptr) *copy->m_pParameterSet = *m_pParameterSet;
    return copy;
  }

  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) override {
    korvel::testing::CaptureCommand("device-command", *command);
    LirakDriveDevice& d = *device_;
    std::lock_guard<std::mutex> guard(d.lock);
    const std::uint32_t id = command->GetCommandId();
    d.commands.push_back(id);
    const bool od = id >= kDcsReadODObject && id <= kDcsWriteODObjectNextSegment;
    const bool segmented = id >= kDcsReadObject && id <= kDcsAbortSegmentedTransfer;
    if ((od && d.answers == LirakDriveDevice::Answers::SegmentedOnly) ||
        (segmented && id != kDcsAbortSegmentedTransfer && d.answers == LirakDriveDevice::Answers::OdOnly))
      return Refuse(*command, kUnknownCommand);
    if ((od || segmented) && d.silent) return Refuse(*command, kNoAnswer);
    auto key = [&](std::uint32_t indexAt, std::uint32_t subAt) {
      return Key{static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, indexAt))),
                 static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, subAt)))};
    };
    switch (id) {
      case kDcsReadODObject:
        if (!BeginRead(key(1, 2))) return Refuse(*command, Code(key(1, 2)));
        [[fallthrough]];
      case kDcsReadODObjectNextSegment: {
        const LirakBytes piece = Piece(FromBytes<std::uint32_t>(GetBytes(*command, id == kDcsReadODObject ? 3 : 1)));
        SetReturnNumber(*command, 1, d.position < d.pending.size() ? 1 : 0);
        SetReturnNumber(*command, 2, static_cast<std::uint32_t>(piece.size()));
        SetReturnBytes(*command, 3, piece);
        return Succeed(*command);
      }
      case kDcsWriteODObject:
      case kDcsWriteODObjectNextSegment: {
        const bool first = id == kDcsWriteODObject;
        const DWORD offered = FromBytes<std::uint32_t>(GetBytes(*command, first ? 3 : 1));
        LirakBytes data = ToBytes(GetBytes(*command, first ? 5 : 2));
        data.resize(std::min<std::size_t>({offered, data.size(), d.segment}));
        const bool isSigned = FromBytes<std::uint32_t>(GetBytes(*command, first ? 6 : 3)) != 0;
        if (first) {
          d.odWhole = offered;
          if (const std::uint32_t code = BeginWrite(key(1, 2), data, isSigned); code != 0)
            return Refuse(*command, code);
        } else {
          d.journal.back().value.insert(d.journal.back().value.end(), data.begin(), data.end());
        }
        d.pending.insert(d.pending.end(), data.begin(), data.end());
        Store();
        SetReturnNumber(*command, 1, d.pending.size() < d.odWhole ? 1 : 0);
        SetReturnNumber(*command, 2, static_cast<std::uint32_t>(data.size()));
        return Succeed(*command);
      }
      case kDcsReadObject: {
        if (!BeginRead(key(0, 1))) return Refuse(*command, Code(key(0, 1)));
        SetReturnBytes(*command, 1, Piece(4));
        return Succeed(*command);
      }
      case kDcsWriteObject: {
        LirakBytes value = ToBytes(GetBytes(*command, 3));
        value.resize(std::min<std::size_t>(value.size(), FromBytes<std::uint32_t>(GetBytes(*command, 4))));
        if (const std::uint32_t code = BeginWrite(key(0, 1), value, false); code != 0) return Refuse(*command, code);
        d.pending = value;
        Store();
        return Succeed(*command);
      }
      case kDcsInitiateSegmentedRead:
        if (!BeginRead(key(0, 1))) return Refuse(*command, Code(key(0, 1)));
        return Succeed(*command);
      case kDcsInitiateSegmentedWrite:
        if (const std::uint32_t code = BeginWrite(key(0, 1), {}, false); code != 0) return Refuse(*command, code);
        return Succeed(*command);
      case kDcsSegmentRead: {
        const LirakBytes piece = Piece(63);
        return AnswerSegmentRead(*command, piece, d.position < d.pending.size());
      }
      case kDcsSegmentWrite: {
        const BYTE control = static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 1)));
        LirakBytes data = ToBytes(GetBytes(*command, 2));
        data.resize(std::min<std::size_t>({static_cast<std::size_t>(control & 0x3F), data.size(), d.segment}));
        d.journal.back().value.insert(d.journal.back().value.end(), data.begin(), data.end());
        d.pending.insert(d.pending.end(), data.begin(), data.end());
        Store();
        SetReturnNumber(*command, 1, (control & 0x40) | static_cast<BYTE>(data.size()));
        return Succeed(*command);
      }
      case kDcsAbortSegmentedTransfer: return Succeed(*command);
      case kDcsSendNMTService:
        Frame(*command, id, 2);
        if (FromBytes<std::uint32_t>(GetBytes(*command, 1)) == 0x81 && d.silentAfterReset) d.silent = true;
        return Succeed(*command);
      case kDcsSendCANFrame: Frame(*command, id, 3); return Succeed(*command);
      case kDcsRequestCANFrame:
        Frame(*command, id, 2);
        SetReturnBytes(*command, 1, d.canAnswer);
        return Succeed(*command);
      case kDcsReadCANFrame:
        Frame(*command, id, 3);
        SetReturnBytes(*command, 1, d.canAnswer);
        return Succeed(*command);
      case kDcsSendLSSFrame:
        Frame(*command, id, 1);
        if (d.lssAnswer.empty()) return Refuse(*command, 0x0F00FFB9);
        return Succeed(*command);
      case kDcsReadLSSFrame:
        Frame(*command, id, 1);
        SetReturnBytes(*command, 1, d.lssAnswer);
        return Succeed(*command);
      default: return Refuse(*command, kUnknownCommand);
    }
  }

 private:
  std::uint32_t Code(const Key& key) const {
    const auto found = device_->refused.find(key);
    return found != device_->refused.end() ? found->second : kNoObject;
  }
  DWORD Timeout() const { return device_->timeoutNow ? device_->timeoutNow() : 0; }

  bool BeginRead(const Key& key) {
    LirakDriveDevice& d = *device_;
    const bool known = !d.refused.contains(key) && d.objects.contains(key);
    d.journal.push_back({'R', key.first, key.second, {}, false, !known, Timeout()});
    if (!known) return false;
    d.transfer = key;
    const auto pin = d.pinned.find(key);
    d.pending = pin != d.pinned.end() ? pin->second : d.objects[key];
    d.position = 0;
    return true;
  }
  // 0 when the write is taken.
  std::uint32_t BeginWrite(const Key& key, const LirakBytes& value, bool isSigned) {
    LirakDriveDevice& d = *device_;
    std::uint32_t code = d.refused.contains(key) || !d.objects.contains(key) ? Code(key) : 0;
    if (code == 0 && d.refuseWrite) code = d.refuseWrite(key.first, key.second, value).value_or(0);
    d.journal.push_back({'W', key.first, key.second, value, isSigned, code != 0, Timeout()});
    d.transfer = key;
    d.pending.clear();
    return code;
  }
  LirakBytes Piece(std::size_t most) {
    LirakDriveDevice& d = *device_;
    const std::size_t count = std::min({most, d.segment, d.pending.size() - d.position});
    LirakBytes piece(d.pending.begin() + static_cast<std::ptrdiff_t>(d.position),
                     d.pending.begin() + static_cast<std::ptrdiff_t>(d.position + count));
    d.position += count;
    return piece;
  }
  void Store() {
    LirakDriveDevice& d = *device_;
    d.objects[d.transfer] = d.pending;
    if (d.transfer != Key{0x6040, 0} || d.pending.size() != 2 || !d.followsControlword) return;
    const WORD control = static_cast<WORD>(d.pending[0] | (d.pending[1] << 8));
    BYTE state = 0;
    if (control == 0x0000 || control == 0x0080) {
      state = 0x40;
    } else if (control == 0x0006) {
      state = 0x21;
    } else if (control == 0x0002) {
      state = 0x07;
    } else if ((control & 0x000F) == 0x000F) {
      state = 0x27;
    } else {
      return;
    }
    d.objects[{0x6041, 0}] = {state, 0x02};
  }
  void Frame(const CCommandRoot& command, std::uint32_t id, std::uint32_t count) {
    LirakBytes all;
    for (std::uint32_t i = 0; i < count; ++i) {
      const LirakBytes part = ToBytes(GetBytes(command, i));
      all.insert(all.end(), part.begin(), part.end());
    }
    device_->frames.emplace_back(id, all);
  }
  std::shared_ptr<LirakDriveDevice> device_;
};

}  // namespace

bool TimeoutRecordingManager::DCS_SetProtocolStackSettings(DWORD handle, DWORD baudRate, DWORD timeout,
                                                           bool changedOnly, CErrorInfo* error) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    current_ = timeout;
    known_ = true;
  }
  return CDeviceCommandSetManager::DCS_SetProtocolStackSettings(handle, baudRate, timeout, changedOnly, error);
}

DWORD TimeoutRecordingManager::Current() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (known_) return current_;
  }
  return 0;
}

void LirakDriveDevice::Set(WORD index, BYTE subIndex, LirakBytes value) {
  std::lock_guard<std::mutex> guard(lock);
  objects[{index, subIndex}] = std::move(value);
}

void LirakDriveDevice::SetNumber(WORD index, BYTE subIndex, std::uint32_t value, std::size_t width) {
  LirakBytes bytes(width);
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  Set(index, subIndex, std::move(bytes));
}

LirakBytes LirakDriveDevice::Get(WORD index, BYTE subIndex) {
  std::lock_guard<std::mutex> guard(lock);
  return objects[{index, subIndex}];
}

std::vector<LirakAccess> LirakDriveDevice::TakeJournal() {
  std::lock_guard<std::mutex> guard(lock);
  std::vector<LirakAccess> taken;
  taken.swap(journal);
  return taken;
}

CGateway* NewLirakDriveDeviceGateway(std::shared_ptr<LirakDriveDevice> device) {
  return new DeviceGateway(std::move(device));
}

}  // namespace korvel::testing
