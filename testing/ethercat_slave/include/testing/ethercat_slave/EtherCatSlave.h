#pragma once
// A short chain of EtherCAT slaves behind a UDP socket, for the tests. It takes the broadcast frame
// (two-byte EtherCAT frame header, then the datagrams), processes every datagram as the chain would and
// broadcasts the frame back. The slaves are strict as devices are:
//   - a frame whose header is not of type 1 with the length of its datagrams, whose datagrams do not end
//     exactly where the last one (bit 15 of the length word clear) says, whose length words carry
//     reserved or circulating bits, or whose datagrams carry a working counter other than 0 is not
//     answered at all;
//   - the slaves serve NOP and the eight commands APRD, APWR, FPRD, FPWR, BRD, BWR, LRD and LWR; a
//     datagram of any other code passes them untouched;
//   - an auto-increment datagram is taken by the slave at its position (ADP 0, 0xFFFF, ...), a configured
//     one by every slave whose station address (register 0x0010) equals ADP; each slave that takes a
//     datagram raises its working counter by one, broadcast and logical datagrams by one per slave; ADP
//     of an auto-increment datagram comes back counted up by every slave it passed. A datagram no slave
//     takes comes back as it went. Position 0 starts with station address 0x1001, position 1 with 0 (as
//     after power-on);
//   - the slaves present one register space of 64 KiB (apart from their station addresses): reads fill
//     the data area, writes store it;
//   - a mailbox at two addresses (kMailboxWrite and kMailboxRead unless SetMailboxAreas moves them, as a
//     master's sync manager configuration would): a physical write that starts at the write mailbox's
//     first byte and reaches its last byte hands one mailbox message to the slave (working counter + 1);
//     one that starts elsewhere in it is not taken, one that stops short of its last byte is stored but
//     hands no message over. A physical read of the read address takes the oldest answer the slave has
//     (working counter + 1) or, while the mailbox is empty, leaves the datagram as it came (working
//     counter unchanged). SetEmptyPolls makes the mailbox look empty for that many reads per answer;
//   - the mailbox header is checked as a slave does: a message longer than the mailbox, too short for
//     its protocol, on another channel, of a protocol other than CoE and FoE, of a CoE service other than
//     an SDO request or with reserved header bits set is answered with a mailbox error message (type 0,
//     service 1, the code below);
//   - answers carry the slave's own mailbox address (its station address unless SetAnswerMailboxAddress
//     fixes one) and a counter running 1 to 7;
//   - the slave controller's registers: AL control (0x0120) moves AL status (0x0130) to the requested
//     state (INIT 1, PREOP 2, BOOT 3, SAFEOP 4, OP 8), or leaves it with the error indication bit 0x10 for
//     another value or a state made unreachable with RefuseState; starting state INIT. An EEPROM read
//     command (0x0502 with the read bit, word address at 0x0504) puts two words at 0x0508 and clears the
//     read bit;
//   - behind the mailbox a CoE SDO server (expedited, normal and segmented download and upload, uploads
//     with complete access of the sub-indices one after the other, aborts
//     with their CiA codes) and a FoE server (read and write of named files, "busy" answers to a write
//     request, an error answer for a file it does not have).
// What the chain refuses is listed by Refusals(). A test that needs a behaviour a device does not have
// switches it on with SetLeniency and says why.
// The emulator's frame code is written apart from the product's, from the wire layouts, so the two
// check each other. A test may replace the answers to a frame (hostile answers, silence).
#include <atomic>
#include <cstdint>
#include <deque>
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

class SlaveEmulator {
 public:
  static constexpr std::uint16_t kSlaves = 2;
  static constexpr std::uint16_t kMailboxWrite = 0x1000;
  static constexpr std::uint16_t kMailboxRead = 0x1080;
  // Bytes of each mailbox: the longest message the slave takes or gives, headers included.
  static constexpr std::size_t kMailboxSize = 128;
  // Data bytes of a full FoE packet: the mailbox less the mailbox, FoE and packet number headers.
  static constexpr std::size_t kFoePacket = kMailboxSize - 12;

  static constexpr std::uint32_t kAbortToggle = 0x05030000;
  static constexpr std::uint32_t kAbortUnknownCommand = 0x05040001;
  static constexpr std::uint32_t kAbortNoObject = 0x06020000;
  static constexpr std::uint32_t kAbortLength = 0x06070010;
  static constexpr std::uint32_t kFoeNotDefined = 0x8000;
  static constexpr std::uint32_t kFoeNotFound = 0x8001;
  static constexpr std::uint32_t kFoeIllegal = 0x8004;
  static constexpr std::uint32_t kFoePacketNumber = 0x8005;

  // Codes of the mailbox error message.
  static constexpr std::uint16_t kMailboxErrorSyntax = 0x0001;
  static constexpr std::uint16_t kMailboxErrorProtocol = 0x0002;
  static constexpr std::uint16_t kMailboxErrorChannel = 0x0003;
  static constexpr std::uint16_t kMailboxErrorService = 0x0004;
  static constexpr std::uint16_t kMailboxErrorHeader = 0x0005;
  static constexpr std::uint16_t kMailboxErrorTooShort = 0x0006;
  static constexpr std::uint16_t kMailboxErrorSize = 0x0008;

  // Behaviours no device has, for a test that needs one on purpose (flags).
  static constexpr unsigned kStrict = 0;
  // Every position and station address reaches the device, once.
  static constexpr unsigned kAnyAddress = 1;
  // Requests may carry a working counter; it comes back raised as usual.
  static constexpr unsigned kAnyWorkingCounter = 2;

  // Answers to one received frame (EtherCAT header included); empty for silence. Runs under the
  // emulator's lock: it may call Process, nothing else of the emulator.
  using Program = std::function<std::vector<Bytes>(const Bytes& frame, int frameNumber)>;

  // Answers go to `broadcastAddress` (IPv4, network byte order; 0: 127.255.255.255 on the loopback
  // device). The socket belongs to the network namespace of the constructing thread.
  explicit SlaveEmulator(std::uint32_t broadcastAddress = 0);
  ~SlaveEmulator();
  SlaveEmulator(const SlaveEmulator&) = delete;
  SlaveEmulator& operator=(const SlaveEmulator&) = delete;

  bool Ok() const { return ok_; }
  void SetLeniency(unsigned leniency);
  void SetStationAddress(std::size_t position, std::uint16_t station);
  // The mailbox address of the slave's answers; without one, the station address of the slave that took
  // the request.
  void SetAnswerMailboxAddress(std::optional<std::uint16_t> address);
  // What the chain refused, in order, in words.
  std::vector<std::string> Refusals();
  unsigned short Port() const { return port_; }
  void SetProgram(Program program);
  // The frames of the master, in the order they came.
  std::vector<Bytes> Frames();
  Bytes Register(std::size_t address, std::size_t count);
  void SetRegister(std::size_t address, const Bytes& bytes);
  void SetEmptyPolls(int polls);
  // Moves the mailbox: writes to `write` hand messages to the slave, reads of `read` take its answers. The
  // sizes (headers included) bound the SDO segments and FoE packets the slave sends (`readSize`) and
  // tell the last FoE packet it receives (shorter than `writeSize` less 12).
  void SetMailboxAreas(std::uint16_t write, std::size_t writeSize, std::uint16_t read, std::size_t readSize);
  // EEPROM words for the EEPROM interface.
  void SetEepromWord(std::uint16_t address, std::uint16_t value);
  // A state the slave does not reach: a request for it sets the error indication instead.
  void RefuseState(std::uint8_t state);
  // FoE data answers to a write that are "busy" before the slave takes the packet.
  void SetFoeBusyData(int answers);
  void SetObject(std::uint16_t index, std::uint8_t subIndex, Bytes value);
  Bytes Object(std::uint16_t index, std::uint8_t subIndex);
  void SetFile(const std::string& name, Bytes content);
  Bytes File(const std::string& name);
  // Write requests answered "busy" before the slave takes one.
  void SetFoeBusyAnswers(int answers);
  // Mailbox messages the slave received, in order.
  std::vector<Bytes> MailboxRequests();

  // What the chain makes of a frame (header included); empty when it does not answer it.
  Bytes Process(const Bytes& frame);
  // Puts a frame on the wire now, as a late answer would come (the emulator does not hear it itself).
  void Inject(const Bytes& frame);

 private:
  struct Download {
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    std::uint32_t size = 0;
    Bytes data;
    int toggle = 0;
  };
  struct Upload {
    Bytes data;
    std::size_t offset = 0;
    int toggle = 0;
  };
  struct FoeRead {
    Bytes data;
    std::uint32_t packet = 0;
    std::size_t offset = 0;
    bool lastSent = false;
  };
  struct FoeWrite {
    std::string name;
    Bytes data;
    std::uint32_t packet = 0;
  };

  void Run();
  void Send(const Bytes& bytes);
  void Refuse(std::string what);
  bool FrameIsSound(const Bytes& frame);
  // The positions of the slaves a physical datagram addresses.
  std::vector<std::size_t> Addressed(std::uint8_t cmd, std::uint16_t adp);
  void ProcessDatagram(std::uint8_t* d);
  void MailboxWrite(std::uint8_t* d, std::uint16_t station);
  void MailboxRead(std::uint8_t* d);
  void TakeMessage(const Bytes& message);
  void MailboxError(std::uint16_t code);
  void TakeCoe(const Bytes& message);
  void TakeFoe(const Bytes& message);
  void Answer(std::uint8_t type, const Bytes& body);
  void AnswerSdo(const Bytes& service);
  void AbortSdo(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code);
  void SendFoeData();
  void ControllerWrite(std::size_t address, std::size_t count);

  int socket_ = -1;
  bool ok_ = false;
  unsigned short port_ = 0;
  std::uint32_t broadcast_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Program program_;
  std::vector<Bytes> frames_;
  std::vector<Bytes> sent_;
  Bytes registers_;
  std::deque<Bytes> answers_;
  std::vector<Bytes> requests_;
  std::vector<std::string> refusals_;
  unsigned leniency_ = kStrict;
  std::vector<std::uint16_t> stations_{0x1001, 0x0000};
  std::optional<std::uint16_t> fixedAnswerAddress_;
  std::uint8_t answerCounter_ = 0;
  std::uint16_t mailboxWrite_ = kMailboxWrite;
  std::uint16_t mailboxRead_ = kMailboxRead;
  std::uint16_t answerAddress_ = 0;
  std::size_t writeSize_ = kMailboxSize;
  std::size_t readSize_ = kMailboxSize;
  int foeBusyData_ = 0;
  std::map<std::uint16_t, std::uint16_t> eeprom_;
  std::uint8_t refusedState_ = 0;
  int emptyPolls_ = 0;
  int emptyLeft_ = 0;
  std::map<std::pair<std::uint16_t, std::uint8_t>, Bytes> objects_;
  std::map<std::string, Bytes> files_;
  int foeBusy_ = 0;
  std::optional<Download> download_;
  std::optional<Upload> upload_;
  std::optional<FoeRead> foeRead_;
  std::optional<FoeWrite> foeWrite_;
  std::thread thread_;
};

}  // namespace korvel::testing
