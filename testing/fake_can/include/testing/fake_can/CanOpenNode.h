#pragma once
// An in-process CANopen node for the fake CAN providers: it takes each frame that reaches the bus and
// answers as a small device would: an SDO server (expedited and segmented transfers in both directions,
// with aborts for unknown objects and toggle errors), NMT state changes with the boot-up message, node
// guarding, an LSS service that echoes every request, and the SDO network indication of a gateway device
// (confirmed with the network and node id it names).
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace korvel::testing {

struct CanFrame {
  std::uint32_t id = 0;
  bool rtr = false;
  std::uint8_t dlc = 0;
  std::uint8_t data[8] = {};
};

inline constexpr std::uint8_t kFakeNodeId = 5;

// COB-IDs of the services.
inline constexpr std::uint32_t kNmtCobId = 0x000;
inline constexpr std::uint32_t kSdoRequestBase = 0x600;
inline constexpr std::uint32_t kSdoResponseBase = 0x580;
inline constexpr std::uint32_t kErrorControlBase = 0x700;
inline constexpr std::uint32_t kLssRequestCobId = 0x7E5;
inline constexpr std::uint32_t kLssResponseCobId = 0x7E4;

// NMT states as node guarding reports them.
inline constexpr std::uint8_t kNmtBootUp = 0x00;
inline constexpr std::uint8_t kNmtStopped = 0x04;
inline constexpr std::uint8_t kNmtOperational = 0x05;
inline constexpr std::uint8_t kNmtPreOperational = 0x7F;

// SDO abort codes the server sends.
inline constexpr std::uint32_t kSdoAbortToggle = 0x05030000;
inline constexpr std::uint32_t kSdoAbortCommand = 0x05040001;
inline constexpr std::uint32_t kSdoAbortNoObject = 0x06020000;

class CFakeCanOpenNode {
 public:
  explicit CFakeCanOpenNode(std::uint8_t nodeId = kFakeNodeId);

  // One frame from the bus; the node's answers are appended to `answers`.
  void Receive(const CanFrame& frame, std::vector<CanFrame>& answers);

  void SetObject(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t> value);
  bool GetObject(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t>& value) const;
  std::uint8_t NmtState() const { return m_nmtState; }

 private:
  using Key = std::pair<std::uint16_t, std::uint8_t>;
  enum class Transfer { None, Download, Upload };

  void Sdo(const CanFrame& frame, std::vector<CanFrame>& answers);
  void Nmt(const CanFrame& frame, std::vector<CanFrame>& answers);
  CanFrame SdoAnswer(std::uint8_t command) const;
  void Abort(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code, std::vector<CanFrame>& answers);

  std::uint8_t m_nodeId;
  std::uint8_t m_nmtState = kNmtPreOperational;
  std::uint8_t m_guardToggle = 0;
  std::map<Key, std::vector<std::uint8_t>> m_objects;
  Transfer m_transfer = Transfer::None;
  Key m_key{};
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_position = 0;
  std::uint8_t m_toggle = 0;
};

}  // namespace korvel::testing
