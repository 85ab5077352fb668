#pragma once
// The core's rig with the device views' objects: the DTM bound to a parent channel whose controller is a
// table of scripted objects, its model adjusted to the reference description of a firmware package; the
// object writes that cross the channel recorded on request; the controller's values read back through the
// device type.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/parameters/ParameterEntry.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

namespace startup_pages {

// The objects a host reads and writes when it opens: statusword 0x0037 (not enabled), controlword, both
// masks (0x03FE, 0x3E), the mode of operation, the digital input states (none active), the error word and
// the store object (0x2005/1, written "save" to store the parameters).
extern const char* const kController;
// The objects of the value pages at the description's defaults: the ramp, the minimal speed, and the scalings
// and fixed values of the current, the speed, the offset and the ramp.
extern const char* const kValueObjects;
// The object lines without `line`.
std::string Without(std::string objects, const std::string& line);

// The reference description's pins: the input functions of DI1 to DI6 and the output functions of DI1 to DI4
// (DI5 and DI6 are inputs only); each pin's mask, polarity and direction are sub-indices 1 to 6 of one object
// each.
inline constexpr std::uint16_t kPinInputFunctions[] = {0x3103, 0x3104, 0x3105, 0x3106, 0x310A, 0x310B};
inline constexpr std::uint16_t kPinOutputFunctions[] = {0x3110, 0x3111, 0x3112, 0x3113};
inline constexpr std::uint16_t kPinMask = 0x3100, kPinPolarity = 0x3101, kPinDirection = 0x3102;
// The object lines giving the pins in turn `functions`: with `direction` 1 DI1 to DI4 work as outputs with
// those output functions (and no input function), DI5 and DI6 stay inputs; with 0 every pin is an input.
std::string PinObjects(const std::vector<std::int64_t>& functions, std::int64_t direction);

class StartupRig : public vantra_core_tests::CoreRig {
 protected:
  // The controller started with `objects` and the model adjusted to the reference description, or to its
  // variant `variant` (testing/data/vantra/variants/NAME.xdd, one case changed).
  void OpenDevice(const std::string& objects = kController, bool bind = true, const std::string& variant = "");
  // The controller's value of an object of `size` bytes (little-endian).
  std::int64_t Controller(std::uint16_t index, std::uint8_t subIndex, DWORD size);
  // The index and subindex of every object write that crosses the parent channel from now on.
  void RecordWrites();
  std::vector<std::pair<std::uint16_t, std::uint8_t>> Writes();
  void TearDown() override;

 private:
  std::mutex writesLock_;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes_;
};

}  // namespace startup_pages
