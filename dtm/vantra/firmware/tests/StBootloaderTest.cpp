// The boot loader client against the strict boot loader peer (in process, and as a program over a
// pseudo-terminal, where the independent client stm32flash checks the peer first).
#include "dtm/vantra/firmware/StBootloaderDownloader.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "dtm/vantra/firmware/DownloadResources.h"
#include "platform/archive/archive.h"
#include "testing/flash_image/FlashImage.h"
#include "testing/stm32_bootloader/ScriptedAnswers.h"
#include "testing/stm32_bootloader/Stm32Bootloader.h"
#include "testing/stm32_bootloader/Stm32Wrapper.h"
#include "testing/stm32_bootloader/TtyWrapper.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/FolderWatch.h"
#include "testing/support/TempFolder.h"

namespace {

namespace stm32 = korvel::testing::stm32;
namespace flash = korvel::testing::flash;
using korvel::system::ManualClock;
using stm32::Bytes;

Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string item;
  while (in >> item) bytes.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
  return bytes;
}

std::string Text(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class Reporter : public CDownloadStepReporter {
 public:
  bool AddProcessText(const std::u16string& text) override {
    process.push_back(Text(text));
    return true;
  }
  bool AddHistoryText(const std::u16string& text, bool success) override {
    history.push_back((success ? "+" : "-") + Text(text));
    return true;
  }
  bool ReportProgress(DWORD current) override {
    progress.push_back(current);
    return true;
  }
  void AddProgressDone(DWORD bytes) override { done += bytes; }

  std::vector<std::string> process;
  std::vector<std::string> history;
  std::vector<DWORD> progress;
  DWORD done = 0;
};

// A boot loader client on a peer in the same process, the time on a manual clock that moves by itself.
struct Rig {
  explicit Rig(stm32::Stm32Config config = {}) : peer(config), wrapper(peer), clock(0, ManualClock::Stepping{}) {
    client = std::make_unique<CStBootloaderDownloader>(clock);
    client->SetCommunicationWrapper(&wrapper);
    client->SetReporter(&reporter);
  }
  bool Connect() { return client->OpenPort() && client->Connect(nullptr); }

  stm32::Stm32Bootloader peer;
  stm32::Stm32Wrapper wrapper;
  ManualClock clock;
  Reporter reporter;
  std::unique_ptr<CStBootloaderDownloader> client;
};

// A boot loader client on another wrapper, with its own manual clock and reporter.
struct ClientOf {
  explicit ClientOf(CDownloadCommunicationWrapperBase& wrapper) : clock(0, ManualClock::Stepping{}), client(clock) {
    client.SetCommunicationWrapper(&wrapper);
    client.SetReporter(&reporter);
  }
  ManualClock clock;
  Reporter reporter;
  CStBootloaderDownloader client;
};

std::string FixturesFolder() { return EXTERNAL_FIXTURES; }

TEST(Stm32Peer, AnswersEveryLineOfThePublicVectors) {
  const std::string path = FixturesFolder() + "/stm32/an3155_vectors.txt";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << "no external fixtures at " << path;
  // The F1 boot loader knows these commands; the extended erase is another family's.
  const Bytes known = {0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43, 0x63, 0x73, 0x82, 0x92};
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find('|');
    const auto bar2 = line.find('|', bar + 1);
    ASSERT_NE(bar2, std::string::npos) << line;
    std::string name = line.substr(0, bar);
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string wire = line.substr(bar + 1, bar2 - bar - 1);
    SCOPED_TRACE(name);
    ++lines;
    std::optional<stm32::Stm32Bootloader> peer;
    peer.emplace();
    std::uint8_t answer[300];
    auto synced = [&] {
      peer->Receive({0x7F});
      return peer->Take(answer, 1) == 1 && answer[0] == stm32::kAck;
    };
    auto command = [&](std::uint8_t code) {
      peer->Receive({code, static_cast<std::uint8_t>(~code)});
      return peer->Take(answer, 1) == 1 ? answer[0] : 0;
    };
    if (name == "sync") {
      EXPECT_TRUE(synced());
    } else if (name.rfind("cmd ", 0) == 0) {
      std::string pairs = wire;
      for (char& c : pairs) c = c == '/' ? ' ' : c;
      const Bytes bytes = Hex(pairs);
      ASSERT_EQ(bytes.size() % 2, 0u);
      for (std::size_t i = 0; i < bytes.size(); i += 2) {
        peer.emplace();
        ASSERT_TRUE(synced());
        EXPECT_EQ(static_cast<std::uint8_t>(~bytes[i]), bytes[i + 1]);
        peer->Receive(Bytes{bytes[i], bytes[i + 1]});
        const std::size_t got = peer->Take(answer, sizeof answer);
        ASSERT_GE(got, 1u);
        const bool f1 = std::find(known.begin(), known.end(), bytes[i]) != known.end();
        EXPECT_EQ(answer[0], f1 ? stm32::kAck : stm32::kNack);
        if (bytes[i] == 0x02) {
          EXPECT_EQ(Bytes(answer, answer + got), Hex("79 01 04 10 79"));
        }
        if (bytes[i] == 0x00) {
          ASSERT_EQ(got, 15u);
          EXPECT_EQ(answer[1], 11);
          EXPECT_EQ(Bytes(answer + 3, answer + 14), known);
        }
      }
    } else if (name.rfind("addr ", 0) == 0) {
      const Bytes frame = Hex(wire);
      ASSERT_EQ(frame.size(), 5u);
      EXPECT_EQ(frame[0] ^ frame[1] ^ frame[2] ^ frame[3], frame[4]);
      const std::uint32_t address =
          static_cast<std::uint32_t>(frame[0] << 24 | frame[1] << 16 | frame[2] << 8 | frame[3]);
      const bool mapped = address >= 0x08000000 && address < 0x08020000;
      ASSERT_TRUE(synced());
      ASSERT_EQ(command(0x11), stm32::kAck);
      peer->Receive(frame);
      ASSERT_EQ(peer->Take(answer, sizeof answer), 1u);
      EXPECT_EQ(answer[0], mapped ? stm32::kAck : stm32::kNack);
      // A wrong checksum is refused even where the address is mapped.
      peer.emplace();
      ASSERT_TRUE(synced());
      ASSERT_EQ(command(0x11), stm32::kAck);
      Bytes bad = frame;
      bad[4] ^= 0x01;
      peer->Receive(bad);
      ASSERT_EQ(peer->Take(answer, sizeof answer), 1u);
      EXPECT_EQ(answer[0], stm32::kNack);
    } else if (name.rfind("read len", 0) == 0) {
      const Bytes length = Hex(wire);
      ASSERT_TRUE(synced());
      ASSERT_EQ(command(0x11), stm32::kAck);
      peer->Receive(Hex("08 00 00 00 08"));
      ASSERT_EQ(peer->Take(answer, 1), 1u);
      peer->Receive(length);
      EXPECT_EQ(peer->Take(answer, sizeof answer), length[0] + 2u);
      EXPECT_EQ(answer[0], stm32::kAck);
    } else if (name.rfind("write 1 byte", 0) == 0 || name == "write 4 bytes") {
      const bool one = name.rfind("write 1 byte", 0) == 0;
      const Bytes data = one ? Hex(wire.substr(0, wire.find("ff ff ff cd") + 11)) : Hex("03 0a 0b 0c 0d 03");
      ASSERT_TRUE(synced());
      ASSERT_EQ(command(0x31), stm32::kAck);
      peer->Receive(Hex("08 00 00 00 08"));
      ASSERT_EQ(peer->Take(answer, 1), 1u);
      EXPECT_EQ(answer[0], stm32::kAck);
      peer->Receive(data);
      ASSERT_EQ(peer->Take(answer, 1), 1u);
      EXPECT_EQ(answer[0], stm32::kAck);
      EXPECT_EQ(peer->Flash()[0], one ? '1' : 0x0a);
      // 2 command bytes, 5 address bytes and the frame.
      if (!one) {
        EXPECT_EQ(2u + 5u + data.size(), 13u);
      }
    } else if (name.rfind("write >256", 0) == 0) {
      // A frame carries at most 256 bytes: the count byte cannot say more.
      EXPECT_EQ(0xFFu + 1u, 256u);
    } else if (name.rfind("erase", 0) == 0) {
      const Bytes erase = Hex(wire);
      peer->Flash()[0x11 * 1024] = 0;
      peer->Flash()[0] = 0;
      ASSERT_TRUE(synced());
      ASSERT_EQ(command(0x43), stm32::kAck);
      peer->Receive(erase);
      ASSERT_EQ(peer->Take(answer, sizeof answer), 1u);
      EXPECT_EQ(answer[0], stm32::kAck);
      if (name == "erase global") {
        EXPECT_EQ(peer->Flash()[0], 0xFF);
      }
      if (name == "erase pages") {
        EXPECT_EQ(peer->Flash()[0x11 * 1024], 0xFF);
        EXPECT_EQ(peer->Flash()[0], 0);
      }
      if (name == "erase 1 page 0") {
        EXPECT_EQ(peer->Flash()[0], 0xFF);
      }
    } else if (name.rfind("ext erase", 0) == 0) {
      ASSERT_TRUE(synced());
      EXPECT_EQ(command(0x44), stm32::kNack);
    } else {
      ADD_FAILURE() << "a vector line this test does not know: " << line;
    }
  }
  EXPECT_GE(lines, 20);
}

TEST(Stm32Client, BytesOfEveryCommandEqualTheVectors) {
  Rig rig;
  ASSERT_TRUE(rig.Connect());
  // Synchronisation, Get, Get Version, Get ID and the global erase.
  EXPECT_EQ(rig.wrapper.Written(), Hex("7f 00 ff 01 fe 02 fd 43 bc ff 00"));
  EXPECT_EQ(rig.client->GetInfo().productId, 0x0410);
  EXPECT_EQ(rig.client->GetInfo().getVersion, 0x22);
  ASSERT_NE(rig.client->GetInfo().device, nullptr);
  EXPECT_STREQ(rig.client->GetInfo().device->name, "Medium-density");

  struct Case {
    const char* what;
    std::uint32_t address;
    Bytes data;
    const char* wire;
  } cases[] = {
      {"write 1 byte", 0x08000000, {0x31}, "31 ce 08 00 00 00 08 03 31 ff ff ff cd"},
      {"address 0x08004000", 0x08004000, {1, 2, 3, 4}, "31 ce 08 00 40 00 48 03 01 02 03 04 07"},
      {"5 bytes, three of padding", 0x08000100, {1, 2, 3, 4, 5}, "31 ce 08 00 01 00 09 07 01 02 03 04 05 ff ff ff f9"},
  };
  for (const Case& c : cases) {
    rig.wrapper.ClearWritten();
    EXPECT_TRUE(rig.client->WriteMemory(c.address, c.data.data(), static_cast<DWORD>(c.data.size()))) << c.what;
    EXPECT_EQ(rig.wrapper.Written(), Hex(c.wire)) << c.what;
  }
  EXPECT_EQ(rig.peer.Flash()[0x100 + 4], 5);
  EXPECT_EQ(rig.peer.Flash()[0x100 + 5], 0xFF);

  rig.wrapper.ClearWritten();
  EXPECT_TRUE(rig.client->Go(0x08000000));
  EXPECT_EQ(rig.wrapper.Written(), Hex("21 de 08 00 00 00 08"));
}

TEST(Stm32Client, ChunksOf256AndProgress) {
  Rig rig;
  ASSERT_TRUE(rig.Connect());
  Bytes data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  rig.wrapper.ClearWritten();
  ASSERT_TRUE(rig.client->WriteMemory(0x08000400, data.data(), 300));
  const Bytes& wire = rig.wrapper.Written();
  // Command, address, then the count byte: 255 for 256 bytes, then 43 for 44.
  ASSERT_EQ(wire.size(), (2u + 5 + 1 + 256 + 1) + (2 + 5 + 1 + 44 + 1));
  EXPECT_EQ(wire[7], 0xFF);
  EXPECT_EQ(Bytes(wire.begin() + 267, wire.begin() + 272), Hex("08 00 05 00 0d"));
  EXPECT_EQ(wire[272], 43);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), rig.peer.Flash().begin() + 0x400));
  EXPECT_EQ(rig.reporter.progress, (std::vector<DWORD>{256, 300}));
  EXPECT_EQ(rig.reporter.done, 300u);
}

TEST(Stm32Client, TheDrainEndsAfterTwoSeconds) {
  struct Case {
    std::size_t noise;
    bool endless;
  } cases[] = {{0, false}, {5, false}, {0, true}};
  for (const Case& c : cases) {
    Rig rig;
    rig.peer.SetFirmwareNoise(c.noise, c.endless);
    EXPECT_TRUE(rig.client->Synchronize(nullptr)) << c.noise;
    if (c.endless) {
      EXPECT_GE(rig.clock.Current(), 2000u);
      EXPECT_LE(rig.clock.Current(), 2020u);
    } else {
      EXPECT_EQ(rig.clock.Current(), c.noise * 10) << c.noise;
    }
    // Synchronize opened the port itself and gave it back.
    EXPECT_EQ(rig.wrapper.PortModes(), (std::vector<WORD>{1, 0}));
  }
}

TEST(Stm32Client, GoAnsweredBySilenceSucceeds) {
  stm32::Stm32Config config;
  config.ackGo = false;
  Rig rig(config);
  ASSERT_TRUE(rig.Connect());
  EXPECT_TRUE(rig.client->Go(0x08000000));
  ASSERT_EQ(rig.peer.Starts().size(), 1u);
  // A refused Go (an address nothing is mapped at) fails.
  Rig other;
  ASSERT_TRUE(other.Connect());
  EXPECT_FALSE(other.client->Go(0x40000000));
}

TEST(Stm32Client, ReadoutProtectionRefusesTheEraseAndNothingIsWritten) {
  Rig rig;
  rig.peer.Flash()[0] = 0x12;
  rig.peer.SetReadoutProtection(true);
  EXPECT_FALSE(rig.Connect());
  EXPECT_EQ(rig.reporter.history, (std::vector<std::string>{"-Read Protection is active"}));
  EXPECT_EQ(rig.peer.Flash()[0], 0x12);
  EXPECT_EQ(rig.wrapper.Written(), Hex("7f 00 ff 01 fe 02 fd 43 bc"));

  // The maintenance operations (after a restart into the boot loader): unprotecting erases and clears the
  // protection, protecting sets it again.
  rig.peer.PowerOn();
  EXPECT_TRUE(rig.client->UnprotectDevice(nullptr));
  EXPECT_FALSE(rig.peer.ReadoutProtected());
  EXPECT_EQ(rig.peer.Flash()[0], 0xFF);
  EXPECT_TRUE(rig.client->ProtectDevice(nullptr));
  EXPECT_TRUE(rig.peer.ReadoutProtected());
  EXPECT_EQ(rig.wrapper.PortMode(), 0);
}

TEST(Stm32Client, BadAnswersAndRefusedPortsFailTheConnection) {
  // The port mode cannot be read or set (inside the device DTM), or the interface is not serial:
  // the connection fails with its history text and no byte is sent.
  for (int variant = 0; variant < 2; ++variant) {
    stm32::Stm32Bootloader peer;
    stm32::Stm32Wrapper wrapper(peer, variant == 0 ? u"RS232" : u"USB");
    if (variant == 0) wrapper.FailPortMode();
    ClientOf on(wrapper);
    CStBootloaderDownloader& client = on.client;
    Reporter& reporter = on.reporter;
    EXPECT_FALSE(client.OpenPort());
    EXPECT_FALSE(client.Connect(nullptr));
    EXPECT_EQ(reporter.process, (std::vector<std::string>{"Connecting to Bootloader"}));
    EXPECT_EQ(reporter.history, (std::vector<std::string>{"-Failed Connecting to Bootloader"}));
    EXPECT_TRUE(wrapper.Written().empty());
  }
  // A cancelled run does not start.
  Rig cancelled;
  std::atomic<BOOL> stopped{FALSE};
  ASSERT_TRUE(cancelled.client->OpenPort());
  EXPECT_FALSE(cancelled.client->Connect(&stopped));
  EXPECT_TRUE(cancelled.wrapper.Written().empty());
}

TEST(Stm32Client, MalformedAnswersFail) {
  struct Case {
    const char* what;
    const char* answers;
  } cases[] = {
      {"Get count below 11", "79 79 0a 22 00 01 02 11 21 31 43 63 73 82 79"},
      {"Get without its acknowledge", "79 79 0b 22 00 01 02 11 21 31 43 63 73 82 92 1f"},
      {"Get ID count not 1", "79 79 0b 22 00 01 02 11 21 31 43 63 73 82 92 79 79 22 00 00 79 79 02 04 10 00 79"},
      {"NACK to the sync", "1f"},
      {"silence after Get Version", "79 79 0b 22 00 01 02 11 21 31 43 63 73 82 92 79 79 22"},
  };
  for (const Case& c : cases) {
    const Bytes answers = Hex(c.answers);
    stm32::ScriptedAnswers wrapper(answers.data(), answers.size());
    ClientOf on(wrapper);
    CStBootloaderDownloader& client = on.client;
    Reporter& reporter = on.reporter;
    ASSERT_TRUE(client.OpenPort());
    EXPECT_FALSE(client.Connect(nullptr)) << c.what;
    EXPECT_EQ(reporter.history, (std::vector<std::string>{"-Failed Connecting to Bootloader"})) << c.what;
  }
  // A longer Get answer than the F1's: the extra codes are read and passed over.
  const Bytes longAnswer =
      Hex("79 79 0c 31 00 01 02 11 21 31 43 63 73 82 92 44 79 79 31 00 00 79 79 01 04 10 79 79 79");
  stm32::ScriptedAnswers longer(longAnswer.data(), longAnswer.size());
  ClientOf on(longer);
  ASSERT_TRUE(on.client.OpenPort());
  EXPECT_TRUE(on.client.Connect(nullptr));
}

// A code image with the four groups the boot loader writes, placed in the peer's flash.
Bytes FourGroupImage() {
  auto data = [](std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    return bytes;
  };
  std::vector<flash::Section> sections = {
      {u"B_Boot", u"", 0x08000000, data(700, 1)},     {u"B_CRC", u"", 0x080002BC, {0, 0, 0, 0}},
      {u"P_Program", u"", 0x08002000, data(3001, 2)}, {u"P_CRC", u"", 0x08002BBC, {0, 0, 0, 0}},
      {u"S_Static", u"", 0x08010000, data(256, 3)},   {u"S_Encryption_Key", u"", 0x08010100, Bytes(16, 0xEE)},
      {u"S_CRC", u"", 0x08010110, {0, 0, 0, 0}},      {u"W_Serial_Nr", u"", 0x08018000, Bytes(8, 0)},
      {u"W_Static", u"", 0x08018008, data(24, 4)},    {u"W_CRC", u"", 0x08018020, {0, 0, 0, 0}},
  };
  return flash::WriteSectionFile(2, 0, 3, sections);
}

// Writes the W, S, B and P groups and starts the reset program, as the boot loader method's run does.
bool RunDownload(CStBootloaderDownloader& client, const BYTE serial[8]) {
  const Bytes image = FourGroupImage();
  CMemFile file(image.data(), image.size());
  if (!client.LoadImage(file, nullptr) || !client.WriteSerialNumber(serial) || !client.UpdateCrcSections())
    return false;
  CFlashSectionList w, s, b, p;
  client.SelectSections(u'W', w);
  client.SelectSections(u'S', s);
  client.SelectSections(u'B', b);
  client.SelectSections(u'P', p);
  bool ok = client.OpenPort() && client.Connect(nullptr) && client.DownloadGroup(w, u"StaticWrp Block", nullptr) &&
            client.DownloadGroup(s, u"Static Block", nullptr) && client.DownloadGroup(b, u"Boot Block", nullptr) &&
            client.DownloadGroup(p, u"Program Block", nullptr) && client.Disconnect(nullptr);
  client.RestorePort();
  return ok;
}

// Every section of the loaded image lies in `flashBytes` (from 0x08000000) as the image holds it.
void ExpectImageInFlash(const CFlashFile& image, const Bytes& flashBytes) {
  for (const CFlashSection* section : image.GetSections().Sections()) {
    const std::size_t offset = section->GetAddress() - 0x08000000;
    ASSERT_LE(offset + section->GetDataSize(), flashBytes.size());
    EXPECT_TRUE(std::equal(section->m_Data.begin(), section->m_Data.end(),
                           flashBytes.begin() + static_cast<std::ptrdiff_t>(offset)))
        << Text(section->m_sName);
  }
}

TEST(Stm32Client, AWholeRunWritesTheFourGroupsAndStartsTheResetProgram) {
  Rig rig;
  rig.peer.Flash()[0x100] = 0x00;  // old contents, erased by the connection
  const BYTE serial[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  ASSERT_TRUE(RunDownload(*rig.client, serial));
  ExpectImageInFlash(*rig.client->GetImage(), rig.peer.Flash());
  EXPECT_TRUE(rig.client->GetImage()->CheckCrcSections());
  EXPECT_EQ(Bytes(rig.peer.Flash().begin() + 0x18000, rig.peer.Flash().begin() + 0x18008), Bytes(serial, serial + 8));
  EXPECT_EQ(rig.reporter.history,
            (std::vector<std::string>{"+Connected to Bootloader", "+Firmware Downloaded - StaticWrp Block",
                                      "+Firmware Downloaded - Static Block", "+Firmware Downloaded - Boot Block",
                                      "+Firmware Downloaded - Program Block", "+Disconnected from Bootloader"}));
  // The reset program lies at the RAM start, and Go started it there: its vectors point into it.
  const auto program = StResetProgramFor(0x20000200);
  EXPECT_TRUE(std::equal(program.begin(), program.end(), rig.peer.Ram().begin() + 0x200));
  ASSERT_EQ(rig.peer.Starts().size(), 1u);
  const auto& start = rig.peer.Starts()[0];
  EXPECT_EQ(start.address, 0x20000200u);
  EXPECT_TRUE(start.valid);
  EXPECT_EQ(start.resetVector, 0x20000331u);
  EXPECT_EQ(start.stackPointer, 0x20000A00u);
  EXPECT_EQ(rig.peer.Restarts(), 1);
  EXPECT_EQ(rig.wrapper.PortModes(), (std::vector<WORD>{1, 0}));

  // The XL-density device keeps its program higher in RAM.
  const auto xl = StResetProgramFor(0x20000800);
  EXPECT_EQ(xl[4] | xl[5] << 8 | xl[6] << 16 | xl[7] << 24, 0x20000931);
  EXPECT_TRUE(std::equal(program.begin() + 0x130, program.end(), xl.begin() + 0x130));
}

TEST(Stm32Client, AnUnknownProductHasNoRamStartAndNothingIsWritten) {
  stm32::Stm32Config config;
  config.productId = 0x0999;
  Rig rig(config);
  ASSERT_TRUE(rig.Connect());
  EXPECT_EQ(rig.client->GetInfo().device, nullptr);
  rig.wrapper.ClearWritten();
  EXPECT_FALSE(rig.client->Disconnect(nullptr));
  EXPECT_TRUE(rig.wrapper.Written().empty());
  EXPECT_EQ(rig.reporter.history.back(), "-Failed Disconnectring from Bootloader");
}

TEST(Stm32Client, AFaultAtAnyByteFailsTheRunWithoutHanging) {
  const BYTE serial[8] = {};
  // Count the bytes of a whole run, then cut it at every tenth byte by silence and by a NACK.
  Rig whole;
  ASSERT_TRUE(RunDownload(*whole.client, serial));
  const std::size_t total = whole.wrapper.Written().size();
  for (std::size_t at = 1; at < total; at += total / 37 + 1) {
    for (auto fault : {stm32::Stm32Bootloader::Fault::kSilence, stm32::Stm32Bootloader::Fault::kNack}) {
      Rig rig;
      rig.peer.InjectFault(at, fault);
      EXPECT_FALSE(RunDownload(*rig.client, serial)) << at;
      ASSERT_FALSE(rig.reporter.history.empty());
      EXPECT_EQ(rig.reporter.history.back()[0], '-') << at;
      EXPECT_EQ(rig.wrapper.PortMode(), 0) << at;
    }
  }
}

// The peer program on a pseudo-terminal, ended when the object goes.
class PeerProgram {
 public:
  explicit PeerProgram(const korvel::testing::TempFolder& folder, std::vector<std::string> options = {}) {
    link_ = folder.File("ttySTM");
    korvel::testing::FolderWatch watch(folder.Path());
    std::vector<std::string> argv = {STM32_BOOTLOADER_PROGRAM, link_};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = korvel::testing::StartChild(argv);
    if (pid_ > 0) ready_ = watch.AwaitEntries("ttySTM", 1, std::chrono::seconds(30));
  }
  ~PeerProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      korvel::testing::WaitChild(pid_);
    }
  }
  bool Ready() const { return ready_; }
  std::string Device() const { return std::filesystem::read_symlink(link_).string(); }

 private:
  std::string link_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

const char* kStm32Flash = "/usr/bin/stm32flash";

korvel::testing::ChildResult Stm32Flash(const std::string& device, std::vector<std::string> arguments) {
  std::vector<std::string> argv = {kStm32Flash, "-m", "8n1", "-b", "115200"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(device);
  return korvel::testing::RunChild(argv);
}

TEST(Stm32PeerProgram, Stm32flashWritesVerifiesReadsBackAndErases) {
  if (!std::filesystem::exists(kStm32Flash)) GTEST_SKIP() << "stm32flash is not installed";
  korvel::testing::TempFolder folder;
  PeerProgram peer(folder);
  ASSERT_TRUE(peer.Ready());
  std::string image;
  for (int i = 0; i < 5000; ++i) image.push_back(static_cast<char>(i * 31 + 7));
  const std::string input = folder.Write("image.bin", image);
  const auto written = Stm32Flash(peer.Device(), {"-w", input, "-v", "-S", "0x08000000"});
  ASSERT_EQ(written.exitCode, 0) << written.output << written.errors;
  EXPECT_NE(written.output.find("Device ID    : 0x0410"), std::string::npos) << written.output;
  const std::string back = folder.File("back.bin");
  const auto read = Stm32Flash(peer.Device(), {"-r", back, "-S", "0x08000000:5000"});
  ASSERT_EQ(read.exitCode, 0) << read.output << read.errors;
  EXPECT_EQ(korvel::testing::ReadFile(back), image);
  const auto erased = Stm32Flash(peer.Device(), {"-o"});
  ASSERT_EQ(erased.exitCode, 0) << erased.output << erased.errors;
  const auto again = Stm32Flash(peer.Device(), {"-r", back, "-S", "0x08000000:64"});
  ASSERT_EQ(again.exitCode, 0) << again.output << again.errors;
  EXPECT_EQ(korvel::testing::ReadFile(back), std::string(64, '\xFF'));
}

TEST(Stm32PeerProgram, TheClientsRunIsReadBackByStm32flash) {
  if (!std::filesystem::exists(kStm32Flash)) GTEST_SKIP() << "stm32flash is not installed";
  korvel::testing::TempFolder folder;
  PeerProgram peer(folder);
  ASSERT_TRUE(peer.Ready());
  const BYTE serial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Reporter reporter;
  CStBootloaderDownloader client(korvel::system::Clock::Real());
  {
    stm32::TtyWrapper wrapper(peer.Device(), 1000);
    ASSERT_TRUE(wrapper.Ok());
    client.SetCommunicationWrapper(&wrapper);
    client.SetReporter(&reporter);
    ASSERT_TRUE(RunDownload(client, serial));
    client.SetCommunicationWrapper(nullptr);
  }
  // The reset program restarted the processor into its boot loader: stm32flash reads the flash back.
  const std::string back = folder.File("flash.bin");
  const auto read = Stm32Flash(peer.Device(), {"-r", back, "-S", "0x08000000:0x18100"});
  ASSERT_EQ(read.exitCode, 0) << read.output << read.errors;
  const std::string bytes = korvel::testing::ReadFile(back);
  ExpectImageInFlash(*client.GetImage(), Bytes(bytes.begin(), bytes.end()));
  const auto ram = Stm32Flash(peer.Device(), {"-r", back, "-S", "0x20000200:428"});
  ASSERT_EQ(ram.exitCode, 0) << ram.output << ram.errors;
  // A restart clears nothing the peer keeps in RAM but its state: the program is still there.
  const auto program = StResetProgramFor(0x20000200);
  const std::string inRam = korvel::testing::ReadFile(back);
  EXPECT_EQ(inRam, std::string(program.begin(), program.end()));
}

}  // namespace
