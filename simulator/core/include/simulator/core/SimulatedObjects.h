#pragma once
// What the command interpreter needs of the simulated controller: its objects found by index and
// sub-index, and the store and restore jobs that a write of the store/restore object starts. The
// simulated device over the parameter dictionary implements it; tests may put a small table behind it.
#include <cstdint>
#include <functional>

namespace korvel::simulator {

// The access kinds of an object, numbered as the parameter dictionary numbers them.
enum class EntryAccess : int { kUnknown = 0, kConst = 1, kRead = 2, kWrite = 3, kReadWrite = 4, kNoAccess = 5 };

constexpr bool AccessAllowsReading(EntryAccess access) {
  return access == EntryAccess::kConst || access == EntryAccess::kRead || access == EntryAccess::kReadWrite;
}
constexpr bool AccessAllowsWriting(EntryAccess access) {
  return access == EntryAccess::kWrite || access == EntryAccess::kReadWrite;
}

// One object of the controller, used only while the device's lock is held.
class ISimulatedEntry {
 public:
  virtual ~ISimulatedEntry() = default;
  // The size of the object's data type in bytes (0 without a data type).
  virtual std::uint32_t GetSize() const = 0;
  virtual EntryAccess GetAccess() const = 0;
  // Copies the actual value when reading is allowed and the stored value has exactly `size` bytes.
  virtual bool GetRawValue(std::uint8_t* buffer, std::uint32_t size) const = 0;
  // Sets the actual value from `count` raw bytes; false when the value is refused.
  virtual bool SetValueFromData(const std::uint8_t* bytes, std::uint32_t count) = 0;
};

class ISimulatedObjects {
 public:
  virtual ~ISimulatedObjects() = default;
  // Finds the object and hands it to `use` under the device's lock. 0 when found (and used), else the
  // controller's answer code: 0x06020000 no such object, 0x06010000 no dictionary.
  virtual std::uint32_t UseEntry(std::uint16_t index, std::uint8_t subIndex,
                                 const std::function<void(ISimulatedEntry&)>& use) = 0;
  // Called after a write was taken: a write of the store/restore object queues its job and holds the
  // caller for the pause a controller takes before it answers. Any other object is ignored.
  virtual void QueuePersistenceJob(std::uint16_t index, std::uint8_t subIndex) = 0;
};

}  // namespace korvel::simulator
