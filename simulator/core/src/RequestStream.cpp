#include "simulator/core/RequestStream.h"

namespace korvel::simulator {

std::vector<std::uint8_t> CRequestStream::Feed(const std::uint8_t* bytes, std::size_t count, CTransferState& state,
                                               std::uint64_t now) {
  m_Delimiter.Feed(bytes, count, now);
  std::vector<std::uint8_t> answers;
  while (auto frame = m_Delimiter.Next()) {
    const std::vector<std::uint8_t> answer = AnswerRequestFrame(*frame, state);
    answers.insert(answers.end(), answer.begin(), answer.end());
  }
  return answers;
}

std::vector<std::uint8_t> CRequestStream::AnswerSilence(std::uint64_t now, CTransferState& state) {
  const auto frame = m_Delimiter.NextAfterSilence(now);
  return frame ? AnswerRequestFrame(*frame, state) : std::vector<std::uint8_t>();
}

}  // namespace korvel::simulator
