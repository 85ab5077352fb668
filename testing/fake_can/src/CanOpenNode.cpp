#include "testing/fake_can/CanOpenNode.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace korvel::testing {
namespace {

std::uint16_t IndexOf(const CanFrame& frame) {
  return static_cast<std::uint16_t>(frame.data[1] | (frame.data[2] << 8));
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

CFakeCanOpenNode::CFakeCanOpenNode(std::uint8_t nodeId) : m_nodeId(nodeId) {
  SetObject(0x1000, 0, {0x92, 0x01, 0x02, 0x00});  // device type
  const std::string name = "Korvel fake CANopen node";
  SetObject(0x1008, 0, std::vector<std::uint8_t>(name.begin(), name.end()));
  SetObject(0x2000, 0, {0, 0, 0, 0});
}

void CFakeCanOpenNode::SetObject(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t> value) {
  m_objects[{index, subIndex}] = std::move(value);
}

bool CFakeCanOpenNode::GetObject(std::uint16_t index, std::uint8_t subIndex, std::vector<std::uint8_t>& value) const {
  const auto found = m_objects.find({index, subIndex});
  if (found == m_objects.end()) return false;
  value = found->second;
  return true;
}

void CFakeCanOpenNode::Receive(const CanFrame& frame, std::vector<CanFrame>& answers) {
  if (frame.id == kNmtCobId && !frame.rtr) {
    Nmt(frame, answers);
  } else if (frame.id == kSdoRequestBase + m_nodeId && !frame.rtr && frame.dlc == 8) {
    // A stopped node serves no SDO.
    if (m_nmtState != kNmtStopped) Sdo(frame, answers);
  } else if (frame.id == kErrorControlBase + m_nodeId && frame.rtr) {
    CanFrame guard;
    guard.id = kErrorControlBase + m_nodeId;
    guard.dlc = 1;
    guard.data[0] = static_cast<std::uint8_t>(m_nmtState | m_guardToggle);
    m_guardToggle ^= 0x80;
    answers.push_back(guard);
  } else if (frame.id == kLssRequestCobId && !frame.rtr) {
    CanFrame echo = frame;
    echo.id = kLssResponseCobId;
    answers.push_back(echo);
  }
}

void CFakeCanOpenNode::Nmt(const CanFrame& frame, std::vector<CanFrame>& answers) {
  if (frame.dlc < 2 || (frame.data[1] != 0 && frame.data[1] != m_nodeId)) return;
  switch (frame.data[0]) {
    case 0x01: m_nmtState = kNmtOperational; break;
    case 0x02: m_nmtState = kNmtStopped; break;
    case 0x80: m_nmtState = kNmtPreOperational; break;
    case 0x81:
    case 0x82: {
      m_nmtState = kNmtPreOperational;
      m_guardToggle = 0;
      m_transfer = Transfer::None;
      CanFrame bootUp;
      bootUp.id = kErrorControlBase + m_nodeId;
      bootUp.dlc = 1;
      bootUp.data[0] = kNmtBootUp;
      answers.push_back(bootUp);
      break;
    }
    default: break;
  }
}

CanFrame CFakeCanOpenNode::SdoAnswer(std::uint8_t command) const {
  CanFrame answer;
  answer.id = kSdoResponseBase + m_nodeId;
  answer.dlc = 8;
  answer.data[0] = command;
  return answer;
}

void CFakeCanOpenNode::Abort(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code,
                             std::vector<CanFrame>& answers) {
  CanFrame answer = SdoAnswer(0x80);
  answer.data[1] = static_cast<std::uint8_t>(index);
  answer.data[2] = static_cast<std::uint8_t>(index >> 8);
  answer.data[3] = subIndex;
  PutU32(answer.data + 4, code);
  answers.push_back(answer);
  m_transfer = Transfer::None;
}

void CFakeCanOpenNode::Sdo(const CanFrame& frame, std::vector<CanFrame>& answers) {
  const std::uint8_t command = frame.data[0];
  switch (command >> 5) {
    case 1: {  // initiate download
      m_key = {IndexOf(frame), frame.data[3]};
      if (command & 0x02) {  // expedited
        const std::size_t size = (command & 0x01) ? 4 - ((command >> 2) & 0x03) : 4;
        m_objects[m_key] = std::vector<std::uint8_t>(frame.data + 4, frame.data + 4 + size);
        m_transfer = Transfer::None;
      } else {
        m_transfer = Transfer::Download;
        m_buffer.clear();
        m_toggle = 0;
      }
      CanFrame answer = SdoAnswer(0x60);
      std::memcpy(answer.data + 1, frame.data + 1, 3);
      answers.push_back(answer);
      break;
    }
    case 0: {  // download segment
      if (m_transfer != Transfer::Download) return Abort(m_key.first, m_key.second, kSdoAbortCommand, answers);
      const std::uint8_t toggle = command & 0x10;
      if (toggle != m_toggle) return Abort(m_key.first, m_key.second, kSdoAbortToggle, answers);
      const std::size_t count = 7 - ((command >> 1) & 0x07);
      m_buffer.insert(m_buffer.end(), frame.data + 1, frame.data + 1 + count);
      answers.push_back(SdoAnswer(static_cast<std::uint8_t>(0x20 | toggle)));
      m_toggle ^= 0x10;
      if (command & 0x01) {
        m_objects[m_key] = m_buffer;
        m_transfer = Transfer::None;
      }
      break;
    }
    case 2: {  // initiate upload
      m_key = {IndexOf(frame), frame.data[3]};
      const auto found = m_objects.find(m_key);
      if (found == m_objects.end()) return Abort(m_key.first, m_key.second, kSdoAbortNoObject, answers);
      const std::vector<std::uint8_t>& value = found->second;
      CanFrame answer = SdoAnswer(0);
      std::memcpy(answer.data + 1, frame.data + 1, 3);
      if (!value.empty() && value.size() <= 4) {
        answer.data[0] = static_cast<std::uint8_t>(0x43 | ((4 - value.size()) << 2));
        std::memcpy(answer.data + 4, value.data(), value.size());
        m_transfer = Transfer::None;
      } else {
        answer.data[0] = 0x41;
        PutU32(answer.data + 4, static_cast<std::uint32_t>(value.size()));
        m_transfer = Transfer::Upload;
        m_buffer = value;
        m_position = 0;
        m_toggle = 0;
      }
      answers.push_back(answer);
      break;
    }
    case 3: {  // upload segment
      if (m_transfer != Transfer::Upload) return Abort(m_key.first, m_key.second, kSdoAbortCommand, answers);
      const std::uint8_t toggle = command & 0x10;
      if (toggle != m_toggle) return Abort(m_key.first, m_key.second, kSdoAbortToggle, answers);
      const std::size_t count = std::min<std::size_t>(7, m_buffer.size() - m_position);
      const bool last = m_position + count >= m_buffer.size();
      CanFrame answer = SdoAnswer(static_cast<std::uint8_t>(toggle | ((7 - count) << 1) | (last ? 0x01 : 0x00)));
      std::memcpy(answer.data + 1, m_buffer.data() + m_position, count);
      m_position += count;
      m_toggle ^= 0x10;
      if (last) m_transfer = Transfer::None;
      answers.push_back(answer);
      break;
    }
    case 4:  // abort from the client
      m_transfer = Transfer::None;
      break;
    case 7: {  // network indication: a gateway device confirms the network and node it routes to
      CanFrame answer = SdoAnswer(0xE0);
      std::memcpy(answer.data + 1, frame.data + 1, 3);
      answers.push_back(answer);
      break;
    }
    default: Abort(IndexOf(frame), frame.data[3], kSdoAbortCommand, answers); break;
  }
}

}  // namespace korvel::testing
