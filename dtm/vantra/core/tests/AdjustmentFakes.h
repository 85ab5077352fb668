#pragma once
// Test doubles of the application adjustment's surroundings: the device type's services recording what the
// adjustment asks of them, a step that records the firmware it reloads from, a DTM function as the checks
// see it and an adjustment client.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dtm/vantra/core/DtmApplicationAdjustment.h"
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"
#include "platform/text/codec.h"

namespace vantra_adjustment_fakes {

inline std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }
inline std::string Narrow(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

inline CFirmwareInfo Words(unsigned sw, unsigned hw, unsigned an, unsigned av) {
  return CFirmwareInfo::OfVersions(sw, hw, an, av);
}

inline std::string WordsText(const CFirmwareInfo& info) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X/%04X/%04X/%04X", info.GetSoftwareVersion(), info.GetHardwareVersion(),
                info.GetApplicationNumber(), info.GetApplicationVersion());
  return text;
}

// A part that reloads from the firmware it is given (on the adjustment's worker thread).
struct RecordingStep : CAdjustableClass {
  bool Adjust(const CFirmwareInfo& firmware, CProgressDlg*) override {
    runs.push_back(WordsText(firmware) + " " + Narrow(firmware.GetPackagePath()));
    return succeed;
  }
  std::vector<std::string> runs;
  bool succeed = true;
};

// The whole content of a file, read from its start.
inline std::string Content(CFile& file) {
  std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
  file.Seek(0, CFile::begin);
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// "path entry" of the DTM's version file of the words, "none" without one.
inline std::string VersionFileOf(CDtmApplicationAdjustment& adjustment, const CFirmwareInfo& words) {
  std::u16string path;
  std::u16string name;
  if (!adjustment.GetVersionFile(words.GetSoftwareVersion(), words.GetHardwareVersion(), words.GetApplicationNumber(),
                                 words.GetApplicationVersion(), &path, &name)) {
    return "none";
  }
  return Narrow(path) + " " + Narrow(name);
}

// A DTM function as the checks see it.
struct FakeFunction : CAdjustmentDependent {
  FakeFunction(std::u16string name, std::vector<std::uint32_t> states, std::uint16_t minimum = 0)
      : name(std::move(name)), states(std::move(states)), minimum(minimum) {}
  std::u16string GetAdjustmentName() const override { return name; }
  bool IsUsableInState(std::uint32_t state) const override {
    return std::find(states.begin(), states.end(), state) != states.end();
  }
  bool IsVersionSupported(std::uint16_t version, std::uint16_t* required) const override {
    if (minimum == 0) return true;
    *required = minimum;
    return version >= minimum;
  }
  std::u16string name;
  std::vector<std::uint32_t> states;
  std::uint16_t minimum;
};

// The device type's side, recording what the adjustment asks of it.
struct FakeServices : CAdjustmentServices {
  bool ReadControllerVersions(CFirmwareInfo& versions) override {
    if (!controller) return false;
    versions = *controller;
    return true;
  }
  bool ReportIdentification(const CFirmwareInfo& versions, bool secondMethod) override {
    calls.push_back(std::string(secondMethod ? "identification2 " : "identification ") + WordsText(versions));
    return true;
  }
  bool RequestStopRefresh() override {
    calls.push_back("stop refresh");
    return true;
  }
  bool RequestItemAction() override {
    calls.push_back("item action");
    return true;
  }
  std::u16string GetDisplayName() override { return displayName; }
  bool IsGuiVersionCompatible(std::uint16_t minimum) override { return minimum <= 2; }
  // Answers with the package `browsed` (none: Cancel) and ends in `endFolder`; what the dialog was given goes
  // to `browses` as "device name|start folder" ("-" for none).
  bool BrowseFirmwareFile(CFirmwareInfo& firmware, const std::u16string& deviceName, const std::u16string* startFolder,
                          std::u16string& folder) override {
    browses.push_back(Narrow(deviceName) + "|" + (startFolder != nullptr ? Narrow(*startFolder) : "-"));
    folder = endFolder;
    if (browsed.empty()) return false;
    firmware.SetPackagePath(browsed);
    return true;
  }
  bool ReadFirmwareFolder(std::u16string& folder) override {
    if (!frameFolder) return false;
    folder = *frameFolder;
    return true;
  }
  bool WriteFirmwareFolder(const std::u16string& folder) override {
    folderWrites.push_back(Narrow(folder));
    return frameFolder.has_value();
  }
  bool ReportVersionToHelp(const CFirmwareInfo& firmware) override {
    calls.push_back("help " + WordsText(firmware));
    return true;
  }
  bool AddVersionFile(const CFirmwareInfo& firmware) override {
    calls.push_back("add version file " + WordsText(firmware));
    return addVersionFile;
  }
  bool RunAdjustment(bool conditional) override {
    calls.push_back(conditional ? "run conditional" : "run");
    return true;
  }
  std::vector<std::uint32_t> GetOpenControlFunctionIds() override { return openControls; }
  const CAdjustmentDependent* FindFunction(std::uint32_t id) override {
    for (const auto& [functionId, function] : functions) {
      if (functionId == id) return function;
    }
    return nullptr;
  }

  bool GetPoolVersionFile(const CFirmwareInfo& words, std::u16string& path) override {
    calls.push_back("pool get " + WordsText(words));
    if (poolPath.empty()) return false;
    path = poolPath;
    return true;
  }
  bool AddPoolVersionFile(const CFirmwareInfo& firmware) override {
    calls.push_back("pool add " + WordsText(firmware) + " " + Narrow(firmware.GetPackagePath()));
    return true;
  }
  bool DeletePoolVersionFile(const CFirmwareInfo& words) override {
    calls.push_back("pool delete " + WordsText(words));
    return true;
  }
  void OnAdjusted() override { calls.push_back("adjusted"); }

  std::optional<CFirmwareInfo> controller;
  std::u16string poolPath;
  std::u16string displayName;
  std::u16string browsed;
  std::optional<std::u16string> frameFolder;  // the frame's "FirmwareAbsolute" (none: no frame)
  std::u16string endFolder;
  std::vector<std::string> browses;
  std::vector<std::string> folderWrites;
  bool addVersionFile = true;
  std::vector<std::uint32_t> openControls;
  std::vector<std::pair<std::uint32_t, const CAdjustmentDependent*>> functions;
  std::vector<std::string> calls;
};

// A client that counts its references and answers as told.
struct FakeClient : IPrivateAdjustmentClient {
  STDMETHOD(QueryInterface)(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override { return --references; }
  STDMETHOD(DoAdjustment)(WORD sw, WORD hw, WORD an, WORD av, BSTR path, BSTR name) override {
    calls.push_back(WordsText(Words(sw, hw, an, av)) + " " + Narrow(path) + " " + Narrow(name));
    return answer;
  }
  std::atomic<ULONG> references{1};
  HRESULT answer = S_OK;
  std::vector<std::string> calls;
};

}  // namespace vantra_adjustment_fakes
