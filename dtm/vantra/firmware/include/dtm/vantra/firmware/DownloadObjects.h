#pragma once
// The controller objects of a firmware download and the protocol constants the controller's firmware
// expects, shared by the download steps and the test controller.
#include "platform/text/wintypes.h"

namespace korvel::firmware {

constexpr WORD kStatuswordIndex = 0x2001;
constexpr WORD kVersionIndex = 0x5002;
constexpr BYTE kSoftwareVersionSub = 1;
constexpr BYTE kHardwareVersionSub = 2;
constexpr BYTE kApplicationNumberSub = 3;
constexpr BYTE kApplicationVersionSub = 4;
constexpr BYTE kBootVersionSub = 5;
constexpr WORD kDownloadIndex = 0x5FFF;
constexpr BYTE kDownloadCommandSub = 1;
constexpr BYTE kSectionCounterSub = 2;
constexpr BYTE kSectionDataSub = 3;

// The three bytes the controller's firmware requires in front of the mode character before it opens a
// download: a fixed part of the protocol, the same for every mode. It guards against a stray write, and
// is no secret.
constexpr BYTE kDownloadGuard[3] = {0x56, 0x44, 0x4C};

// The mode character: which blocks follow.
constexpr char kModeProgram = 'a';
constexpr char kModeBootAndProgram = 'b';
constexpr char kModeStaticAndUtility = 'c';
constexpr char kModeOther = '`';

// The wrapper's answer to an object read that brought fewer bytes than asked.
constexpr DWORD kShortReadError = 0x51000001;

}  // namespace korvel::firmware
