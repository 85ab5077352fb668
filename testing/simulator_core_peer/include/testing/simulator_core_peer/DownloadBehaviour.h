#pragma once
// The download model of the test controller program (testing/download_controller) on the simulator's
// pipe: it answers the serial V2 requests of a firmware download (object reads and writes of 0x2001/0,
// 0x5002/1-5 and 0x5FFF/1-3, the segmented write of the section records) and hands every other request to
// the simulated objects while the firmware runs; in download mode and with only the boot loader left the
// other objects stay silent.
//
// Its side file, "<simulation file>.behaviour", names the behaviour on its first line ("download", the only
// one so far) and holds, one line each (blank lines aside; B and P need a group line):
//   group <B|P|S|U|W> <start> <end> <crc address> where a flash group lies (numbers as C literals)
//   package <software> <hardware> <application number> <application version> <boot>
//                                                the words the controller runs after a download
//   reboot <ms>                                  the silence of the restart after the last section
//   kill-at-record <n>                           the program kills itself at the last segment of the
//                                                n-th section record, before taking it
//   fault <n> <silence|error|wrong-counter|fewer-bytes|power-loss>
//                                                the model's n-th request from the start goes unanswered,
//                                                is answered with an error, reads the section counter one
//                                                too high, takes fewer bytes, or powers the controller off
//                                                (silent until the program starts again)
//   running <five words> / valid <letter> <0|1>  the flash state, kept by the program
// The program rewrites the file whole (write and rename) whenever the flash state changes, and at its
// start without the kill-at-record and fault lines, so that a kill at any point leaves a consistent state
// and the program started again on the same file does not fail again. A file that names no behaviour or
// another one, or holds a line that does not parse, is refused with the line and what it should hold.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "simulator/core/CommandInterpreter.h"
#include "testing/download_controller/DownloadController.h"

namespace korvel::testing {

class DownloadBehaviour : public korvel::simulator::IRequestInterpreter {
 public:
  // The model read from `sideFile`; null when the file does not choose the download model or a line is
  // malformed (`error` says which).
  static std::unique_ptr<DownloadBehaviour> FromSideFile(const std::string& sideFile, std::string& error);

  // The versions the controller runs when the side file has none yet: the simulated objects' own.
  void TakeRunningVersionsFrom(korvel::simulator::ISimulatedObjects& objects);
  // Writes the side file as it now stands (without the kill-at-record and fault lines); false when it cannot
  // be replaced.
  bool Persist();
  // The controller model behind the wire, for tests that serve the behaviour in their own process.
  download::DownloadController& Model() { return *m_Model; }

  bool Interpret(korvel::simulator::FrameWorkArea& area, korvel::simulator::CTransferState& state) override;

 private:
  DownloadBehaviour(std::string sideFile, download::Versions running, download::Versions package,
                    std::map<char, download::DownloadController::GroupLayout> layout);
  std::string StateText() const;
  // The model's answer to one of its own requests; false when it stays silent.
  bool AnswerModel(korvel::simulator::FrameWorkArea& area);

  std::string m_SideFile;
  bool m_bHasRunning = false;
  std::uint64_t m_RebootMs = 1500;
  std::optional<std::uint64_t> m_KillAt;
  std::uint64_t m_nRecords = 0;
  std::map<char, download::DownloadController::GroupLayout> m_Layout;
  download::Versions m_Package;
  std::unique_ptr<download::DownloadController> m_Model;
  std::string m_Written;
};

}  // namespace korvel::testing
