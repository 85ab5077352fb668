#pragma once
// A serial protocol V2 controller for the tests: it reads request frames from a byte stream and answers
// them from a small object table, as a controller of the Vantra family does. Its frame code is written
// apart from the product's (bit by bit, as the wire format is defined), so the two check each other.
//
// Requests served:
//   0x60 ReadObject:  data node, index (low, high), sub-index  -> opcode 0x00, data: error code (4 bytes,
//                     little-endian; 0x06020000 for an object the table lacks), value (4 bytes)
//   0x68 WriteObject: data node, index (low, high), sub-index, value (4 bytes) -> opcode 0x00, error code
//   0x61 InitiateSegmentedRead: node, index, sub-index -> error code, object length (4 bytes); opens a
//                     segmented read of a long object (0x06020000 and length 0 for one the table lacks)
//   0x62 SegmentRead: control byte (bit 0 the toggle), one more byte -> error code, count, control byte
//                     (bit 0 the toggle, bit 1 set on the last segment), count data bytes
//   0x69 InitiateSegmentedWrite: node, index, sub-index, object length (4) -> error code
//   0x6A SegmentWrite: count, control byte (bit 0 toggle, bit 1 last), count data bytes -> error code,
//                     count written, control byte (the toggle sent); the last segment stores the object
//   A segment request outside a transfer answers 0x08000022 (wrong state); one whose toggle is not the
//   alternating one answers 0x05030000 and ends the transfer.
//   any other opcode  -> opcode 0x00, error code 0x05040001 (unknown command)
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvel::testing {

using Bytes = std::vector<std::uint8_t>;

struct V2Message {
  std::uint8_t opCode = 0;
  Bytes data;
  bool operator==(const V2Message& other) const { return opCode == other.opCode && data == other.data; }
};

inline constexpr std::uint8_t kV2ReadObject = 0x60;
inline constexpr std::uint8_t kV2WriteObject = 0x68;
inline constexpr std::uint8_t kV2InitiateSegmentedRead = 0x61;
inline constexpr std::uint8_t kV2SegmentRead = 0x62;
inline constexpr std::uint8_t kV2InitiateSegmentedWrite = 0x69;
inline constexpr std::uint8_t kV2SegmentWrite = 0x6A;
inline constexpr std::uint32_t kV2ToggleError = 0x05030000;
inline constexpr std::uint32_t kV2WrongState = 0x08000022;
inline constexpr std::uint32_t kV2NoSuchObject = 0x06020000;
inline constexpr std::uint32_t kV2UnknownCommand = 0x05040001;

// CRC-16 with polynomial 0x1021, initial value 0, over OpCode, Len and the data taken as little-endian
// words, 16 zero bits appended: the definition, one bit at a time.
std::uint16_t V2Checksum(const Bytes& opCodeLenAndData);
// The stuffed frame of `opCode` and `data` (odd data padded with 0x00).
Bytes EncodeV2(std::uint8_t opCode, Bytes data);
// The ReadObject request data of node 1.
Bytes ReadObjectData(std::uint16_t index, std::uint8_t subIndex);

// Finds request frames in a byte stream: noise before DLE STX is skipped, doubled 0x90 undone, and a
// frame with a bad CRC is dropped.
class V2FrameReader {
 public:
  void Feed(const std::uint8_t* bytes, std::size_t count);
  // The next complete frame, if one has come.
  std::optional<V2Message> Next();

 private:
  Bytes pending_;
};

// The controller's objects, by index and sub-index; every value is 4 bytes.
class V2ObjectTable {
 public:
  // The table every test starts from: 0x1000/0 device type, 0x1018/1 vendor id, 0x6041/0 status word,
  // 0x2090/0 a value made of 0x90 bytes (its answer is stuffed throughout).
  V2ObjectTable();
  void Set(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value);
  std::optional<std::uint32_t> Get(std::uint16_t index, std::uint8_t subIndex) const;
  // Objects read and written in segments, any length.
  void SetLong(std::uint16_t index, std::uint8_t subIndex, Bytes value);
  std::optional<Bytes> GetLong(std::uint16_t index, std::uint8_t subIndex) const;
  // The most data bytes of a segment read answer (255 at first).
  void SetSegmentSize(std::size_t size);
  // The answer to one request.
  V2Message Answer(const V2Message& request);

 private:
  V2Message AnswerSegmented(const V2Message& request);

  mutable std::mutex lock_;
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::uint32_t> objects_;
  std::map<std::pair<std::uint16_t, std::uint8_t>, Bytes> longObjects_;
  // The open transfer: its object, the bytes read or written so far and the toggle expected next.
  struct Transfer {
    bool reading = false;
    std::pair<std::uint16_t, std::uint8_t> object;
    Bytes data;
    std::size_t position = 0;
    std::uint8_t toggle = 0;
  };
  std::optional<Transfer> transfer_;
  std::size_t segmentSize_ = 255;
};

// Serves a byte-stream file descriptor (a pseudo-terminal's master side, a socket) on its own thread: every request
// frame that arrives is recorded and answered. By default the answer comes from the object table; a test may answer
// instead with any bytes (noise, broken frames, nothing), delivered in the pieces it chooses.
class V2StreamPeer {
 public:
  // The wire bytes to send for a request, each inner vector written separately (empty: no answer).
  using Responder = std::function<std::vector<Bytes>(const V2Message& request)>;

  V2StreamPeer();
  ~V2StreamPeer();
  V2StreamPeer(const V2StreamPeer&) = delete;
  V2StreamPeer& operator=(const V2StreamPeer&) = delete;

  // Serves `fd` (not owned) until Stop.
  void Start(int fd);
  void Stop();
  void SetResponder(Responder responder);
  V2ObjectTable& Table() { return table_; }
  // The requests received so far, in order.
  std::vector<V2Message> Requests() const;
  // Every byte received so far, as it came over the wire.
  Bytes Received() const;
  // Waits (bounded by `timeoutMs`) until `count` requests have come; true when they have.
  bool WaitForRequests(std::size_t count, int timeoutMs) const;

 private:
  void Run(int fd);

  V2ObjectTable table_;
  mutable std::mutex lock_;
  mutable std::condition_variable_any arrived_;
  std::vector<V2Message> requests_;
  Bytes received_;
  Responder responder_;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace korvel::testing
