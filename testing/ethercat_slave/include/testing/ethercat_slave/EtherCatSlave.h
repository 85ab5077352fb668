#pragma once
// A short chain of EtherCAT slaves behind a UDP socket, for the tests. It takes the broadcast frame
// (two-byte EtherCAT frame header, then the datagrams), processes every datagram as the chain would and
// broadcasts the frame back:
//   - one register space of 64 KiB: reads fill the data area, writes store it; every datagram raises
//     the working counter by kSlaves, auto-increment datagrams count ADP up by kSlaves;
//   - a mailbox at two addresses (kMailboxWrite and kMailboxRead unless SetMailboxAreas moves them, as a
//     master's sync manager configuration would): a physical write of the write address hands one mailbox message to
//     the slave (working counter + 1); a physical read of the read address takes the oldest answer the slave
//     has (working counter + 1) or, while the mailbox is empty, leaves the datagram as it came (working
//     counter unchanged). SetEmptyPolls makes the mailbox look empty for that many reads per answer.
//   - the slave controller's registers: AL control (0x0120) moves AL status (0x0130) to the requested
//     state (INIT 1, PREOP 2, BOOT 3, SAFEOP 4, OP 8), or leaves it with the error indication bit 0x10 for
//     another value or a state made unreachable with RefuseState; starting state INIT. An EEPROM read
//     command (0x0502 with the read bit, word address at 0x0504) puts two words at 0x0508 and clears the
//     read bit;
//   - answers carry the mailbox address field of the request they answer;
//   - behind the mailbox a CoE SDO server (expedited, normal and segmented download and upload, uploads
//     with complete access of the sub-indices one after the other, aborts
//     with their CiA codes) and a FoE server (read and write of named files, "busy" answers to a write
//     request, an error answer for a file it does not have).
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
  static constexpr std::uint32_t kFoeNotFound = 0x8001;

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

  // What the chain makes of a frame (header included).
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
  void TakeMessage(const Bytes& message);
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
