/*
 * Plays the controller's side of the serial protocol for tests. Run, on the peer's thread, passes
 * the bytes it reads to a V2FrameReader, records each valid request, and takes the answer from the
 * responder, if one is set, or else from V2ObjectTable::Answer, whose message EncodeV2 frames. The
 * object table keeps one open segmented transfer across requests, so segment answers depend on the
 * requests before them. The table and the peer each guard their state with a mutex of their own,
 * and an eventfd wakes the thread when it has to stop.
 */
#include "testing/v2_peer/V2Peer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include "testing/wire_capture/WireCapture.h"

namespace korvel::testing {

namespace {

// Starts a frame together with kStx. Inside a frame it is sent twice, so a single one there cannot
// be data.
constexpr std::uint8_t kDle = 0x90;
constexpr std::uint8_t kStx = 0x02;

// Appends the low byte first: 0x06020000 becomes 00 00 02 06.
void PutLe32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// Within a word the highest bit goes in first, so the second byte of each pair is shifted in
// before the first. An odd last byte counts as a word with high byte 0. The bytes 01 00 form the
// word 0x0001, which leaves 1 in the register; the 16 closing zeros push that bit out at the top
// and the result is 0x1021.
std::uint16_t V2Checksum(const Bytes& bytes) {
  std::uint16_t crc = 0;
  auto shiftIn = [&crc](int bit) {
    // Read before the shift, which drops this bit from the 16-bit register.
    const bool top = (crc & 0x8000) != 0;
    crc = static_cast<std::uint16_t>((crc << 1) | bit);
    if (top) crc ^= 0x1021;
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const unsigned word = bytes[i] | ((i + 1 < bytes.size() ? bytes[i + 1] : 0u) << 8);
    for (unsigned mask = 0x8000; mask != 0; mask >>= 1) shiftIn((word & mask) != 0 ? 1 : 0);
  }
  for (int i = 0; i < 16; ++i) shiftIn(0);
  return crc;
}

// Len counts 16-bit words, not bytes, and is one byte wide, so data may hold at most 510 bytes.
// The four data bytes of a ReadObject request give Len 2.
Bytes EncodeV2(std::uint8_t opCode, Bytes data) {
  if (data.size() % 2 != 0) data.push_back(0);
  Bytes image{opCode, static_cast<std::uint8_t>(data.size() / 2)};
  image.insert(image.end(), data.begin(), data.end());
  // Taken over the plain bytes, before any doubling; the reader likewise checks it after undoing
  // the doubling.
  const std::uint16_t crc = V2Checksum(image);
  image.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  image.push_back(static_cast<std::uint8_t>(crc >> 8));
  Bytes wire{kDle, kStx};
  // Len and CRC bytes are doubled like data bytes. Only the opening DLE STX is written as it is,
  // which keeps it recognizable as a start.
  for (std::uint8_t byte : image) {
    wire.push_back(byte);
    if (byte == kDle) wire.push_back(kDle);
  }
  return wire;
}

Bytes ReadObjectData(std::uint16_t index, std::uint8_t subIndex) {
  // Index 0x6041, sub-index 0 gives 01 41 60 00.
  return Bytes{1, static_cast<std::uint8_t>(index & 0xFF), static_cast<std::uint8_t>(index >> 8), subIndex};
}

// ---------------------------------------------------------------------------------------------------------

void V2FrameReader::Feed(const std::uint8_t* bytes, std::size_t count) {
  // Nothing is parsed here. A frame may arrive over several calls, and one call may bring several
  // frames.
  pending_.insert(pending_.end(), bytes, bytes + count);
}

// Returns one frame per call, so a caller repeats it until it gets nullopt. Broken frames and
// frames with a wrong CRC are consumed inside the loop, and the search goes on in the bytes behind
// them.
std::optional<V2Message> V2FrameReader::Next() {
  for (;;) {
    // The frame starts at the first DLE STX.
    std::size_t start = 0;
    while (start + 1 < pending_.size() && !(pending_[start] == kDle && pending_[start + 1] == kStx)) ++start;
    if (start + 1 >= pending_.size()) {
      // Keep a trailing DLE: its STX may follow.
      const bool keepLast = !pending_.empty() && pending_.back() == kDle;
      pending_.erase(pending_.begin(), pending_.end() - (keepLast ? 1 : 0));
      return std::nullopt;
    }
    // From here pending_ begins with DLE STX, which is why unstuffing starts at offset 2.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    // Unstuff OpCode, Len, data and CRC.
    Bytes image;
    std::size_t i = 2;
    bool complete = false;
    bool broken = false;
    while (i < pending_.size()) {
      std::uint8_t byte = pending_[i];
      if (byte == kDle) {
        // The second half of a doubled DLE may still be on its way. The bytes stay in pending_,
        // and the next call unstuffs the frame again from its start.
        if (i + 1 >= pending_.size()) break;
        if (pending_[i + 1] != kDle) {
          broken = true;
          break;
        }
        ++i;
      }
      image.push_back(byte);
      ++i;
      // OpCode, Len, two bytes per data word and two CRC bytes: Len 2 means 8 bytes. The size is
      // that of the unstuffed image, so doubled bytes count once.
      if (image.size() >= 2 && image.size() == 4u + 2u * image[1]) {
        complete = true;
        break;
      }
    }
    if (broken) {
      // i still points at the single DLE, which is kept because it may open the next frame.
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!complete) return std::nullopt;
    // Consumed before the CRC check, so a frame that fails it is not found again.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
    const Bytes covered(image.begin(), image.end() - 2);
    const std::uint16_t crc = static_cast<std::uint16_t>(image[image.size() - 2] | (image[image.size() - 1] << 8));
    if (V2Checksum(covered) != crc) continue;
    return V2Message{image[0], Bytes(image.begin() + 2, image.end() - 2)};
  }
}

// ---------------------------------------------------------------------------------------------------------

V2ObjectTable::V2ObjectTable() {
  objects_[{0x1000, 0}] = 0x00020192;
  objects_[{0x1018, 1}] = 0x0000019C;
  objects_[{0x6041, 0}] = 0x00000637;
  objects_[{0x2090, 0}] = 0x90909090;
}

// Adds the object if it is new. Answer calls this only for objects that exist, so a request over
// the wire cannot create one here.
void V2ObjectTable::Set(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}] = value;
}

std::optional<std::uint32_t> V2ObjectTable::Get(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  if (found == objects_.end()) return std::nullopt;
  return found->second;
}

// Must not hold lock_ itself: Get, Set and AnswerSegmented each take it, and std::mutex cannot be
// locked twice by one thread. A ReadObject or WriteObject request with too little data falls
// through to the unknown command answer. The answer's opCode keeps its default 0x00.
V2Message V2ObjectTable::Answer(const V2Message& request) {
  V2Message answer;
  const Bytes& d = request.data;
  const bool addressed = d.size() >= 4;
  // d[0], the node, is not compared with anything, so requests to any node are answered.
  const std::uint16_t index = addressed ? static_cast<std::uint16_t>(d[1] | (d[2] << 8)) : 0;
  const std::uint8_t subIndex = addressed ? d[3] : 0;
  if (request.opCode == kV2ReadObject && addressed) {
    const auto value = Get(index, subIndex);
    PutLe32(answer.data, value ? 0u : kV2NoSuchObject);
    // The value field is sent even for a missing object, as 0, so the answer is 8 bytes long
    // either way.
    PutLe32(answer.data, value.value_or(0));
  } else if (request.opCode == kV2WriteObject && d.size() >= 8) {
    const bool known = Get(index, subIndex).has_value();
    if (known) Set(index, subIndex, static_cast<std::uint32_t>(d[4] | (d[5] << 8) | (d[6] << 16) | (d[7] << 24)));
    PutLe32(answer.data, known ? 0u : kV2NoSuchObject);
  } else if (request.opCode == kV2InitiateSegmentedRead || request.opCode == kV2SegmentRead ||
             request.opCode == kV2InitiateSegmentedWrite || request.opCode == kV2SegmentWrite) {
    return AnswerSegmented(request);
  } else {
    PutLe32(answer.data, kV2UnknownCommand);
  }
  return answer;
}

// A segmented read already open works on its own copy and does not see the new value.
void V2ObjectTable::SetLong(std::uint16_t index, std::uint8_t subIndex, Bytes value) {
  std::lock_guard<std::mutex> guard(lock_);
  longObjects_[{index, subIndex}] = std::move(value);
}

std::optional<Bytes> V2ObjectTable::GetLong(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = longObjects_.find({index, subIndex});
  if (found == longObjects_.end()) return std::nullopt;
  return found->second;
}

// Applies from the next segment on, even within an open transfer. Keep it between 1 and 255: the
// answer's count is a single byte, and with 0 a read of a non-empty object would never advance.
void V2ObjectTable::SetSegmentSize(std::size_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  segmentSize_ = size;
}

// Holds lock_ throughout, so it reads longObjects_ directly instead of calling GetLong, which
// would lock again.
V2Message V2ObjectTable::AnswerSegmented(const V2Message& request) {
  std::lock_guard<std::mutex> guard(lock_);
  V2Message answer;
  const Bytes& d = request.data;
  // A short request gets the object 0/0 as a filler; both initiate cases check the length before
  // they use it.
  const auto object = d.size() >= 4 ? std::make_pair(static_cast<std::uint16_t>(d[1] | (d[2] << 8)), d[3])
                                    : std::make_pair(std::uint16_t{0}, std::uint8_t{0});
  switch (request.opCode) {
    case kV2InitiateSegmentedRead: {
      const auto found = longObjects_.find(object);
      if (d.size() < 4 || found == longObjects_.end()) {
        // A failed initiate also ends a transfer that was open before.
        transfer_.reset();
        PutLe32(answer.data, kV2NoSuchObject);
        PutLe32(answer.data, 0);
        break;
      }
      // Copies the object, so the length announced below stays true until the last segment. A
      // transfer still open is replaced.
      transfer_ = Transfer{true, object, found->second, 0, 0};
      PutLe32(answer.data, 0);
      PutLe32(answer.data, static_cast<std::uint32_t>(found->second.size()));
      break;
    }
    case kV2InitiateSegmentedWrite: {
      if (d.size() < 8) {
        PutLe32(answer.data, kV2UnknownCommand);
        break;
      }
      // The announced length in d[4] to d[7] is not kept: the last-segment bit alone ends the
      // write. The object need not exist yet.
      transfer_ = Transfer{false, object, {}, 0, 0};
      PutLe32(answer.data, 0);
      break;
    }
    case kV2SegmentRead: {
      const std::uint8_t toggle = d.empty() ? 0 : (d[0] & 0x01);
      if (!transfer_ || !transfer_->reading || d.size() < 2 || toggle != transfer_->toggle) {
        // Worked out before the reset, which would make each case look like a request outside a
        // transfer. A segment read during an open write counts as wrong state and ends that write.
        const bool open = transfer_ && transfer_->reading;
        transfer_.reset();
        PutLe32(answer.data, open ? kV2ToggleError : kV2WrongState);
        // Count and control byte follow the error code here too, both 0, so the layout matches a
        // good answer.
        answer.data.push_back(0);
        answer.data.push_back(0);
        break;
      }
      // With a segment size of 255, a 600-byte object goes out as 255, 255 and 90 bytes, the last
      // found by 510 + 90 = 600. An empty object gives one segment with count 0, already marked
      // last.
      const std::size_t count = std::min(segmentSize_, transfer_->data.size() - transfer_->position);
      const bool last = transfer_->position + count == transfer_->data.size();
      PutLe32(answer.data, 0);
      answer.data.push_back(static_cast<std::uint8_t>(count));
      answer.data.push_back(static_cast<std::uint8_t>(toggle | (last ? 0x02 : 0x00)));
      const auto from = transfer_->data.begin() + static_cast<std::ptrdiff_t>(transfer_->position);
      answer.data.insert(answer.data.end(), from, from + static_cast<std::ptrdiff_t>(count));
      transfer_->position += count;
      transfer_->toggle ^= 0x01;
      if (last) transfer_.reset();
      break;
    }
    case kV2SegmentWrite: {
      const std::uint8_t toggle = d.size() >= 2 ? (d[1] & 0x01) : 0;
      // The order differs from SegmentRead: here the count comes first and the control byte
      // second.
      const std::size_t count = d.empty() ? 0 : d[0];
      // A frame pads odd data with one 0x00 byte.
      if (!transfer_ || transfer_->reading || d.size() < count + 2 || toggle != transfer_->toggle) {
        const bool open = transfer_ && !transfer_->reading;
        transfer_.reset();
        PutLe32(answer.data, open ? kV2ToggleError : kV2WrongState);
        answer.data.push_back(0);
        answer.data.push_back(0);
        break;
      }
      // Copies exactly count bytes, so a padding byte stays out of the object: a count of 3 makes
      // 5 bytes of data, which arrive as 6.
      transfer_->data.insert(transfer_->data.end(), d.begin() + 2, d.begin() + 2 + static_cast<std::ptrdiff_t>(count));
      transfer_->toggle ^= 0x01;
      PutLe32(answer.data, 0);
      answer.data.push_back(static_cast<std::uint8_t>(count));
      answer.data.push_back(toggle);
      if ((d[1] & 0x02) != 0) {
        // The object changes only now; a write broken off earlier leaves the old value in place.
        longObjects_[transfer_->object] = transfer_->data;
        transfer_.reset();
      }
      break;
    }
    default: break;
  }
  return answer;
}

// ---------------------------------------------------------------------------------------------------------

V2StreamPeer::V2StreamPeer() : stopFd_(::eventfd(0, EFD_CLOEXEC)) {}

// The thread polls stopFd_, so it has to be joined before the descriptor is closed.
V2StreamPeer::~V2StreamPeer() {
  Stop();
  if (stopFd_ >= 0) ::close(stopFd_);
}

// Ends an earlier run first. Requests and bytes recorded then are kept, and `fd` has to stay open
// until Stop.
void V2StreamPeer::Start(int fd) {
  Stop();
  thread_ = std::thread([this, fd] { Run(fd); });
}

// Does nothing when no thread runs, so it may be called repeatedly. It must not be called from a
// responder, which runs on the very thread being joined.
void V2StreamPeer::Stop() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(stopFd_, &one, sizeof(one));
  thread_.join();
  std::uint64_t drained = 0;
  // Sets the eventfd back to 0; otherwise the next Start would see the old stop signal and end at
  // once.
  [[maybe_unused]] const ssize_t reset = ::read(stopFd_, &drained, sizeof(drained));
}

// Counts from the next request on; an empty function brings the object table back.
void V2StreamPeer::SetResponder(Responder responder) {
  std::lock_guard<std::mutex> guard(lock_);
  responder_ = std::move(responder);
}

std::vector<V2Message> V2StreamPeer::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

// Includes noise and frames the reader dropped, which Requests leaves out.
Bytes V2StreamPeer::Received() const {
  std::lock_guard<std::mutex> guard(lock_);
  return received_;
}

// `count` is a total since construction, not since this call, so requests that came earlier
// satisfy it at once.
bool V2StreamPeer::WaitForRequests(std::size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  return arrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void V2StreamPeer::Run(int fd) {
  V2FrameReader reader;
  std::uint8_t buffer[512];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before the input, so a stop wins over bytes still waiting.
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) return;
    if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got <= 0) {
      // A pty master reads EIO while no one has the slave open; wait for the next event.
      if ((fds[0].revents & POLLIN) == 0) {
        // A hang-up makes poll on `fd` return at once each time. Waiting up to 20 ms on the stop
        // descriptor keeps the loop from spinning and still notices a stop.
        pollfd stop{stopFd_, POLLIN, 0};
        if (::poll(&stop, 1, 20) > 0) return;
      }
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      received_.insert(received_.end(), buffer, buffer + got);
    }
    reader.Feed(buffer, static_cast<std::size_t>(got));
    while (auto request = reader.Next()) {
      Responder responder;
      {
        // The request is recorded before its answer is written, so a client that has the answer
        // will find the request in Requests. The responder is copied here and called without the
        // lock, so it may use Requests or SetResponder itself.
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(*request);
        responder = responder_;
        // OpCode and data only, without Len, CRC and doubling.
        Bytes image{request->opCode};
        image.insert(image.end(), request->data.begin(), request->data.end());
        korvel::testing::CaptureWire("v2", image);
      }
      arrived_.notify_all();
      std::vector<Bytes> pieces;
      if (responder) {
        pieces = responder(*request);
      } else {
        const V2Message answer = table_.Answer(*request);
        pieces.push_back(EncodeV2(answer.opCode, answer.data));
      }
      // An empty list sends nothing. A short write is continued where it stopped; a failed one
      // gives up the rest of this piece and goes on to the next.
      for (const Bytes& piece : pieces) {
        std::size_t done = 0;
        while (done < piece.size()) {
          const ssize_t put = ::write(fd, piece.data() + done, piece.size() - done);
          if (put <= 0) break;
          done += static_cast<std::size_t>(put);
        }
      }
    }
  }
}

}  // namespace korvel::testing
