#pragma once
// One CAN frame as the CANopen gateway builds and reads it: COB-ID, remote-request flag, data length and
// eight data bytes. One builder per service fills the frame as a request, one reader per SDO service
// reads an answer out of it, and IsResponseTo and HasSameMultiplexer decide whether a received frame
// answers the request that was sent.
//
// Byte 0 of an SDO frame is the command byte; its top three bits are the command specifier. Client
// (request) specifiers: 0 download segment, 1 initiate download, 2 initiate upload, 3 upload segment,
// 4 abort, 7 network indication. Server (answer) specifiers: 0 upload segment, 1 download segment,
// 2 initiate upload, 3 initiate download, 4 abort, 7 network indication. Multi-byte values are
// little-endian.
#include <cstdint>
#include <vector>

#include "common/StdString.h"

class CCANopenFrame {
 public:
  // Sum of the widths of COB-ID, RTR, DLC and data in bytes.
  static constexpr DWORD kFrameSize = 18;

  CCANopenFrame() = default;
  CCANopenFrame(const CCANopenFrame&) = default;
  CCANopenFrame& operator=(const CCANopenFrame&) = default;
  virtual ~CCANopenFrame();

  // COB-ID, RTR, DLC and data all zero, size 18. Every builder starts with it.
  void ResetFrame();

  // Request builders (RTR false unless said otherwise). Those that take data return false, leaving the
  // zeroed frame, when `data` is null; the others always return true.
  // Byte 0 = 0x20 | n << 2 | e << 1 | s, where n (the non-valid count, at most 4, two bits) counts only
  // when both e and s are set; bytes 1-2 index, 3 sub-index, 4-7 the first min(count, 4) data bytes.
  bool PrepareInitiateSDODownload(DWORD cobId, BOOL expedited, BOOL sizeIndicated, BYTE nonValidNbOfBytes, WORD index,
                                  BYTE subIndex, const BYTE* data, DWORD count);
  // Byte 0 = t << 4 | min(n, 7) << 1 | c; bytes 1-7 the first min(count, 7) data bytes.
  bool PrepareDownloadSDOSegment(DWORD cobId, BOOL toggle, BYTE nonValidNbOfBytes, BOOL noMoreSegments,
                                 const BYTE* data, DWORD count);
  bool PrepareInitiateSDOUpload(DWORD cobId, WORD index, BYTE subIndex);
  // Byte 0 = 0x70 with the toggle set, else 0x60.
  bool PrepareUploadSDOSegment(DWORD cobId, BOOL toggle);
  bool PrepareAbortSDOTransfer(DWORD cobId, WORD index, BYTE subIndex, DWORD abortCode);
  // A network indication: byte 0 = 0xE0, bytes 1-2 network id, byte 3 node id.
  bool PrepareNetworkIndication(DWORD cobId, WORD networkId, BYTE nodeId);
  // An NMT frame on COB-ID 0: DLC 2, command specifier and node id.
  bool PrepareNmtService(BYTE commandSpecifier, BYTE nodeId);
  // DLC = min(count, 8); data = those bytes.
  bool PrepareDataFrame(DWORD cobId, const BYTE* data, DWORD count);
  // RTR true; DLC = min(length, 8); data zero.
  bool PrepareRemoteFrame(DWORD cobId, DWORD length);

  // Answer readers. Each returns false, writing nothing, when an output place is missing or when the
  // command specifier is neither the expected one nor abort (4). An abort gives its code from bytes 4-7
  // and zeros for the values (index and sub-index of an initiate download answer are still taken from the
  // frame). The buffers of the upload readers are new (4 and 7 bytes) and belong to the caller.
  bool ParseInitiateSDODownloadResponse(DWORD* cobId, WORD* index, BYTE* subIndex, DWORD* abortCode) const;
  // An abort leaves `toggle` unwritten.
  bool ParseDownloadSDOSegmentResponse(DWORD* cobId, BOOL* toggle, DWORD* abortCode) const;
  bool ParseInitiateSDOUploadResponse(DWORD* cobId, BOOL* expedited, BOOL* sizeIndicated, BYTE* nonValidNbOfBytes,
                                      WORD* index, BYTE* subIndex, std::vector<BYTE>* data, DWORD* abortCode) const;
  // An abort gives toggle 0, count 0 and no-more-segments true.
  bool ParseUploadSDOSegmentResponse(DWORD* cobId, BOOL* toggle, BYTE* nonValidNbOfBytes, BOOL* noMoreSegments,
                                     std::vector<BYTE>* data, DWORD* abortCode) const;
  bool ParseNetworkIndicationResponse(DWORD* cobId, WORD* networkId, BYTE* nodeId, DWORD* abortCode) const;

  // The first min(DLC, 8) data bytes.
  std::vector<BYTE> GetData() const;

  // Whether this received frame answers `request` by command specifier: an abort answers every request;
  // otherwise 0 expects 1, 1 expects 3, 2 expects 2, 3 expects 0, 7 expects 7, and requests with 4, 5
  // or 6 are answered by nothing. False for a null request.
  bool IsResponseTo(const CCANopenFrame* request) const;
  // Called on the request: for an initiate download or upload request, whether `received` carries the
  // same index and sub-index; true for every other request. False for a null frame.
  bool HasSameMultiplexer(const CCANopenFrame* received) const;

  // The command specifier of byte 0.
  BYTE CommandSpecifier() const { return static_cast<BYTE>(m_Data[0] >> 5); }

  DWORD m_dCobId = 0;
  BOOL m_bRtr = 0;
  WORD m_wDlc = 0;
  BYTE m_Data[8] = {};
  DWORD m_dSize = kFrameSize;
};
