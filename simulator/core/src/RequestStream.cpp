#include "simulator/core/RequestStream.h"

namespace korvel::simulator {

std::vector<std::uint8_t> CRequestStream::Feed(const std::uint8_t* bytes, std::size_t count, CTransferState& state) {
  m_Delimiter.Feed(bytes, count);
  std::vector<std::uint8_t> answers;
  while (auto frame = m_Delimiter.Next()) {
    const std::vector<std::uint8_t> answer = AnswerRequestFrame(*frame, state);
    answers.insert(answers.end(), answer.begin(), answer.end());
  }
  return answers;
}

}  // namespace korvel::simulator
