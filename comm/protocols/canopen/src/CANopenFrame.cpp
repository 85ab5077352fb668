#include "comm/protocols/canopen/CANopenFrame.h"

#include <algorithm>
#include <cstring>

namespace {

// Command specifiers of byte 0.
constexpr BYTE kCsAbort = 4;
constexpr BYTE kCsNetworkIndication = 7;

void PutWord(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void PutDword(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

WORD GetWord(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

DWORD GetDword(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
         (static_cast<DWORD>(at[3]) << 24);
}

BYTE Bit(BOOL flag) { return static_cast<BYTE>(flag & 1); }

}  // namespace

CCANopenFrame::~CCANopenFrame() = default;

void CCANopenFrame::ResetFrame() {
  m_dCobId = 0;
  m_bRtr = 0;
  m_wDlc = 0;
  std::memset(m_Data, 0, sizeof(m_Data));
  m_dSize = kFrameSize;
}

bool CCANopenFrame::PrepareInitiateSDODownload(DWORD cobId, BOOL expedited, BOOL sizeIndicated, BYTE nonValidNbOfBytes,
                                               WORD index, BYTE subIndex, const BYTE* data, DWORD count) {
  ResetFrame();
  if (data == nullptr) return false;
  // n counts only for an expedited transfer with the size indicated; 4 and more do not fit two bits.
  const BYTE n = (Bit(expedited) && Bit(sizeIndicated)) ? std::min<BYTE>(nonValidNbOfBytes, 4) : 0;
  m_dCobId = cobId;
  m_wDlc = 8;
  m_Data[0] = static_cast<BYTE>(0x20 | ((n & 0x03) << 2) | (Bit(expedited) << 1) | Bit(sizeIndicated));
  PutWord(m_Data + 1, index);
  m_Data[3] = subIndex;
  std::memcpy(m_Data + 4, data, std::min<DWORD>(count, 4));
  return true;
}

bool CCANopenFrame::PrepareDownloadSDOSegment(DWORD cobId, BOOL toggle, BYTE nonValidNbOfBytes, BOOL noMoreSegments,
                                              const BYTE* data, DWORD count) {
  ResetFrame();
  if (data == nullptr) return false;
  m_dCobId = cobId;
  m_wDlc = 8;
  m_Data[0] = static_cast<BYTE>((Bit(toggle) << 4) | (std::min<BYTE>(nonValidNbOfBytes, 7) << 1) | Bit(noMoreSegments));
  std::memcpy(m_Data + 1, data, std::min<DWORD>(count, 7));
  return true;
}

bool CCANopenFrame::PrepareInitiateSDOUpload(DWORD cobId, WORD index, BYTE subIndex) {
  ResetFrame();
  m_dCobId = cobId;
  m_wDlc = 8;
  m_Data[0] = 0x40;
  PutWord(m_Data + 1, index);
  m_Data[3] = subIndex;
  return true;
}

bool CCANopenFrame::PrepareUploadSDOSegment(DWORD cobId, BOOL toggle) {
  ResetFrame();
  m_dCobId = cobId;
  m_wDlc = 8;
  m_Data[0] = Bit(toggle) ? 0x70 : 0x60;
  return true;
}

bool CCANopenFrame::PrepareAbortSDOTransfer(DWORD cobId, WORD index, BYTE subIndex, DWORD abortCode) {
  ResetFrame();
  m_dCobId = cobId;
  m_wDlc = 8;
  m_Data[0] = 0x80;
  PutWord(m_Data + 1, index);
  m_Data[3] = subIndex;
  PutDword(m_Data + 4, abortCode);
  return true;
}

bool CCANopenFrame::PrepareNetworkIndication(DWORD cobId, WORD networkId, BYTE nodeId) {
  ResetFrame();
  m_dCobId = cobId;
  m_wDlc = 8;
  m_Data[0] = 0xE0;
  PutWord(m_Data + 1, networkId);
  m_Data[3] = nodeId;
  return true;
}

bool CCANopenFrame::PrepareNmtService(BYTE commandSpecifier, BYTE nodeId) {
  ResetFrame();
  m_wDlc = 2;
  m_Data[0] = commandSpecifier;
  m_Data[1] = nodeId;
  return true;
}

bool CCANopenFrame::PrepareDataFrame(DWORD cobId, const BYTE* data, DWORD count) {
  ResetFrame();
  if (data == nullptr) return false;
  m_dCobId = cobId;
  m_wDlc = static_cast<WORD>(std::min<DWORD>(count, 8));
  std::memcpy(m_Data, data, m_wDlc);
  return true;
}

bool CCANopenFrame::PrepareRemoteFrame(DWORD cobId, DWORD length) {
  ResetFrame();
  m_dCobId = cobId;
  m_bRtr = 1;
  m_wDlc = static_cast<WORD>(std::min<DWORD>(length, 8));
  return true;
}

bool CCANopenFrame::ParseInitiateSDODownloadResponse(DWORD* cobId, WORD* index, BYTE* subIndex,
                                                     DWORD* abortCode) const {
  if (cobId == nullptr || index == nullptr || subIndex == nullptr || abortCode == nullptr) return false;
  const BYTE cs = CommandSpecifier();
  if (cs != 3 && cs != kCsAbort) return false;
  *cobId = m_dCobId;
  *index = GetWord(m_Data + 1);
  *subIndex = m_Data[3];
  *abortCode = cs == kCsAbort ? GetDword(m_Data + 4) : 0;
  return true;
}

bool CCANopenFrame::ParseDownloadSDOSegmentResponse(DWORD* cobId, BOOL* toggle, DWORD* abortCode) const {
  if (cobId == nullptr || toggle == nullptr || abortCode == nullptr) return false;
  const BYTE cs = CommandSpecifier();
  if (cs != 1 && cs != kCsAbort) return false;
  *cobId = m_dCobId;
  if (cs == kCsAbort) {
    *abortCode = GetDword(m_Data + 4);
  } else {
    *toggle = (m_Data[0] >> 4) & 1;
    *abortCode = 0;
  }
  return true;
}

bool CCANopenFrame::ParseInitiateSDOUploadResponse(DWORD* cobId, BOOL* expedited, BOOL* sizeIndicated,
                                                   BYTE* nonValidNbOfBytes, WORD* index, BYTE* subIndex,
                                                   std::vector<BYTE>* data, DWORD* abortCode) const {
  if (cobId == nullptr || expedited == nullptr || sizeIndicated == nullptr || nonValidNbOfBytes == nullptr ||
      index == nullptr || subIndex == nullptr || data == nullptr || abortCode == nullptr) {
    return false;
  }
  const BYTE cs = CommandSpecifier();
  if (cs != 2 && cs != kCsAbort) return false;
  *cobId = m_dCobId;
  if (cs == kCsAbort) {
    *expedited = 0;
    *sizeIndicated = 0;
    *nonValidNbOfBytes = 0;
    *index = 0;
    *subIndex = 0;
    data->assign(4, 0);
    *abortCode = GetDword(m_Data + 4);
    return true;
  }
  *expedited = (m_Data[0] >> 1) & 1;
  *sizeIndicated = m_Data[0] & 1;
  *nonValidNbOfBytes = static_cast<BYTE>((m_Data[0] >> 2) & 0x03);
  *index = GetWord(m_Data + 1);
  *subIndex = m_Data[3];
  data->assign(m_Data + 4, m_Data + 8);
  *abortCode = 0;
  return true;
}

bool CCANopenFrame::ParseUploadSDOSegmentResponse(DWORD* cobId, BOOL* toggle, BYTE* nonValidNbOfBytes,
                                                  BOOL* noMoreSegments, std::vector<BYTE>* data,
                                                  DWORD* abortCode) const {
  if (cobId == nullptr || toggle == nullptr || nonValidNbOfBytes == nullptr || noMoreSegments == nullptr ||
      data == nullptr || abortCode == nullptr) {
    return false;
  }
  const BYTE cs = CommandSpecifier();
  if (cs != 0 && cs != kCsAbort) return false;
  *cobId = m_dCobId;
  if (cs == kCsAbort) {
    *toggle = 0;
    *nonValidNbOfBytes = 0;
    *noMoreSegments = 1;
    data->assign(7, 0);
    *abortCode = GetDword(m_Data + 4);
    return true;
  }
  *toggle = (m_Data[0] >> 4) & 1;
  *nonValidNbOfBytes = static_cast<BYTE>((m_Data[0] >> 1) & 0x07);
  *noMoreSegments = m_Data[0] & 1;
  data->assign(m_Data + 1, m_Data + 8);
  *abortCode = 0;
  return true;
}

bool CCANopenFrame::ParseNetworkIndicationResponse(DWORD* cobId, WORD* networkId, BYTE* nodeId,
                                                   DWORD* abortCode) const {
  if (cobId == nullptr || networkId == nullptr || nodeId == nullptr || abortCode == nullptr) return false;
  const BYTE cs = CommandSpecifier();
  if (cs != kCsNetworkIndication && cs != kCsAbort) return false;
  *cobId = m_dCobId;
  if (cs == kCsAbort) {
    *networkId = 0;
    *nodeId = 0;
    *abortCode = GetDword(m_Data + 4);
    return true;
  }
  *networkId = GetWord(m_Data + 1);
  *nodeId = m_Data[3];
  *abortCode = 0;
  return true;
}

std::vector<BYTE> CCANopenFrame::GetData() const {
  return std::vector<BYTE>(m_Data, m_Data + std::min<WORD>(m_wDlc, 8));
}

bool CCANopenFrame::IsResponseTo(const CCANopenFrame* request) const {
  if (request == nullptr) return false;
  const BYTE answer = CommandSpecifier();
  if (answer == kCsAbort) return true;
  switch (request->CommandSpecifier()) {
    case 0: return answer == 1;
    case 1: return answer == 3;
    case 2: return answer == 2;
    case 3: return answer == 0;
    case kCsNetworkIndication: return answer == kCsNetworkIndication;
    default: return false;
  }
}

bool CCANopenFrame::HasSameMultiplexer(const CCANopenFrame* received) const {
  if (received == nullptr) return false;
  const BYTE cs = CommandSpecifier();
  if (cs != 1 && cs != 2) return true;
  return std::memcmp(m_Data + 1, received->m_Data + 1, 3) == 0;
}
