/*
 * Answers object reads and writes from a simulated motor, shaft and encoder. Both find their
 * object through Access, which also counts the access. A write must then pass Accept, which
 * refuses it or moves the shaft; a read of a measured object gets a value computed from the last
 * commutation step, the set value or the shaft. The public methods take the mutex, and the
 * simulation helpers expect it to be held and must not lock again, since it is not recursive.
 */
#include "testing/drive_plant/DrivePlant.h"

#include <cmath>
#include <cstring>

namespace drive_plant {

namespace {

constexpr DrivePlant::Address kStatusword{0x2001, 0};
constexpr DrivePlant::Address kDiagnosticMode{0x2000, 0};
constexpr DrivePlant::Address kOperatingMode{0x4020, 1};
constexpr DrivePlant::Address kHallState{0x3005, 1};
constexpr DrivePlant::Address kCommutationStep{0x3005, 2};
constexpr DrivePlant::Address kBemfValue{0x3402, 1};
constexpr DrivePlant::Address kBemfChannel{0x3402, 3};
constexpr DrivePlant::Address kCurrentChannel{0x3401, 0};  // subindex 1-3
constexpr DrivePlant::Address kSpeed{0x3003, 0};
constexpr DrivePlant::Address kPosition{0x3006, 0};
constexpr DrivePlant::Address kChannelCounter{0x3400, 1};
constexpr DrivePlant::Address kSetValue{0x4141, 3};
constexpr DrivePlant::Address kMotorPolarity{0x4001, 0x0B};
constexpr std::int64_t kEnabledBit = 0x0200;
constexpr std::int64_t kEcDiagnosticsMode = 2;
constexpr std::int64_t kDcDiagnosticsMode = 3;
// One turn of the DC motor per 1000 units of set value between two set values.
constexpr double kDcTurnsPerSetValue = 1.0 / 1000.0;

// The three back-EMF signals of a correctly wired motor at steps 1 to 6.
constexpr std::array<std::array<std::int64_t, 6>, 3> kBemfSignals = {
    {{1, 1, 0, 0, 0, 1}, {0, 1, 1, 1, 0, 0}, {0, 0, 0, 1, 1, 1}}};

}  // namespace

void DrivePlant::Define(std::uint16_t index, std::uint8_t subIndex, std::uint32_t size, std::int64_t value,
                        bool isSigned) {
  Locked([&] { m_Objects[{index, subIndex}] = Object{size, value, isSigned}; });
}

void DrivePlant::Set(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
  // An address that was never defined becomes an object of size 0, whose reads return no bytes, so
  // Define has to come first.
  Locked([&] { m_Objects[{index, subIndex}].value = value; });
}

std::int64_t DrivePlant::Get(std::uint16_t index, std::uint8_t subIndex) {
  std::lock_guard<std::mutex> guard(m_Mutex);
  const auto it = m_Objects.find({index, subIndex});
  return it != m_Objects.end() ? it->second.value : 0;
}

std::vector<DrivePlant::Write> DrivePlant::Writes() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  return m_Writes;
}

void DrivePlant::ClearWrites() {
  Locked([&] { m_Writes.clear(); });
}

int DrivePlant::Accesses() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  return m_nAccesses;
}

bool DrivePlant::CountAccess() {
  ++m_nAccesses;
  // With 2 accesses left, two are answered and later ones are not; a negative number never reaches
  // 0 and sets no limit.
  if (m_nAccessesLeft == 0) return false;
  if (m_nAccessesLeft > 0) --m_nAccessesLeft;
  return true;
}

DrivePlant::Object* DrivePlant::Access(const Address& address, std::uint32_t* errorCode) {
  std::uint32_t code = kNoAnswer;
  if (CountAccess()) {
    const auto it = m_Objects.find(address);
    // The pointer survives the adding of other objects, because std::map does not move its nodes;
    // WriteObject relies on this when Accept looks up objects with [].
    if (it != m_Objects.end()) return &it->second;
    code = kUnknownObject;
  }
  if (errorCode != nullptr) *errorCode = code;
  return nullptr;
}

bool DrivePlant::Answers() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  return m_nAccessesLeft != 0;
}

std::int64_t DrivePlant::HallState() {
  const std::int64_t step = m_Objects[kCommutationStep].value;
  if (step < 1 || step > 6) return 0;
  const std::int64_t own = m_HallStates[static_cast<std::size_t>(step - 1)];
  std::int64_t state = 0;
  for (std::size_t input = 0; input < 3; ++input) {
    // Bit n of the state is sensor n. At step 2 the default state is 2, so only sensor 1 is high;
    // with wiring {1, 0, 2} input 0 reads it and the result is 1, or 6 when inverted.
    std::int64_t level = (own >> m_HallWiring[input]) & 1;
    if (m_bHallInverted) level ^= 1;
    const int sensor = m_HallWiring[input];
    // Applied after the inversion, so a stuck level arrives unchanged. It belongs to the sensor,
    // so rewiring moves it to another input.
    if (m_HallStuck[static_cast<std::size_t>(sensor)] >= 0) level = m_HallStuck[static_cast<std::size_t>(sensor)];
    state |= level << input;
  }
  return state;
}

std::int64_t DrivePlant::BemfValue() {
  const std::int64_t step = m_Objects[kCommutationStep].value;
  const std::int64_t channel = m_Objects[kBemfChannel].value;
  if (step < 1 || step > 6 || channel < 1 || channel > 3) return 0;
  const auto input = static_cast<std::size_t>(channel - 1);
  // A break belongs to the input, so the wiring does not matter for it. Otherwise the wiring picks
  // the row and the step the column: channel 2 at step 1 reads 0, but 1 with wiring {1, 0, 2}.
  if (m_BemfBroken[input] >= 0) return m_BemfBroken[input];
  return kBemfSignals[static_cast<std::size_t>(m_BemfWiring[input])][static_cast<std::size_t>(step - 1)];
}

bool DrivePlant::Read(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
                      std::uint32_t& sizeRead, std::uint32_t* errorCode) {
  std::lock_guard<std::mutex> guard(m_Mutex);
  sizeRead = 0;
  const Address address{index, subIndex};
  Object* object = Access(address, errorCode);
  if (object == nullptr) return false;
  // The stored value is the fallback for objects that nothing below computes. A computed object
  // must still be defined, as its size limits the bytes returned.
  std::int64_t value = object->value;
  if (address == kHallState) value = HallState();
  if (address == kBemfValue) value = BemfValue();
  if (index == kCurrentChannel.first && subIndex >= 1 && subIndex <= 3) value = WindingCurrent(subIndex - 1);
  if (address == kSpeed) value = std::llround(DcSpeed());
  if (index == 0x3010 && (subIndex == 1 || subIndex == 2)) {
    const double sign = m_bTachoInverted ? -1.0 : 1.0;
    // Only the input the tacho is wired to carries its signal: a speed of 1000 at gain 0.5 reads
    // 500, or -500 when inverted.
    value = m_nTachoInput == subIndex ? std::llround(DcSpeed() * m_dTachoGain * sign) : 0;
  }
  if (address == kPosition) value = std::llround(m_dPositionCounts);
  if (address == kChannelCounter) value = m_nChannelsCounted;
  const std::uint32_t count = std::min(size, object->size);
  for (std::uint32_t i = 0; i < count; ++i)
    buffer[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  sizeRead = count;
  return true;
}

bool DrivePlant::WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
                             std::uint32_t& sizeWritten, std::uint32_t* errorCode) {
  std::lock_guard<std::mutex> guard(m_Mutex);
  sizeWritten = 0;
  const Address address{index, subIndex};
  Object* object = Access(address, errorCode);
  if (object == nullptr) return false;
  std::uint64_t raw = 0;
  const std::uint32_t count = std::min(size, 8u);
  for (std::uint32_t i = 0; i < count; ++i) raw |= static_cast<std::uint64_t>(data[i]) << (8 * i);
  std::int64_t value = static_cast<std::int64_t>(raw);
  // Sign-extends short values of signed objects: the bytes 0x18 0xFC give 0xFC18, which becomes
  // -1000. Counts of 0 and 8 are kept out because a shift would then be out of range.
  if (object->isSigned && count > 0 && count < 8 && (raw >> (8 * count - 1)) != 0) {
    value = static_cast<std::int64_t>(raw | (~std::uint64_t{0} << (8 * count)));
  }
  // Must run before the new value is stored, as Commutate finds the previous step in the object. A
  // refused write is not listed in m_Writes.
  if (!Accept(address, value, errorCode)) return false;
  object->value = value;
  if (address == kDiagnosticMode) {
    std::int64_t& status = m_Objects[kStatusword].value;
    status = value == 1 && !m_bStaysDisabled ? (status | kEnabledBit) : (status & ~kEnabledBit);
  }
  m_Writes.push_back(Write{address, value});
  sizeWritten = size;
  return true;
}

bool DrivePlant::Accept(const Address& address, std::int64_t value, std::uint32_t* errorCode) {
  const auto refuse = [errorCode] {
    if (errorCode != nullptr) *errorCode = kRefused;
    return false;
  };
  const std::int64_t mode = m_Objects[kOperatingMode].value;
  const bool moving = m_Objects[kDiagnosticMode].value == 1 && (m_Objects[kStatusword].value & kEnabledBit) != 0;
  if (address == kCommutationStep) {
    if (mode != kEcDiagnosticsMode || !moving || value < 1 || value > 6) return refuse();
    Commutate(value);
  } else if (address == kSetValue) {
    // The set value is a 16-bit signed number on the wire.
    const auto setValue = static_cast<double>(static_cast<std::int16_t>(value));
    // Outside diagnostic mode it is a plain parameter; in it, only DC diagnostics with an enabled
    // controller takes a set value.
    const bool diagnostic = m_Objects[kDiagnosticMode].value == 1;
    // Zero is let through in every state, so the motor can still be stopped after the mode has
    // changed.
    if (diagnostic && setValue != 0.0 && (mode != kDcDiagnosticsMode || !moving)) return refuse();
    const double previous = m_dDcSetValue;
    m_dDcSetValue = diagnostic && mode == kDcDiagnosticsMode ? setValue : 0.0;
    // The shaft moves when a set value is replaced, by the turns of the earlier one: 500 followed
    // by 0 gives 0.5 turns. Interchanged wires and a set polarity each reverse this, and together
    // cancel.
    if (previous != 0.0 && !m_bDcBroken) {
      const double sign = (m_bDcInterchanged ? -1.0 : 1.0) * (m_Objects[kMotorPolarity].value != 0 ? -1.0 : 1.0);
      TurnShaft(sign * std::fabs(previous) * kDcTurnsPerSetValue * (previous < 0 ? -1.0 : 1.0));
    }
  } else if (address == kPosition) {
    m_dPositionCounts = static_cast<double>(value);
  } else if (address == kChannelCounter) {
    m_nChannelsCounted = 0;
  }
  return true;
}

void DrivePlant::Commutate(std::int64_t step) {
  const std::int64_t previous = m_Objects[kCommutationStep].value;
  if (previous < 1 || previous > 6) return;  // the rotor takes its first step's position
  // The steps form a ring: 6 to 1 is 1 ahead, and 1 to 6 is 5, taken as one back. A jump of 3 has
  // no nearer side and, like a repeated step, turns nothing.
  const std::int64_t ahead = (step - previous + 6) % 6;
  int electrical = 0;
  if (ahead == 1 || ahead == 2) electrical = static_cast<int>(ahead);
  if (ahead == 4 || ahead == 5) electrical = static_cast<int>(ahead) - 6;
  // A rotor whose windings do not all carry current does not follow the steps.
  if (m_WindingBroken[0] || m_WindingBroken[1] || m_WindingBroken[2]) return;
  if (m_bWindingsInterchanged) electrical = -electrical;
  // One step is a sixth of an electrical turn: with 2 pole pairs the shaft moves 1/12 turn.
  TurnShaft(static_cast<double>(electrical) / (6.0 * m_nMotorPolePairs));
}

void DrivePlant::TurnShaft(double turns) {
  m_dTurns += turns;
  if (turns == 0.0) return;
  const int working = (m_EncoderBroken[0] ? 0 : 1) + (m_EncoderBroken[1] ? 0 : 1);
  m_nChannelsCounted = working;
  // Quadrature counts need both channels; clockwise counts down, unless the channels are interchanged or
  // the controller is told (bit 1 of the sensor polarity) to count the other way.
  const bool counterInverted = (m_Objects[{0x4010, 5}].value & 2) != 0;
  const double sign = (m_bEncoderInverted != counterInverted) ? -1.0 : 1.0;
  // One clockwise turn at 500 lines gives -2000 counts. Fractions are kept and rounded only in
  // Read: three steps of 1/6 turn make -1000, where rounding each would give -999.
  if (working == 2) m_dPositionCounts += -turns * 4.0 * m_nEncoderLines * sign;
}

std::int64_t DrivePlant::WindingCurrent(int channel) {
  const std::int64_t step = m_Objects[kCommutationStep].value;
  if (step < 1 || step > 6) return 0;
  // The wire the current enters by at this step; it leaves by the other two.
  const int source = static_cast<int>(((step - 1) / 2) % 3);
  const std::int64_t small = m_nWindingCurrent / 100;
  const auto c = static_cast<std::size_t>(channel);
  const auto other = [&](int wire) {
    for (int w = 0; w < 3; ++w) {
      if (w != source && w != wire) return w;
    }
    return wire;
  };
  // With the default 2000, the source wire shows 2000 and each sink 1000. With one sink broken,
  // the other carries the full 2000 and the broken one shows 20; with the source or both sinks
  // broken, all three show 20.
  if (m_WindingBroken[static_cast<std::size_t>(source)] || m_WindingBroken[c]) return small;
  if (channel == source) {
    const bool bothSinksBroken = m_WindingBroken[static_cast<std::size_t>((source + 1) % 3)] &&
                                 m_WindingBroken[static_cast<std::size_t>((source + 2) % 3)];
    return bothSinksBroken ? small : m_nWindingCurrent;
  }
  return m_WindingBroken[static_cast<std::size_t>(other(channel))] ? m_nWindingCurrent : m_nWindingCurrent / 2;
}

double DrivePlant::DcSpeed() {
  if (m_bDcBroken) return 0.0;
  const double sign = (m_bDcInterchanged ? -1.0 : 1.0) * (m_Objects[kMotorPolarity].value != 0 ? -1.0 : 1.0);
  return m_dDcSetValue * m_dSpeedGain * sign;
}

int DrivePlant::ObservedDirection() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  double seen = m_dTurns - m_dObservedFrom;
  // A DC motor's turns are added only when its set value is replaced, so while it is still running
  // its speed gives the direction.
  if (seen == 0.0) seen = DcSpeed();
  if (std::fabs(seen) < 1e-9) return 0;
  return seen > 0 ? 1 : 2;
}

double DrivePlant::ObservedTurns() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  // Looking leaves the starting point alone, so turns add up over repeated calls until
  // ForgetObservation moves it.
  return m_dTurns - m_dObservedFrom;
}

void DrivePlant::ForgetObservation() {
  Locked([&] { m_dObservedFrom = m_dTurns; });
}

}  // namespace drive_plant
