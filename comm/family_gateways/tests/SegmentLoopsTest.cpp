// The segment loops the family bases share, against a device of the tests: the toggle and the last
// flag, a device that takes less, and the user's abort under each family's rule, with the abort command
// taken, refused for a while, or refused for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/family_gateways/SegmentedTransfer.h"
#include "comm/framework/core/ErrorCodes.h"
#include "testing/gateway_harness/DeviceDouble.h"

using namespace korvel::comm;

namespace {

using Bytes = std::vector<BYTE>;

// The rules of the families: Vantra tries a refused abort five times and ends a write that has moved
// nothing at once; the Lirak family tries once, goes on, and reports nothing moved on an abort.
constexpr SegmentRules kRetrying{.segmentSize = 59, .abortTries = 5, .unstartedWriteEndsOnARefusedAbort = true};
constexpr SegmentRules kOnceNothingCounted{.segmentSize = 59, .countsBytesOnAbort = false};

class Loops : public CGatewayVCStoDCS {
 public:
  using CGatewayVCStoDCS::ReadSegments;
  using CGatewayVCStoDCS::WriteSegments;
};

// The device: an object read or written in segments, the user's abort set after `abortAfter` segments,
// and the first `refusedAborts` abort commands refused.
struct Device {
  explicit Device(Loops& owner) : gateway(&owner) {}
  Loops* gateway;
  Bytes object;
  std::size_t takesAtMost = 59;
  std::size_t abortAfter = 99;
  int refusedAborts = 0;
  int aborts = 0;
  std::vector<BYTE> toggles;
  std::vector<std::pair<bool, DWORD>> written;  // last flag, length offered
  std::size_t position = 0;

  void Moved() {
    if (toggles.size() == abortAfter) gateway->SetLockMode(1);
  }
  bool Read(BYTE toggle, BYTE* at, DWORD room, DWORD* stored, bool* last) {
    toggles.push_back(toggle);
    *stored = static_cast<DWORD>(std::min<std::size_t>({room, takesAtMost, object.size() - position}));
    std::copy_n(object.begin() + static_cast<std::ptrdiff_t>(position), *stored, at);
    position += *stored;
    *last = position == object.size();
    Moved();
    return true;
  }
  bool Write(BYTE toggle, bool last, const BYTE* at, DWORD length, DWORD* taken) {
    toggles.push_back(toggle);
    written.emplace_back(last, length);
    *taken = static_cast<DWORD>(std::min<std::size_t>(length, takesAtMost));
    object.insert(object.end(), at, at + *taken);
    Moved();
    return true;
  }
  bool Abort() {
    ++aborts;
    return aborts > refusedAborts;
  }
};

Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 11, 5); }

bool Transfer(bool write, const SegmentRules& rules, Device& device, Bytes& buffer, DWORD* moved, CErrorInfo* error) {
  auto close = [&] { return device.Abort(); };
  if (write) {
    auto step = [&](BYTE toggle, bool last, const BYTE* at, DWORD length, DWORD* taken, CErrorInfo*) {
      return device.Write(toggle, last, at, length, taken);
    };
    return device.gateway->WriteSegments(rules, step, close, buffer.data(), static_cast<DWORD>(buffer.size()), moved,
                                         error);
  }
  auto step = [&](BYTE toggle, BYTE* at, DWORD room, DWORD* stored, bool* last, CErrorInfo*) {
    return device.Read(toggle, at, room, stored, last);
  };
  return device.gateway->ReadSegments(rules, step, close, buffer.data(), static_cast<DWORD>(buffer.size()), moved,
                                      error);
}

TEST(SegmentLoops, WritesCarryToggleAndLastFlagAndFollowWhatTheDeviceTakes) {
  const struct {
    std::size_t size;
    std::size_t takesAtMost;
    std::vector<std::pair<bool, DWORD>> written;
  } rows[] = {
      {5, 59, {{true, 5}}},
      {118, 59, {{false, 59}, {true, 59}}},
      {130, 40, {{false, 59}, {false, 40}, {false, 40}, {true, 10}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    Loops gateway;
    Device device(gateway);
    device.takesAtMost = row.takesAtMost;
    Bytes data = Pattern(row.size);
    DWORD moved = 0;
    ASSERT_TRUE(Transfer(true, kRetrying, device, data, &moved, nullptr));
    EXPECT_EQ(moved, row.size);
    EXPECT_EQ(device.object, data);
    EXPECT_EQ(device.written, row.written);
    for (std::size_t i = 0; i < device.toggles.size(); ++i) EXPECT_EQ(device.toggles[i], i % 2);
    EXPECT_EQ(device.aborts, 0);
  }
}

TEST(SegmentLoops, TheUsersAbortUnderEachRule) {
  const struct {
    const char* what;
    bool write;
    const SegmentRules* rules;
    std::size_t abortAfter;  // segments moved before the user aborts
    int refusedAborts;
    bool ok;
    DWORD moved;
    std::size_t segments;
    int aborts;
  } rows[] = {
      {"retrying: taken at once", false, &kRetrying, 1, 0, false, 59, 1, 1},
      {"retrying: taken at the third try", false, &kRetrying, 1, 2, false, 59, 1, 3},
      {"retrying: refused for good ends after five tries", false, &kRetrying, 1, 99, false, 59, 1, 5},
      {"retrying: a started write ends after five tries", true, &kRetrying, 1, 99, false, 59, 1, 5},
      {"retrying: an unstarted write ends at the first refusal", true, &kRetrying, 0, 99, false, 0, 0, 1},
      {"retrying: an unstarted read tries five times", false, &kRetrying, 0, 99, false, 0, 0, 5},
      {"once: taken, nothing counted", false, &kOnceNothingCounted, 1, 0, false, 0, 1, 1},
      {"once: a write taken, nothing counted", true, &kOnceNothingCounted, 1, 0, false, 0, 1, 1},
      // A refused abort is tried before every further segment, and the transfer ends whole; the read is
      // then not closed again, its last segment came.
      {"once: refused, the read goes on", false, &kOnceNothingCounted, 1, 99, true, 150, 3, 2},
      {"once: refused, the write goes on", true, &kOnceNothingCounted, 1, 99, true, 150, 3, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Loops gateway;
    Device device(gateway);
    device.abortAfter = row.abortAfter;
    device.refusedAborts = row.refusedAborts;
    if (row.abortAfter == 0) gateway.SetLockMode(1);
    if (!row.write) device.object = Pattern(150);
    Bytes buffer = row.write ? Pattern(150) : Bytes(150, 0xEE);
    DWORD moved = 0xFFFF;
    CErrorInfo error;
    EXPECT_EQ(Transfer(row.write, *row.rules, device, buffer, &moved, &error), row.ok);
    EXPECT_EQ(error.GetErrorCode(), row.ok ? 0u : kErrorAbortedByUser);
    EXPECT_EQ(moved, row.moved);
    EXPECT_EQ(device.toggles.size(), row.segments);
    EXPECT_EQ(device.aborts, row.aborts);
  }
}

TEST(SegmentLoops, ReadsCloseATransferTheyStopShortOfAndRefuseOneThatNeverProgresses) {
  Loops gateway;
  // The caller's count is reached before the device's last segment: one abort closes the transfer.
  Device longer(gateway);
  longer.object = Pattern(200);
  Bytes buffer(100, 0xEE);
  DWORD moved = 0;
  ASSERT_TRUE(Transfer(false, kRetrying, longer, buffer, &moved, nullptr));
  EXPECT_EQ(moved, 100u);
  EXPECT_EQ(buffer, Bytes(longer.object.begin(), longer.object.begin() + 100));
  EXPECT_EQ(longer.aborts, 1);

  // Empty segments that are never the last.
  Device stuck(gateway);
  stuck.object = Pattern(200);
  stuck.takesAtMost = 0;
  CErrorInfo error;
  EXPECT_FALSE(Transfer(false, kRetrying, stuck, buffer, &moved, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(stuck.toggles.size(), 1u);
  EXPECT_EQ(stuck.aborts, 1);
}

}  // namespace
