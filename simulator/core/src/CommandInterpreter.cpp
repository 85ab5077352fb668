#include "simulator/core/CommandInterpreter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "comm/framework/core/ErrorCodes.h"
#include "platform/dispatch/DispatchTable.h"

namespace korvel::simulator {

namespace {

using namespace korvel::comm;

// Offsets in the frame work area.
constexpr std::size_t kOpCode = 2;
constexpr std::size_t kLength = 3;
constexpr std::size_t kData = 4;
constexpr std::size_t kIndex = 5;
constexpr std::size_t kSubIndex = 7;
constexpr std::size_t kValue = 8;
constexpr std::size_t kSegmentCount = 8;
constexpr std::size_t kSegmentControl = 9;
constexpr std::size_t kSegmentData = 10;

// What a controller answers to a value its object does not take ("Value Range Error").
constexpr std::uint32_t kDeviceValueRange = 0x06090030;

std::uint16_t Index(const FrameWorkArea& area) {
  return static_cast<std::uint16_t>(area[kIndex] | (area[kIndex + 1] << 8));
}

void PutLe32(FrameWorkArea& area, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) area[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An answer of `words` data words starting with `error`; the rest of the data is zero.
void Answer(FrameWorkArea& area, std::uint8_t words, std::uint32_t error) {
  std::fill(area.begin() + kData, area.end(), 0);
  area[kOpCode] = kOpAnswer;
  area[kLength] = words;
  PutLe32(area, kData, error);
}

// The code for an object whose value cannot be copied although it was found.
std::uint32_t UnreadableValueError(const ISimulatedEntry& entry) {
  return AccessAllowsReading(entry.GetAccess()) ? kDeviceServiceParameter : kDeviceAccessDenied;
}

}  // namespace

void CCommandInterpreter::EndTransfer(CTransferState& state) {
  state.m_State = CTransferState::State::kIdle;
  state.m_Value.reset();
  state.m_ReadPosition = 0;
  state.m_Remaining = 0;
}

void CCommandInterpreter::Interpret(FrameWorkArea& area, CTransferState& state) {
  const std::uint8_t opCode = area[kOpCode];
  if (area[kLength] > kMaxWorkAreaWords) {
    // Read whole, but longer than any request a controller takes.
    RefuseMalformed(area, state);
    return;
  }
  switch (state.m_State) {
    case CTransferState::State::kIdle: {
      // The requests that start with no transfer open; any other is an illegal command.
      using Row = korvel::DispatchRow<std::uint8_t, void (*)(FrameWorkArea&, CTransferState&)>;
      static constexpr auto kRequests = korvel::DispatchTableOf<Row>({
          {kOpReadObject, &AnswerReadObject},
          {kOpInitiateSegmentedRead, &AnswerInitiateSegmentedRead},
          {kOpWriteObject, &AnswerWriteObject},
          {kOpInitiateSegmentedWrite,
           [](FrameWorkArea& request, CTransferState& transfer) {
             Answer(request, 2, kDeviceIllegalCommand);
             transfer.m_State = CTransferState::State::kSegmentedWrite;
           }},
      });
      if (!korvel::Dispatch(kRequests.Rows(), opCode, area, state)) Answer(area, 2, kDeviceIllegalCommand);
      return;
    }
    case CTransferState::State::kSegmentedRead:
      if (opCode == kOpSegmentRead) {
        AnswerSegmentRead(area, state);
        return;
      }
      break;
    case CTransferState::State::kSegmentedWrite:
      if (opCode == kOpSegmentWrite) return;  // echoed as it came (it fits the area, checked above)
      break;
  }
  // Out of sequence during a transfer: not carried out, and the transfer is over.
  EndTransfer(state);
  Answer(area, 2, kDeviceServiceParameter);
}

void CCommandInterpreter::RefuseMalformed(FrameWorkArea& area, CTransferState& state) {
  EndTransfer(state);
  Answer(area, 2, kDeviceServiceParameter);
}

void CCommandInterpreter::AnswerReadObject(FrameWorkArea& area, CTransferState& state) {
  ISimulatedObjects* objects = state.m_Objects;
  if (objects == nullptr) {
    Answer(area, 4, kDeviceGeneralError);
    return;
  }
  std::uint32_t error = 0;
  std::uint32_t value = 0;
  const std::uint32_t found = objects->UseEntry(Index(area), area[kSubIndex], [&](ISimulatedEntry& entry) {
    const std::uint32_t size = entry.GetSize();
    if (size != 1 && size != 2 && size != 4) {
      error = kDeviceServiceParameter;
      return;
    }
    std::uint8_t bytes[4] = {};
    if (!entry.GetRawValue(bytes, size)) {
      error = UnreadableValueError(entry);
      return;
    }
    value = static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)) |
            (static_cast<std::uint32_t>(bytes[3]) << 24);
  });
  Answer(area, 4, found != 0 ? found : error);
  if (found == 0 && error == 0) PutLe32(area, kValue, value);
}

void CCommandInterpreter::AnswerWriteObject(FrameWorkArea& area, CTransferState& state) {
  ISimulatedObjects* objects = state.m_Objects;
  if (objects == nullptr) {
    Answer(area, 2, kDeviceGeneralError);
    return;
  }
  const std::uint16_t index = Index(area);
  const std::uint8_t subIndex = area[kSubIndex];
  std::uint8_t bytes[4];
  std::memcpy(bytes, &area[kValue], sizeof(bytes));
  std::uint32_t error = 0;
  bool taken = false;
  const std::uint32_t found = objects->UseEntry(index, subIndex, [&](ISimulatedEntry& entry) {
    if (!AccessAllowsWriting(entry.GetAccess())) {
      error = kDeviceObjectReadOnly;
      return;
    }
    const std::uint32_t size = entry.GetSize();
    if (size != 1 && size != 2 && size != 4) {
      error = kDeviceServiceParameter;
      return;
    }
    // A value the object does not take changes nothing, and the client is told so: answered as success it
    // would look stored until the next read.
    taken = entry.SetValueFromData(bytes, size);
    if (!taken) error = kDeviceValueRange;
  });
  if (taken) objects->QueuePersistenceJob(index, subIndex);
  Answer(area, 2, found != 0 ? found : error);
}

void CCommandInterpreter::AnswerInitiateSegmentedRead(FrameWorkArea& area, CTransferState& state) {
  // Whatever happens, the bytes of an earlier transfer are never served again.
  EndTransfer(state);
  ISimulatedObjects* objects = state.m_Objects;
  if (objects == nullptr) {
    Answer(area, 4, kDeviceGeneralError);
    return;
  }
  std::uint32_t error = 0;
  std::uint32_t size = 0;
  std::unique_ptr<std::uint8_t[]> value;
  const std::uint32_t found = objects->UseEntry(Index(area), area[kSubIndex], [&](ISimulatedEntry& entry) {
    size = entry.GetSize();
    value.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    if (!value) {
      error = kDeviceGeneralError;
      return;
    }
    if (!entry.GetRawValue(value.get(), size)) error = UnreadableValueError(entry);
  });
  if (found != 0 || error != 0) {
    Answer(area, 4, found != 0 ? found : error);
    return;
  }
  state.m_Value = std::move(value);
  state.m_ReadPosition = 0;
  state.m_Remaining = size;
  state.m_Control = 0;
  state.m_State = CTransferState::State::kSegmentedRead;
  Answer(area, 4, 0);
  PutLe32(area, kValue, size);
}

void CCommandInterpreter::AnswerSegmentRead(FrameWorkArea& area, CTransferState& state) {
  const std::uint8_t requestToggle = area[kData] & kSegmentToggle;
  std::uint32_t error = 0;
  std::uint32_t count = 0;
  if (requestToggle != (state.m_Control & kSegmentToggle)) {
    error = kDeviceToggleError;
  } else {
    count = std::min(state.m_Remaining, kMaxSegmentBytes);
  }
  // The count rounded up to whole words; a refused segment still carries its count (0) and control.
  Answer(area, static_cast<std::uint8_t>(3 + (count + 1) / 2), error);
  if (count > 0) std::memcpy(&area[kSegmentData], state.m_Value.get() + state.m_ReadPosition, count);
  state.m_ReadPosition += count;
  state.m_Remaining -= count;
  area[kSegmentCount] = static_cast<std::uint8_t>(count);
  bool over = error != 0;
  if (error == 0) {
    if (state.m_Remaining == 0) {
      state.m_Control |= kSegmentLast;
      over = true;
    } else {
      state.m_Control &= static_cast<std::uint8_t>(~kSegmentLast);
    }
  }
  area[kSegmentControl] = state.m_Control;
  state.m_Control ^= kSegmentToggle;
  if (over) EndTransfer(state);
}

std::vector<std::uint8_t> AnswerRequestFrame(const std::vector<std::uint8_t>& request, CTransferState& state) {
  if (request.size() < kFrameHeaderSize) return {};
  FrameWorkArea area{};
  std::memcpy(area.data(), request.data(), std::min(request.size(), area.size()));
  if (request.size() < FrameSizeForWords(request[3])) {
    CCommandInterpreter::RefuseMalformed(area, state);
  } else if (state.Interpreter() != nullptr) {
    if (!state.Interpreter()->Interpret(area, state)) return {};
  } else {
    CCommandInterpreter::Interpret(area, state);
  }
  AppendFrameCrc(area);
  return StuffFrameBytes(area.data(), FrameSizeForWords(area[3]));
}

}  // namespace korvel::simulator
