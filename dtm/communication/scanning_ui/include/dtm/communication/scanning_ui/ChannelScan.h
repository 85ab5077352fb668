#pragma once
// The scan entry of a communication DTM's channel: the scanning dialog, run modally while the DTM's owner
// is suspended.
#include <functional>

#include "common/StdString.h"

class CDtmCommChannel;

struct ChannelScanOptions {
  // The message when no channel of the DTM has an open protocol stack.
  CStdStr<WCHAR> notConnectedText;
  // 1 offers the "&Settings" button, 0 hides it.
  int showSettings = 1;
  // Run right after the owner is suspended and right before it resumes (the channel's own preparations).
  std::function<void()> prepare;
  std::function<void()> restore;
};

// Without a scanning manager or device type: false. Not connected: the message and false. Otherwise
// the owner is suspended (0, 1), the dialog runs with the channel's manager, the protocol stack name and
// the device type as its help sink, and the owner is resumed (1, 1); true when the user kept the result.
bool RunChannelScan(CDtmCommChannel& channel, const CStdStr<WCHAR>& protocolStack, const ChannelScanOptions& options);
