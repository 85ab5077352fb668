// CAN frames as the bus (or a faulty interface) may deliver them to the CANopen gateway: any COB-ID,
// remote flag, length field and data, read against any request. Every answer reader and both answer
// tests take the frame without reading or writing outside it, and the data handed out never exceeds
// eight bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/protocols/canopen/CANopenFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Request: 8 data bytes; answer: COB-ID (4), RTR (1), DLC (2), 8 data bytes.
  if (size < 23) return 0;
  CCANopenFrame request;
  request.m_wDlc = 8;
  std::memcpy(request.m_Data, data, 8);
  CCANopenFrame answer;
  std::memcpy(&answer.m_dCobId, data + 8, 4);
  answer.m_bRtr = data[12];
  std::memcpy(&answer.m_wDlc, data + 13, 2);
  std::memcpy(answer.m_Data, data + 15, 8);

  DWORD cobId = 0, abortCode = 0;
  WORD word = 0;
  BYTE byte = 0, count = 0;
  BOOL a = 0, b = 0, c = 0;
  std::vector<BYTE> bytes;
  answer.ParseInitiateSDODownloadResponse(&cobId, &word, &byte, &abortCode);
  answer.ParseDownloadSDOSegmentResponse(&cobId, &a, &abortCode);
  if (answer.ParseInitiateSDOUploadResponse(&cobId, &a, &b, &count, &word, &byte, &bytes, &abortCode) &&
      bytes.size() != 4) {
    std::abort();
  }
  if (answer.ParseUploadSDOSegmentResponse(&cobId, &a, &count, &c, &bytes, &abortCode) && bytes.size() != 7) {
    std::abort();
  }
  answer.ParseNetworkIndicationResponse(&cobId, &word, &byte, &abortCode);
  answer.IsResponseTo(&request);
  request.HasSameMultiplexer(&answer);
  if (answer.GetData().size() > 8) std::abort();
  return 0;
}
