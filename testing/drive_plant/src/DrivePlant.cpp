#include "testing/drive_plant/DrivePlant.h"

namespace drive_plant {

namespace {

constexpr DrivePlant::Address kStatusword{0x2001, 0};
constexpr DrivePlant::Address kDiagnosticMode{0x2000, 0};
constexpr DrivePlant::Address kOperatingMode{0x4020, 1};
constexpr DrivePlant::Address kHallState{0x3005, 1};
constexpr DrivePlant::Address kCommutationStep{0x3005, 2};
constexpr DrivePlant::Address kBemfValue{0x3402, 1};
constexpr DrivePlant::Address kBemfChannel{0x3402, 3};
constexpr std::int64_t kEnabledBit = 0x0200;
constexpr std::int64_t kEcDiagnosticsMode = 2;

// The three back-EMF signals of a correctly wired motor at steps 1 to 6.
constexpr std::array<std::array<std::int64_t, 6>, 3> kBemfSignals = {
    {{1, 1, 0, 0, 0, 1}, {0, 1, 1, 1, 0, 0}, {0, 0, 0, 1, 1, 1}}};

}  // namespace

void DrivePlant::Define(std::uint16_t index, std::uint8_t subIndex, std::uint32_t size, std::int64_t value,
                        bool isSigned) {
  Locked([&] { m_Objects[{index, subIndex}] = Object{size, value, isSigned}; });
}

void DrivePlant::Set(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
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
  if (m_nAccessesLeft == 0) return false;
  if (m_nAccessesLeft > 0) --m_nAccessesLeft;
  return true;
}

DrivePlant::Object* DrivePlant::Access(const Address& address, std::uint32_t* errorCode) {
  std::uint32_t code = kNoAnswer;
  if (CountAccess()) {
    const auto it = m_Objects.find(address);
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
    std::int64_t level = (own >> m_HallWiring[input]) & 1;
    if (m_bHallInverted) level ^= 1;
    const int sensor = m_HallWiring[input];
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
  std::int64_t value = object->value;
  if (address == kHallState) value = HallState();
  if (address == kBemfValue) value = BemfValue();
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
  if (object->isSigned && count > 0 && count < 8 && (raw >> (8 * count - 1)) != 0) {
    value = static_cast<std::int64_t>(raw | (~std::uint64_t{0} << (8 * count)));
  }
  if (address == kCommutationStep && (m_Objects[kOperatingMode].value != kEcDiagnosticsMode ||
                                      m_Objects[kDiagnosticMode].value != 1 || value < 1 || value > 6)) {
    if (errorCode != nullptr) *errorCode = kRefused;
    return false;
  }
  object->value = value;
  if (address == kDiagnosticMode) {
    std::int64_t& status = m_Objects[kStatusword].value;
    status = value == 1 && !m_bStaysDisabled ? (status | kEnabledBit) : (status & ~kEnabledBit);
  }
  m_Writes.push_back(Write{address, value});
  sizeWritten = size;
  return true;
}

}  // namespace drive_plant
