#pragma once
// A drive behind the controller's diagnostics objects, for the diagnostics tests: an EC motor whose Hall
// sensors (wiring permutation, inversion, stuck sensors) and back-EMF inputs (permutation, broken signals)
// answer the commutation step the controller applies, whose winding currents follow the step (a broken
// winding gives small currents) and whose rotor turns by the steps (pole pairs, interchanged windings),
// with an encoder on the shaft (lines, broken channels, polarity) and the position counter; a DC motor
// that follows the diagnostic set value, with a DC tacho (gain, polarity, the analog input it is wired
// to) or an encoder; the disable bit and the diagnostic mode objects, and a communication loss after a
// count of accesses. Strict as a device: a commutation step outside EC diagnostics mode, a non-zero set
// value outside DC diagnostics mode, or either while diagnostic mode is off or the controller stays
// disabled, is refused. What a user watching the shaft would report is read from the plant's movement.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "dtm/vantra/online/ConnectionCommunication.h"

namespace drive_plant {

inline constexpr std::uint32_t kRefused = 0x08000022;  // the controller's "not in this state"
inline constexpr std::uint32_t kUnknownObject = 0x06020000;
inline constexpr std::uint32_t kNoAnswer = 0x05040000;

class DrivePlant {
 public:
  using Address = std::pair<std::uint16_t, std::uint8_t>;
  struct Write {
    Address address;
    std::int64_t value;
    bool operator==(const Write&) const = default;
  };

  // An object of `size` bytes holding `value` (little endian on the wire, sign-extended when `isSigned`).
  void Define(std::uint16_t index, std::uint8_t subIndex, std::uint32_t size, std::int64_t value,
              bool isSigned = false);
  void Set(std::uint16_t index, std::uint8_t subIndex, std::int64_t value);
  std::int64_t Get(std::uint16_t index, std::uint8_t subIndex);

  // Hall input i (0..2) carries sensor hallWiring[i]; inverted flips all three; a stuck sensor reads `level`.
  void SetHallWiring(std::array<int, 3> wiring) {
    Locked([&] { m_HallWiring = wiring; });
  }
  void SetHallInverted(bool inverted) {
    Locked([&] { m_bHallInverted = inverted; });
  }
  void SetHallStuck(int sensor, int level) {
    Locked([&] { m_HallStuck[static_cast<std::size_t>(sensor)] = level; });
  }
  // The sensors' own states at steps 1 to 6 (120° sensors by default).
  void SetHallStates(std::array<std::int64_t, 6> states) {
    Locked([&] { m_HallStates = states; });
  }
  // Back-EMF input i (0..2) carries signal bemfWiring[i]; a broken input reads `level` at every step.
  void SetBemfWiring(std::array<int, 3> wiring) {
    Locked([&] { m_BemfWiring = wiring; });
  }
  void SetBemfBroken(int input, int level) {
    Locked([&] { m_BemfBroken[static_cast<std::size_t>(input)] = level; });
  }
  // The controller stays in its disable state when diagnostic mode goes on.
  void SetStaysDisabled(bool on) {
    Locked([&] { m_bStaysDisabled = on; });
  }
  // EC motor: winding wire i (0..2) broken; the current a sound winding carries at a step; two winding
  // connections interchanged (the rotor turns the other way); the motor's own pole pairs.
  void SetWindingBroken(int wire, bool broken) {
    Locked([&] { m_WindingBroken[static_cast<std::size_t>(wire)] = broken; });
  }
  void SetWindingCurrent(std::int64_t current) {
    Locked([&] { m_nWindingCurrent = current; });
  }
  void SetWindingsInterchanged(bool on) {
    Locked([&] { m_bWindingsInterchanged = on; });
  }
  void SetMotorPolePairs(int pairs) {
    Locked([&] { m_nMotorPolePairs = pairs; });
  }
  // The encoder on the shaft: lines per turn, channel A or B (0, 1) broken, channels interchanged.
  void SetEncoderLines(int lines) {
    Locked([&] { m_nEncoderLines = lines; });
  }
  void SetEncoderChannelBroken(int channel, bool broken) {
    Locked([&] { m_EncoderBroken[static_cast<std::size_t>(channel)] = broken; });
  }
  void SetEncoderInverted(bool on) {
    Locked([&] { m_bEncoderInverted = on; });
  }
  // DC motor: its wires interchanged or broken; the measured speed per unit of set value; the DC tacho's
  // analog input (1, 2; 0 none), its output per unit of speed and its wires interchanged.
  void SetDcWiresInterchanged(bool on) {
    Locked([&] { m_bDcInterchanged = on; });
  }
  void SetDcMotorBroken(bool on) {
    Locked([&] { m_bDcBroken = on; });
  }
  void SetSpeedGain(double gain) {
    Locked([&] { m_dSpeedGain = gain; });
  }
  void SetTacho(int input, double gain, bool inverted) {
    Locked([&] {
      m_nTachoInput = input;
      m_dTachoGain = gain;
      m_bTachoInverted = inverted;
    });
  }

  // What a user watching the shaft saw since the last look (which forgets it): 1 clockwise, 2
  // counterclockwise, 0 no movement; and the mechanical turns (signed, clockwise positive).
  int ObservedDirection();
  double ObservedTurns();
  void ForgetObservation();

  // The controller answers this many more accesses, then none (negative: always answers).
  void LoseCommunicationAfter(int accesses) {
    Locked([&] { m_nAccessesLeft = accesses; });
  }

  std::vector<Write> Writes();
  void ClearWrites();
  int Accesses();

  bool Read(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
            std::uint32_t& sizeRead, std::uint32_t* errorCode);
  bool WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
                   std::uint32_t& sizeWritten, std::uint32_t* errorCode);
  bool Answers();

 private:
  struct Object {
    std::uint32_t size = 0;
    std::int64_t value = 0;
    bool isSigned = false;
  };
  template <typename F>
  void Locked(F f) {
    std::lock_guard<std::mutex> guard(m_Mutex);
    f();
  }
  bool CountAccess();
  // One access of the object: null (with the controller's error code) when the controller does not answer
  // or has no such object.
  Object* Access(const Address& address, std::uint32_t* errorCode);
  std::int64_t HallState();
  std::int64_t BemfValue();
  // The effect of a write the controller accepted; false (with the error code) for one it refuses.
  bool Accept(const Address& address, std::int64_t value, std::uint32_t* errorCode);
  void Commutate(std::int64_t step);
  void TurnShaft(double turns);
  std::int64_t WindingCurrent(int channel);
  double DcSpeed();

  std::mutex m_Mutex;
  std::map<Address, Object> m_Objects;
  std::vector<Write> m_Writes;
  std::array<int, 3> m_HallWiring{0, 1, 2};
  bool m_bHallInverted = false;
  std::array<int, 3> m_HallStuck{-1, -1, -1};
  std::array<std::int64_t, 6> m_HallStates{3, 2, 6, 4, 5, 1};
  std::array<int, 3> m_BemfWiring{0, 1, 2};
  std::array<int, 3> m_BemfBroken{-1, -1, -1};
  bool m_bStaysDisabled = false;
  std::array<bool, 3> m_WindingBroken{false, false, false};
  std::int64_t m_nWindingCurrent = 2000;
  bool m_bWindingsInterchanged = false;
  int m_nMotorPolePairs = 1;
  int m_nEncoderLines = 500;
  std::array<bool, 2> m_EncoderBroken{false, false};
  bool m_bEncoderInverted = false;
  bool m_bDcInterchanged = false;
  bool m_bDcBroken = false;
  double m_dSpeedGain = 1.0;
  int m_nTachoInput = 1;
  double m_dTachoGain = 0.5;
  bool m_bTachoInverted = false;
  double m_dTurns = 0.0;         // the shaft's position in turns, clockwise positive
  double m_dObservedFrom = 0.0;  // where the user last looked
  double m_dPositionCounts = 0.0;
  int m_nChannelsCounted = 0;
  double m_dDcSetValue = 0.0;  // the set value the DC motor follows
  int m_nAccessesLeft = -1;
  int m_nAccesses = 0;
};

// The device access of the online parameters over a plant (not owned), online until told otherwise.
class DrivePlantCommunication : public CParameterConnectionCommunicationWrapperBase {
 public:
  explicit DrivePlantCommunication(DrivePlant& plant) : m_Plant(plant) {}
  bool IsOnline() override { return online.load(); }
  bool ProbeDevice() override { return m_Plant.Answers(); }
  bool GoOnline() override { return true; }
  bool GoOffline() override { return true; }
  bool ReadObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
                  std::uint32_t& sizeRead, std::uint32_t* errorCode) override {
    return m_Plant.Read(index, subIndex, buffer, size, sizeRead, errorCode);
  }
  bool WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
                   std::uint32_t& sizeWritten, std::uint32_t* errorCode) override {
    return m_Plant.WriteObject(index, subIndex, data, size, sizeWritten, errorCode);
  }

  // The DTM's online state as the device access reports it.
  std::atomic<bool> online{true};

 private:
  DrivePlant& m_Plant;
};

}  // namespace drive_plant
