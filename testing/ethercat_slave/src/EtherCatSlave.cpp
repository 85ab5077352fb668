/*
 * A background thread receives UDP packets, drops the echoes of its own broadcasts and gives the
 * master's frames to Process or to the installed program, then broadcasts the answers. Process
 * works on a copy of the frame, datagram by datagram. Plain reads and writes go to the shared
 * registers, while mailbox writes pass through TakeMessage to the CoE or FoE handler, whose
 * answers queue until a mailbox read fetches them. Transfers of several messages keep their
 * progress in optional members between frames. One mutex guards this state; Process and the
 * functions it calls take no lock and rely on Run holding it.
 */
#include "testing/ethercat_slave/EtherCatSlave.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include "testing/wire_capture/WireCapture.h"

namespace korvel::testing {

namespace {

// The two-byte working counter behind the data is not included, so a step to the next datagram
// adds 2 more: with 4 data bytes a datagram takes 10 + 4 + 2 = 16 bytes.
constexpr std::size_t kHeader = 10;  // CMD, IDX, ADP, ADO, LEN, IRQ
constexpr std::uint8_t kCoe = 3;
constexpr std::uint8_t kFoe = 4;
constexpr std::uint8_t kFoeRead = 1;
constexpr std::uint8_t kFoeWrite = 2;
constexpr std::uint8_t kFoeData = 3;
constexpr std::uint8_t kFoeAck = 4;
constexpr std::uint8_t kFoeError = 5;
constexpr std::uint8_t kFoeBusy = 6;

// The wire is little-endian: the bytes 34 12 read as 0x1234.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// The top byte is made unsigned before its shift, so that a value of 0x80 or more does not land in
// the sign bit of an int.
std::uint32_t Long(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}
// Keeps the low 16 bits only, so sums handed in wrap around as a 16-bit field does.
void PutWord(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void AppendWord(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void AppendLong(Bytes& b, std::uint32_t v) {
  AppendWord(b, v & 0xFFFF);
  AppendWord(b, v >> 16);
}

}  // namespace

SlaveEmulator::SlaveEmulator(std::uint32_t broadcastAddress)
    : broadcast_(broadcastAddress != 0 ? broadcastAddress : inet_addr("127.255.255.255")) {
  socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  ::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  // sin_port stays 0, which lets the system pick a free port; getsockname below reads back which
  // one it was.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // The port is chosen before the socket may be shared: a port picked for a socket that allows sharing
  // may be one that another test's chain or master still shares, whose frames would then reach this
  // chain. Sharing is switched on afterwards, for the master under test that binds the same port.
  ok_ = ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
  ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  socklen_t length = sizeof(local);
  ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.sin_port);
  registers_.assign(0x10000, 0);
  registers_[0x0130] = 1;  // INIT
  // Started last, since Run uses the socket, the port and the registers set up above.
  thread_ = std::thread([this] { Run(); });
}

// The socket is closed only after the thread has ended, because Run still polls it. The join waits
// for at most the running poll and the frame in hand.
SlaveEmulator::~SlaveEmulator() {
  stop_ = true;
  thread_.join();
  ::close(socket_);
}

// An empty program brings back the normal answers, as Run then calls Process itself.
void SlaveEmulator::SetProgram(Program program) {
  std::lock_guard guard(mutex_);
  program_ = std::move(program);
}

std::vector<Bytes> SlaveEmulator::Frames() {
  std::lock_guard guard(mutex_);
  return frames_;
}

// The caller keeps address + count within the 64 KiB. At 0x0010 this gives the word last placed in
// the shared space, not the address of a particular slave.
Bytes SlaveEmulator::Register(std::size_t address, std::size_t count) {
  std::lock_guard guard(mutex_);
  return Bytes(registers_.begin() + static_cast<std::ptrdiff_t>(address),
               registers_.begin() + static_cast<std::ptrdiff_t>(address + count));
}

// Only stores the bytes. Unlike a write by the master it does not run ControllerWrite or change a
// station address, so setting 0x0120 here leaves AL status alone.
void SlaveEmulator::SetRegister(std::size_t address, const Bytes& bytes) {
  std::lock_guard guard(mutex_);
  std::copy(bytes.begin(), bytes.end(), registers_.begin() + static_cast<std::ptrdiff_t>(address));
}

// The remaining count is set too, so the new number already holds for an answer that waits in the
// queue.
void SlaveEmulator::SetEmptyPolls(int polls) {
  std::lock_guard guard(mutex_);
  emptyPolls_ = polls;
  emptyLeft_ = polls;
}

// The transfer code subtracts up to 16 header bytes from readSize and 12 from writeSize, both
// unsigned, so the sizes must be larger than that. Answers already queued keep the size they were
// built with.
void SlaveEmulator::SetMailboxAreas(std::uint16_t write, std::size_t writeSize, std::uint16_t read,
                                    std::size_t readSize) {
  std::lock_guard guard(mutex_);
  mailboxWrite_ = write;
  mailboxRead_ = read;
  writeSize_ = writeSize;
  readSize_ = readSize;
}

void SlaveEmulator::SetEepromWord(std::uint16_t address, std::uint16_t value) {
  std::lock_guard guard(mutex_);
  eeprom_[address] = value;
}

// One state is held at a time, a later call replacing the earlier one. 0 refuses none, as it is
// not a state that can be requested.
void SlaveEmulator::RefuseState(std::uint8_t state) {
  std::lock_guard guard(mutex_);
  refusedState_ = state;
}

// What the slave controller does on a register write: AL control requests a state, the EEPROM control
// word starts a read.
void SlaveEmulator::ControllerWrite(std::size_t address, std::size_t count) {
  const auto covers = [&](std::size_t reg) { return address <= reg && reg < address + count; };
  if (covers(0x0120)) {
    // Only the low four bits name the state; an acknowledge bit 0x10 in the request is ignored.
    const std::uint8_t requested = registers_[0x0120] & 0x0F;
    const bool known = requested == 1 || requested == 2 || requested == 3 || requested == 4 || requested == 8;
    if (known && requested != refusedState_) {
      // Written without bit 0x10, so a request that succeeds also clears an earlier error
      // indication.
      registers_[0x0130] = requested;
    } else {
      // The old state stays visible under the error bit: in PREOP (2) a refused request for OP
      // gives 0x12.
      registers_[0x0130] = static_cast<std::uint8_t>((registers_[0x0130] & 0x0F) | 0x10);
    }
  }
  // The read bit is bit 8 of the word at 0x0502 and so sits in the byte at 0x0503. ControllerWrite
  // runs after the whole datagram is stored, so a word address sent in the same datagram already
  // counts.
  if (covers(0x0503) && (registers_[0x0503] & 0x01) != 0) {
    const std::uint16_t word = Word(registers_.data() + 0x0504);
    for (std::uint16_t i = 0; i < 2; ++i) {
      // The cast wraps the address, so the word after 0xFFFF is word 0. Words that were never set
      // read as 0.
      const auto found = eeprom_.find(static_cast<std::uint16_t>(word + i));
      PutWord(registers_.data() + 0x0508 + 2 * i, found == eeprom_.end() ? 0 : found->second);
    }
    // The command bit clears once the words are there, which is how a master sees the read is done.
    registers_[0x0503] = static_cast<std::uint8_t>(registers_[0x0503] & ~0x01);
  }
}

void SlaveEmulator::SetFoeBusyData(int answers) {
  std::lock_guard guard(mutex_);
  foeBusyData_ = answers;
}

void SlaveEmulator::SetObject(std::uint16_t index, std::uint8_t subIndex, Bytes value) {
  std::lock_guard guard(mutex_);
  objects_[{index, subIndex}] = std::move(value);
}

// An object that does not exist and one with an empty value both give an empty result.
Bytes SlaveEmulator::Object(std::uint16_t index, std::uint8_t subIndex) {
  std::lock_guard guard(mutex_);
  const auto found = objects_.find({index, subIndex});
  return found == objects_.end() ? Bytes{} : found->second;
}

void SlaveEmulator::SetFile(const std::string& name, Bytes content) {
  std::lock_guard guard(mutex_);
  files_[name] = std::move(content);
}

Bytes SlaveEmulator::File(const std::string& name) {
  std::lock_guard guard(mutex_);
  const auto found = files_.find(name);
  return found == files_.end() ? Bytes{} : found->second;
}

void SlaveEmulator::SetFoeBusyAnswers(int answers) {
  std::lock_guard guard(mutex_);
  foeBusy_ = answers;
}

// Holds only messages that passed the header checks of TakeMessage, each cut to its header and
// stated length without the mailbox's padding.
std::vector<Bytes> SlaveEmulator::MailboxRequests() {
  std::lock_guard guard(mutex_);
  return requests_;
}

void SlaveEmulator::SetLeniency(unsigned leniency) {
  std::lock_guard guard(mutex_);
  leniency_ = leniency;
}

// A position outside the chain throws std::out_of_range.
void SlaveEmulator::SetStationAddress(std::size_t position, std::uint16_t station) {
  std::lock_guard guard(mutex_);
  stations_.at(position) = station;
}

// Takes effect with the next full mailbox write, which is when the address for the answers is
// settled.
void SlaveEmulator::SetAnswerMailboxAddress(std::optional<std::uint16_t> address) {
  std::lock_guard guard(mutex_);
  fixedAnswerAddress_ = address;
}

std::vector<std::string> SlaveEmulator::Refusals() {
  std::lock_guard guard(mutex_);
  return refusals_;
}

void SlaveEmulator::Refuse(std::string what) { refusals_.push_back(std::move(what)); }

// The frame header and the datagrams' framing, as a slave controller checks them before it touches a
// frame: type 1, the header's length that of the datagrams, each datagram whole, bit 15 of its length
// word set exactly when another one follows, no reserved or circulating bit, working counters 0.
bool SlaveEmulator::FrameIsSound(const Bytes& frame) {
  if (frame.size() < 2) {
    Refuse("frame without a header");
    return false;
  }
  const std::uint16_t header = Word(frame.data());
  // The top four bits are the type and the low eleven the length: 0x1010 is type 1 with 16 bytes
  // of datagrams.
  if (header >> 12 != 1 || (header & 0x0800) != 0) {
    Refuse("frame header type or reserved bit");
    return false;
  }
  if ((header & 0x07FF) != frame.size() - 2) {
    Refuse("frame header length " + std::to_string(header & 0x07FF) + " for " + std::to_string(frame.size() - 2));
    return false;
  }
  // Ends only by a return. A frame needs at least one datagram: a bare two-byte header fails the
  // first check here.
  for (std::size_t at = 2;;) {
    if (at + kHeader > frame.size()) {
      Refuse("datagram header cut");
      return false;
    }
    const std::uint8_t* d = frame.data() + at;
    const std::uint16_t lengthWord = Word(d + 6);
    // Start of the next datagram, or the end of the frame: a first datagram with 4 data bytes
    // gives 2 + 10 + 4 + 2 = 18. The working counter is the two bytes just before it.
    const std::size_t next = at + kHeader + (lengthWord & 0x07FF) + 2;
    if (next > frame.size()) {
      Refuse("datagram beyond the frame");
      return false;
    }
    if ((lengthWord & 0x7800) != 0) {
      Refuse("reserved or circulating bit in a length word");
      return false;
    }
    if ((leniency_ & kAnyWorkingCounter) == 0 && Word(frame.data() + next - 2) != 0) {
      Refuse("request with working counter " + std::to_string(Word(frame.data() + next - 2)));
      return false;
    }
    const bool more = (lengthWord & 0x8000) != 0;
    // Compares both ways: the bit set with nothing behind the datagram fails, and so do trailing
    // bytes with the bit clear.
    if (more != (next < frame.size())) {
      Refuse(more ? "more-datagrams bit on the last datagram" : "bytes behind the last datagram");
      return false;
    }
    if (!more) return true;
    at = next;
  }
}

std::vector<std::size_t> SlaveEmulator::Addressed(std::uint8_t cmd, std::uint16_t adp) {
  const bool autoIncrement = cmd == 1 || cmd == 2;
  // One position only, so that a datagram raises the working counter by one however it is
  // addressed.
  if ((leniency_ & kAnyAddress) != 0) return {0};
  // With ADP 0xFFFF position 0 sees 0xFFFF and position 1 sees 0 after the 16-bit wrap, so
  // position 1 takes it. Slaves that share a station address all take a configured datagram, and
  // the working counter rises by their number.
  std::vector<std::size_t> taken;
  for (std::size_t position = 0; position < stations_.size(); ++position) {
    // Each slave counts ADP up as the datagram passes; the one that sees 0 is addressed.
    const bool mine = autoIncrement ? static_cast<std::uint16_t>(adp + position) == 0 : stations_[position] == adp;
    if (mine) taken.push_back(position);
  }
  return taken;
}

// The caller holds the mutex, as Run does when it calls this or a program that does. The walk has
// no bounds checks of its own and depends on FrameIsSound having proved every length and the final
// clear bit 15.
Bytes SlaveEmulator::Process(const Bytes& frame) {
  if (!FrameIsSound(frame)) return {};
  Bytes answer = frame;
  for (std::size_t at = 2;;) {
    std::uint8_t* d = answer.data() + at;
    ProcessDatagram(d);
    const std::uint16_t lengthWord = Word(d + 6);
    if ((lengthWord & 0x8000) == 0) return answer;
    at += kHeader + (lengthWord & 0x07FF) + 2;
  }
}

void SlaveEmulator::ProcessDatagram(std::uint8_t* d) {
  const std::uint8_t cmd = d[0];
  const std::size_t n = Word(d + 6) & 0x07FF;
  std::uint8_t* data = d + kHeader;
  // Leaves out 3, 6, 9 and everything from 12 on. Such a datagram is noted as refused, and the
  // others in the frame are still processed.
  const bool served = cmd <= 2 || cmd == 4 || cmd == 5 || cmd == 7 || cmd == 8 || cmd == 10 || cmd == 11;
  if (!served) {
    Refuse("command " + std::to_string(cmd) + " not served");
    return;
  }
  if (cmd == 0) return;  // NOP
  const bool logical = cmd == 10 || cmd == 11;
  const bool broadcast = cmd == 7 || cmd == 8;
  const bool read = cmd == 1 || cmd == 4 || cmd == 7 || cmd == 10;
  const bool autoIncrement = cmd == 1 || cmd == 2;
  // Read before the count-up below, because Addressed needs the position as it was sent. A
  // datagram sent with 0xFFFF goes back with 1 after two slaves.
  const std::uint16_t adp = Word(d + 2);
  // Every slave counts the position of an auto-increment datagram up, whether it takes it or not.
  if (autoIncrement) PutWord(d + 2, static_cast<std::uint16_t>(adp + kSlaves));
  std::vector<std::size_t> slaves;
  if (logical || broadcast) {
    for (std::size_t position = 0; position < stations_.size(); ++position) slaves.push_back(position);
  } else {
    slaves = Addressed(cmd, adp);
  }
  if (slaves.empty()) {
    Refuse((autoIncrement ? "no slave at position " : "no slave at station ") + std::to_string(adp));
    return;
  }
  // A logical address fills ADP and ADO together; its low word, in the ADP place, is used directly
  // as the register address.
  const std::size_t address = logical ? Word(d + 2) : Word(d + 4);
  const bool physical = !logical && !broadcast;
  const auto overlaps = [&](std::size_t start, std::size_t size) {
    return address < start + size && start < address + n;
  };
  if (physical && !read && overlaps(mailboxWrite_, writeSize_)) {
    // With any address allowed, the slave answers under the station address the master used;
    // otherwise under that of the first slave that took the datagram.
    const std::uint16_t station = (leniency_ & kAnyAddress) != 0 && !autoIncrement ? adp : stations_[slaves.front()];
    return MailboxWrite(d, station);
  }
  // Only a read that starts exactly at the mailbox takes an answer. Broadcast and logical
  // datagrams are handled as plain register accesses even there.
  if (physical && read && address == mailboxRead_) return MailboxRead(d);
  // A slave's station address is its own; the rest of the register space the slaves share.
  const auto covers = [&](std::size_t reg) { return address <= reg && reg < address + n; };
  // Placed in the shared space just before the copy, so the read returns the address of the first
  // slave that took it; for a broadcast that is position 0.
  if (read && (covers(0x0010) || covers(0x0011))) PutWord(registers_.data() + 0x0010, stations_[slaves.front()]);
  // Stops at the end of the register space: 4 bytes from 0xFFFE move two and leave the other two
  // as they came.
  for (std::size_t i = 0; i < n && address + i < registers_.size(); ++i) {
    if (read) {
      data[i] = registers_[address + i];
    } else {
      registers_[address + i] = data[i];
    }
  }
  // Runs after the copy, as both steps read the new values from the registers. A broadcast write
  // to 0x0010 gives all slaves the same address.
  if (!read && !logical) {
    if (covers(0x0010) || covers(0x0011)) {
      for (const std::size_t position : slaves) stations_[position] = Word(registers_.data() + 0x0010);
    }
    ControllerWrite(address, n);
  }
  // Added to what the request carried, which matters when kAnyWorkingCounter lets a nonzero count
  // in. A broadcast sent with 0 comes back with 2.
  PutWord(data + n, static_cast<std::uint16_t>(Word(data + n) + slaves.size()));
}

// A master's write into the write mailbox: only one from its first byte to its last hands the slave a
// message, as the sync manager's buffer is full only then.
void SlaveEmulator::MailboxWrite(std::uint8_t* d, std::uint16_t station) {
  const std::size_t address = Word(d + 4);
  const std::size_t n = Word(d + 6) & 0x07FF;
  std::uint8_t* data = d + kHeader;
  if (address != mailboxWrite_) {
    Refuse("mailbox write not from its first byte");
    return;
  }
  // Raised before the length check, so a write that starts right but stops short still counts as
  // taken.
  PutWord(data + n, static_cast<std::uint16_t>(Word(data + n) + 1));
  if (n < writeSize_) {
    Refuse("mailbox write short of its last byte: no message");
    return;
  }
  // Set before TakeMessage, because the answers are built inside that call and copy this address
  // into their headers.
  answerAddress_ = fixedAnswerAddress_.value_or(station);
  TakeMessage(Bytes(data, data + writeSize_));
}

void SlaveEmulator::MailboxRead(std::uint8_t* d) {
  const std::size_t n = Word(d + 6) & 0x07FF;
  std::uint8_t* data = d + kHeader;
  if (answers_.empty()) return;
  // With SetEmptyPolls(2) two reads find nothing and the third takes the answer; the count then
  // starts again for the next one. Reads of an empty queue do not use it up.
  if (emptyLeft_ > 0) {
    --emptyLeft_;
    return;
  }
  const Bytes& message = answers_.front();
  // Zeros the whole data area, so nothing the master sent stays behind a short answer. A read
  // shorter than the answer gets its beginning, and the rest is dropped with it.
  std::fill(data, data + n, 0);
  std::copy_n(message.begin(), std::min(message.size(), n), data);
  // `message` refers to the front of the queue, so the pop has to follow the copy.
  answers_.pop_front();
  emptyLeft_ = emptyPolls_;
  PutWord(data + n, static_cast<std::uint16_t>(Word(data + n) + 1));
}

// The mailbox header as a slave checks it (`mailbox` is the whole write mailbox): its length within the
// mailbox and long enough for the protocol's header, channel 0, no reserved bit, a protocol the slave has.
void SlaveEmulator::TakeMessage(const Bytes& mailbox) {
  const std::size_t length = Word(mailbox.data());
  const std::uint8_t type = mailbox[5] & 0x0F;
  // Checked first, as the copy below relies on it. The length does not count the 6 header bytes:
  // in a mailbox of 128 it may be at most 122.
  if (6 + length > mailbox.size()) return MailboxError(kMailboxErrorSize);
  if ((mailbox[4] & 0x3F) != 0) return MailboxError(kMailboxErrorChannel);
  if ((mailbox[5] & 0x80) != 0) return MailboxError(kMailboxErrorSyntax);
  if (type != kCoe && type != kFoe) return MailboxError(kMailboxErrorProtocol);
  // 10 is the CoE header plus an 8-byte SDO, 6 the FoE header with its number. TakeCoe and TakeFoe
  // read fixed offsets on the strength of these minimums.
  if (length < (type == kCoe ? 10u : 6u)) return MailboxError(kMailboxErrorTooShort);
  const Bytes taken(mailbox.begin(), mailbox.begin() + static_cast<std::ptrdiff_t>(6 + length));
  requests_.push_back(taken);
  if (type == kCoe) TakeCoe(taken);
  if (type == kFoe) TakeFoe(taken);
}

void SlaveEmulator::MailboxError(std::uint16_t code) {
  Refuse("mailbox error " + std::to_string(code));
  Bytes body;
  AppendWord(body, 0x0001);  // service: mailbox error
  AppendWord(body, code);
  Answer(0, body);
}

void SlaveEmulator::Answer(std::uint8_t type, const Bytes& body) {
  // Runs 1 to 7 and then back to 1, never 0: 7 % 7 + 1 = 1.
  answerCounter_ = static_cast<std::uint8_t>(answerCounter_ % 7 + 1);
  Bytes message;
  AppendWord(message, static_cast<std::uint32_t>(body.size()));
  AppendWord(message, answerAddress_);
  message.push_back(0);
  // The counter goes above the four type bits: counter 2 with CoE (3) gives 0x23.
  message.push_back(static_cast<std::uint8_t>(answerCounter_ << 4 | type));
  message.insert(message.end(), body.begin(), body.end());
  answers_.push_back(message);
}

void SlaveEmulator::AnswerSdo(const Bytes& service) {
  Bytes body;
  AppendWord(body, 0x3000);  // CoE: SDO response
  body.insert(body.end(), service.begin(), service.end());
  Answer(kCoe, body);
}

// Drops any running transfer in both directions. The index and sub-index come by value, so a
// caller can pass fields of the very download that is reset here.
void SlaveEmulator::AbortSdo(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code) {
  download_.reset();
  upload_.reset();
  Bytes body;
  AppendWord(body, 0x2000);  // CoE: SDO request, as an abort goes either way
  body.push_back(0x80);
  AppendWord(body, index);
  body.push_back(subIndex);
  AppendLong(body, code);
  Answer(kCoe, body);
}

void SlaveEmulator::TakeCoe(const Bytes& m) {
  const std::uint16_t coe = Word(m.data() + 6);
  if ((coe & 0x0E00) != 0) return MailboxError(kMailboxErrorHeader);
  if (coe >> 12 != 2) return MailboxError(kMailboxErrorService);
  const std::uint8_t command = m[8];
  const std::uint16_t index = m.size() >= 12 ? Word(m.data() + 9) : 0;
  const std::uint8_t subIndex = m.size() >= 12 ? m[11] : 0;
  // Common form of the initiate answers: command, index, sub-index, then `four`, which for a
  // normal upload holds the size followed by the first data.
  auto initiateAnswer = [&](std::uint8_t code, const Bytes& four) {
    Bytes service{code};
    AppendWord(service, index);
    service.push_back(subIndex);
    service.insert(service.end(), four.begin(), four.end());
    AnswerSdo(service);
  };
  switch (command >> 5) {
    case 1: {  // initiate download
      if (m.size() < 16) return AbortSdo(index, subIndex, kAbortLength);
      if ((command & 0x02) != 0) {
        // With the size bit set, bits 2 and 3 count the unused bytes: 0x2F leaves 3 of the 4
        // unused and stores one byte. Without it all four count.
        const std::size_t size = (command & 0x01) != 0 ? 4 - ((command >> 2) & 3) : 4;
        objects_[{index, subIndex}] = Bytes(m.begin() + 12, m.begin() + 12 + static_cast<std::ptrdiff_t>(size));
      } else {
        const std::uint32_t size = Long(m.data() + 12);
        const Bytes data(m.begin() + 16, m.end());
        if (data.size() >= size) {
          objects_[{index, subIndex}] = Bytes(data.begin(), data.begin() + size);
        } else {
          // More data is to come. The object keeps its old value until the last segment has
          // arrived and the total size matches.
          download_ = Download{index, subIndex, size, data, 0};
        }
      }
      return initiateAnswer(0x60, {0, 0, 0, 0});
    }
    case 0: {  // download segment
      if (!download_) return AbortSdo(index, subIndex, kAbortUnknownCommand);
      const int toggle = (command >> 4) & 1;
      if (toggle != download_->toggle) return AbortSdo(download_->index, download_->subIndex, kAbortToggle);
      // 9 bytes precede the data: mailbox header 6, CoE header 2, command 1. Only a segment of the
      // minimum 7 bytes can have unused ones: command 0x09 marks 4 unused, so 3 are taken.
      std::size_t size = m.size() - 9;
      if (size == 7) size -= (command >> 1) & 7;
      download_->data.insert(download_->data.end(), m.begin() + 9, m.begin() + 9 + static_cast<std::ptrdiff_t>(size));
      download_->toggle ^= 1;
      if ((command & 1) != 0) {
        if (download_->data.size() != download_->size)
          return AbortSdo(download_->index, download_->subIndex, kAbortLength);
        objects_[{download_->index, download_->subIndex}] = download_->data;
        download_.reset();
      }
      // Returns the toggle bit of the request, 0x20 or 0x30. The local copy is used because
      // download_ may be gone by now.
      return AnswerSdo({static_cast<std::uint8_t>(0x20 | toggle << 4), 0, 0, 0, 0, 0, 0, 0});
    }
    case 2: {  // initiate upload
      // Complete access (bit 4): the sub-indices from 0 on, one after the other.
      const std::uint8_t complete = command & 0x10;
      Bytes whole;
      if (complete != 0) {
        for (auto it = objects_.lower_bound({index, 0}); it != objects_.end() && it->first.first == index; ++it)
          whole.insert(whole.end(), it->second.begin(), it->second.end());
      }
      const auto found = objects_.find({index, subIndex});
      if (complete == 0 && found == objects_.end()) return AbortSdo(index, subIndex, kAbortNoObject);
      if (complete != 0 && whole.empty()) return AbortSdo(index, subIndex, kAbortNoObject);
      const Bytes& value = complete != 0 ? whole : found->second;
      // Values of up to 4 bytes travel in the answer itself: 2 bytes give 0x43 | 2 << 2 = 0x4B,
      // padded with zeros.
      if (value.size() <= 4) {
        Bytes four = value;
        four.resize(4, 0);
        return initiateAnswer(static_cast<std::uint8_t>(0x43 | complete | (4 - value.size()) << 2), four);
      }
      // 16 bytes go to the mailbox, CoE and SDO headers with the size. From a mailbox of 128 a
      // 200-byte object sends 112 bytes here and leaves 88 for a segment.
      const std::size_t chunk = std::min(value.size(), readSize_ - 16);
      Bytes four;
      AppendLong(four, static_cast<std::uint32_t>(value.size()));
      four.insert(four.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(chunk));
      if (chunk < value.size()) upload_ = Upload{value, chunk, 0};
      return initiateAnswer(static_cast<std::uint8_t>(0x41 | complete), four);
    }
    case 3: {  // upload segment
      if (!upload_) return AbortSdo(index, subIndex, kAbortUnknownCommand);
      const int toggle = (command >> 4) & 1;
      if (toggle != upload_->toggle) return AbortSdo(0, 0, kAbortToggle);
      const std::size_t rest = upload_->data.size() - upload_->offset;
      const std::size_t chunk = std::min(rest, readSize_ - 9);
      const bool last = chunk == rest;
      // A segment has at least 7 data bytes on the wire. A last one with 3 is padded by 4 and
      // carries the command 4 << 1 | 1 = 0x09, plus the toggle bit.
      const std::size_t unused = chunk < 7 ? 7 - chunk : 0;
      Bytes service{static_cast<std::uint8_t>(toggle << 4 | unused << 1 | (last ? 1 : 0))};
      const auto from = upload_->data.begin() + static_cast<std::ptrdiff_t>(upload_->offset);
      service.insert(service.end(), from, from + static_cast<std::ptrdiff_t>(chunk));
      service.resize(service.size() + unused, 0);
      upload_->offset += chunk;
      upload_->toggle ^= 1;
      // Only after the data has been copied into `service`, since `from` points into the upload.
      if (last) upload_.reset();
      return AnswerSdo(service);
    }
    case 4:  // abort: ends any transfer, no answer
      download_.reset();
      upload_.reset();
      return;
    default: return AbortSdo(index, subIndex, kAbortUnknownCommand);
  }
}

// Needs an open foeRead_. Serves both the first packet after a read request and those that follow
// an acknowledgement; packet numbers start at 1.
void SlaveEmulator::SendFoeData() {
  FoeRead& read = *foeRead_;
  const std::size_t packet = readSize_ - 12;
  const std::size_t chunk = std::min(packet, read.data.size() - read.offset);
  ++read.packet;
  Bytes body{kFoeData, 0};
  AppendLong(body, read.packet);
  const auto from = read.data.begin() + static_cast<std::ptrdiff_t>(read.offset);
  body.insert(body.end(), from, from + static_cast<std::ptrdiff_t>(chunk));
  read.offset += chunk;
  // Only a packet that is not full ends the file, so 232 bytes with packets of 116 go out as 116,
  // 116 and an empty one.
  read.lastSent = chunk < packet;
  Answer(kFoe, body);
}

void SlaveEmulator::TakeFoe(const Bytes& m) {
  if (m[7] != 0) return MailboxError(kMailboxErrorHeader);
  const std::uint8_t opCode = m[6];
  // Its meaning depends on the opcode. It is used as the packet number of data and
  // acknowledgements and ignored in read and write requests. `rest` is the file name or the data.
  const std::uint32_t number = Long(m.data() + 8);
  const Bytes rest(m.begin() + 12, m.end());
  auto error = [&](std::uint32_t code, const std::string& text) {
    Bytes body{kFoeError, 0};
    AppendLong(body, code);
    body.insert(body.end(), text.begin(), text.end());
    Answer(kFoe, body);
  };
  auto ack = [&](std::uint32_t packet) {
    Bytes body{kFoeAck, 0};
    AppendLong(body, packet);
    Answer(kFoe, body);
  };
  switch (opCode) {
    case kFoeRead: {
      const auto found = files_.find(std::string(rest.begin(), rest.end()));
      if (found == files_.end()) return error(kFoeNotFound, "not found");
      // Works on a copy of the file, so a later SetFile does not disturb the transfer. A new
      // request replaces a read still open.
      foeRead_ = FoeRead{found->second, 0, 0, false};
      return SendFoeData();
    }
    case kFoeAck:
      // An acknowledgement for another packet, such as a repeated one, gets no answer and moves
      // nothing.
      if (!foeRead_ || number != foeRead_->packet) return;
      if (foeRead_->lastSent) {
        foeRead_.reset();
        return;
      }
      return SendFoeData();
    case kFoeWrite:
      if (foeBusy_ > 0) {
        --foeBusy_;
        Bytes body{kFoeBusy, 0};
        AppendWord(body, 1);   // done
        AppendWord(body, 10);  // entire
        const std::string text = "busy";
        body.insert(body.end(), text.begin(), text.end());
        return Answer(kFoe, body);
      }
      // The name is kept until the last packet; File() shows the old content until then. Packet
      // number 0 acknowledges the request itself.
      foeWrite_ = FoeWrite{std::string(rest.begin(), rest.end()), {}, 0};
      return ack(0);
    case kFoeData:
      if (!foeWrite_) return error(kFoeIllegal, "no write open");
      if (number != foeWrite_->packet + 1) return error(kFoePacketNumber, "unexpected packet");
      // The packet is neither stored nor counted, so the master has to send the same number again.
      if (foeBusyData_ > 0) {
        --foeBusyData_;
        Bytes body{kFoeBusy, 0};
        AppendWord(body, 1);
        AppendWord(body, 10);
        return Answer(kFoe, body);
      }
      foeWrite_->packet = number;
      foeWrite_->data.insert(foeWrite_->data.end(), rest.begin(), rest.end());
      // A packet that is not full ends the write. With a mailbox of 128, content that is a
      // multiple of 116 bytes needs an empty last packet.
      if (rest.size() < writeSize_ - 12) {
        files_[foeWrite_->name] = foeWrite_->data;
        foeWrite_.reset();
      }
      return ack(number);
    case kFoeError:
      foeRead_.reset();
      foeWrite_.reset();
      return;
    default: return error(kFoeNotDefined, "unknown opcode");
  }
}

void SlaveEmulator::Run() {
  Bytes frame(2048);
  int number = 0;
  while (!stop_) {
    pollfd wait{socket_, POLLIN, 0};
    // The timeout of 20 ms lets the loop notice stop_ while no frames arrive.
    if (::poll(&wait, 1, 20) <= 0) continue;
    const ssize_t got = ::recv(socket_, frame.data(), frame.size(), 0);
    if (got <= 0) continue;
    const Bytes received(frame.begin(), frame.begin() + got);
    std::vector<Bytes> answers;
    {
      std::lock_guard guard(mutex_);
      // The emulator hears its own broadcasts as well: those are no frames of the master.
      auto own = std::find(sent_.begin(), sent_.end(), received);
      if (own != sent_.end()) {
        // One entry is removed per echo, so an equal frame that the master sends later is still
        // taken as its own.
        sent_.erase(own);
        continue;
      }
      frames_.push_back(received);
      korvel::testing::CaptureWire("ethercat", received);
      answers = program_ ? program_(received, number) : std::vector<Bytes>{Process(received)};
      // Counts only the master's frames, from 0, so a program sees the same numbering as the
      // positions in Frames().
      ++number;
      // Noted before the sending, which happens after the lock is released; an empty answer is
      // silence and leaves no echo to wait for.
      for (const Bytes& answer : answers) {
        if (!answer.empty()) sent_.push_back(answer);
      }
    }
    for (const Bytes& answer : answers) {
      if (!answer.empty()) Send(answer);
    }
  }
}

void SlaveEmulator::Inject(const Bytes& frame) {
  {
    // Noted before it is sent: the receiving thread could otherwise hear the frame first and
    // record it as one of the master's.
    std::lock_guard guard(mutex_);
    sent_.push_back(frame);
  }
  Send(frame);
}

// Sends to the port the emulator itself is bound to, which the master shares, so both can receive
// the broadcast. broadcast_ is already in network byte order; the port is not.
void SlaveEmulator::Send(const Bytes& bytes) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = broadcast_;
  target.sin_port = htons(port_);
  ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
}

}  // namespace korvel::testing
