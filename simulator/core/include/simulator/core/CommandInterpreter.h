#pragma once
// The simulated controller's answers to serial protocol V2 object requests (ReadObject, WriteObject and
// the segmented read), and the state of a segmented transfer that lasts from one request to the next.
// One transfer state serves every client of the simulator: a segmented read begun by one client may be
// continued, or broken off, by another's request.
#include <cstdint>
#include <memory>
#include <vector>

#include "simulator/core/FrameCodec.h"
#include "simulator/core/SimulatedObjects.h"

namespace korvel::simulator {

inline constexpr std::uint8_t kOpAnswer = 0x00;
inline constexpr std::uint8_t kOpReadObject = 0x60;
inline constexpr std::uint8_t kOpInitiateSegmentedRead = 0x61;
inline constexpr std::uint8_t kOpSegmentRead = 0x62;
inline constexpr std::uint8_t kOpWriteObject = 0x68;
inline constexpr std::uint8_t kOpInitiateSegmentedWrite = 0x69;
inline constexpr std::uint8_t kOpSegmentWrite = 0x6A;

// Control byte of a SegmentRead: the toggle, and (in answers) the mark of the last segment.
inline constexpr std::uint8_t kSegmentToggle = 0x01;
inline constexpr std::uint8_t kSegmentLast = 0x02;
inline constexpr std::uint32_t kMaxSegmentBytes = 255;

class CTransferState;

// Answers requests in place of CCommandInterpreter, for a controller that behaves otherwise than the
// simulated one (test controllers). Interpret gets the request as CCommandInterpreter::Interpret does and
// answers it in place, or returns false when the controller leaves it unanswered (silent).
class IRequestInterpreter {
 public:
  virtual ~IRequestInterpreter() = default;
  virtual bool Interpret(FrameWorkArea& area, CTransferState& state) = 0;
};

class CTransferState {
 public:
  enum class State : int { kIdle = 0, kSegmentedRead = 1, kSegmentedWrite = 2 };

  // `objects` (not owned) answers the lookups; null answers every object request with a general error.
  explicit CTransferState(ISimulatedObjects* objects = nullptr) : m_Objects(objects) {}

  ISimulatedObjects* Objects() const { return m_Objects; }
  State GetState() const { return m_State; }
  // The interpreter of every request from now on (not owned); null: CCommandInterpreter.
  void SetInterpreter(IRequestInterpreter* interpreter) { m_Interpreter = interpreter; }
  IRequestInterpreter* Interpreter() const { return m_Interpreter; }

 private:
  friend class CCommandInterpreter;

  ISimulatedObjects* m_Objects;
  IRequestInterpreter* m_Interpreter = nullptr;
  State m_State = State::kIdle;
  // The whole value of the object being read in segments; replaced by each InitiateSegmentedRead.
  std::unique_ptr<std::uint8_t[]> m_Value;
  std::uint32_t m_ReadPosition = 0;
  std::uint32_t m_Remaining = 0;
  std::uint8_t m_Control = 0;
};

class CCommandInterpreter {
 public:
  // Answers the request in `area` (a whole unstuffed frame from offset 0, the rest of the area zero) in
  // place and moves the transfer state on. The answer keeps the request's first two bytes; its CRC is
  // not yet stored. Nothing outside the area is read or written, whatever the length byte says: a
  // request longer than the area is answered with 0x06070010 and not carried out.
  static void Interpret(FrameWorkArea& area, CTransferState& state);
  // Answers a malformed request (longer than the area, or cut short) with 0x06070010 without carrying it
  // out; any transfer ends.
  static void RefuseMalformed(FrameWorkArea& area, CTransferState& state);

 private:
  static void AnswerReadObject(FrameWorkArea& area, CTransferState& state);
  static void AnswerWriteObject(FrameWorkArea& area, CTransferState& state);
  static void AnswerInitiateSegmentedRead(FrameWorkArea& area, CTransferState& state);
  static void AnswerSegmentRead(FrameWorkArea& area, CTransferState& state);
  static void EndTransfer(CTransferState& state);
};

// One request frame in (unstuffed, as FrameDelimiter gives it), its stuffed answer frame out. A frame cut
// short is refused as malformed; a piece that ended before its length byte gets no answer (empty), nor
// does a request the state's interpreter leaves unanswered.
std::vector<std::uint8_t> AnswerRequestFrame(const std::vector<std::uint8_t>& request, CTransferState& state);

}  // namespace korvel::simulator
