#pragma once
// The device access of a firmware download: the few operations the download steps need of the
// connected controller (objects, the segmented write, raw bytes of a serial boot loader, the connection's
// rate, time-out and serial mode). Every operation answers 1 on success and 0 on failure; this base answers
// 0 to everything and does nothing.
#include <string>

#include "platform/text/wintypes.h"

class CDownloadCommunicationWrapperBase {
 public:
  CDownloadCommunicationWrapperBase() = default;
  virtual ~CDownloadCommunicationWrapperBase() = default;
  CDownloadCommunicationWrapperBase(const CDownloadCommunicationWrapperBase&) = delete;
  CDownloadCommunicationWrapperBase& operator=(const CDownloadCommunicationWrapperBase&) = delete;

  virtual int GetInterfaceName(std::u16string& /*name*/) { return 0; }
  virtual int GetTransferRate(int* /*rate*/) { return 0; }
  virtual int SetTransferRate(int /*rate*/) { return 0; }
  virtual int GetTimeout(int* /*timeout*/) { return 0; }
  virtual int SetTimeout(int /*timeout*/) { return 0; }
  // The serial mode of the port: 1 is 8 data bits with even parity, anything else 8 bits without parity.
  virtual int GetPortMode(WORD* /*mode*/) { return 0; }
  virtual int SetPortMode(WORD /*mode*/) { return 0; }
  virtual int SetChannelTimeout(DWORD /*value*/, BOOL /*flag*/) { return 0; }
  virtual int ResetChannelTimeout() { return 0; }
  // Whether the running firmware answers its statusword.
  virtual int CheckCommunication() { return 0; }
  virtual int Reserved() { return 0; }
  virtual int ReadObject(WORD /*index*/, BYTE /*subIndex*/, void* /*data*/, DWORD /*length*/) { return 0; }
  virtual int WriteObject(WORD /*index*/, BYTE /*subIndex*/, const void* /*data*/, DWORD /*length*/) { return 0; }
  virtual int InitiateSegmentedWrite(WORD /*index*/, BYTE /*subIndex*/, DWORD /*objectLength*/) { return 0; }
  // One segment of at most 255 bytes; `moreSegments` 0 marks the last one of the transfer. The count the
  // controller took comes back in `lengthWritten`.
  virtual int SegmentWrite(int /*toggle*/, int /*moreSegments*/, const void* /*data*/, DWORD /*length*/,
                           int* /*lengthWritten*/) {
    return 0;
  }
  virtual int ReadByte(char* /*byte*/, int* /*errorCode*/) { return 0; }
  // Raw serial transfers: only over an "RS232" interface, and only when exactly `count` bytes went.
  virtual int ReadData(void* /*buffer*/, DWORD /*count*/, int* /*errorCode*/) { return 0; }
  virtual int WriteByte(char /*byte*/, int* /*errorCode*/) { return 0; }
  virtual int WriteData(const void* /*data*/, DWORD /*count*/, int* /*errorCode*/) { return 0; }
  // Ends an opened segmented write that will not be completed (after a cancel or a refused count), so
  // that the connection is free for other commands again.
  virtual int AbortSegmentedTransfer() { return 0; }
};
