#pragma once
// The options page "Firmware Registration": the registered firmware packages of the frame's pool, the
// package files the user adds ("*.bin") and the registrations removed, a package's ReadMe, and the root
// folder of the automatic registration. Additions and removals are collected in the page's map and reach
// the pool only when OK applies the page. Package files are outside input: they are read only by the
// package classes, which fail cleanly on damaged files, and ReadMe documents show only in the restricted
// viewers.
#include <string>
#include <vector>

#include "frame/options/OptionsDialog.h"
#include "frame/options/OptionsProvider.h"
#include "platform/ui/controls.h"
#include "platform/ui/views.h"

class CPageOptionsFirmwareRegistration : public CPageBase {
 public:
  enum Column { kName, kHardware, kSoftware, kAppNumber, kAppVersion, kLocation };
  static constexpr int kMinimumLocationWidth = 60;

  CPageOptionsFirmwareRegistration();
  bool ApplyOptions() override;
  std::u16string GetPageTitle() const override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  // The collected registrations (for tests).
  const FirmwareRegistrationMap& GetRegistrations() const { return m_Registrations; }
  const std::u16string& GetFirmwareFolder() const { return m_FirmwareFolder; }

  // The commands, also reached through the buttons and the context menu.
  void AddFirmwareFiles();
  void RemoveSelected();
  void ShowReadMe();
  void BrowseRootFolder();

 protected:
  bool ReadOptions() override;
  void AnchorControls() override;
  void OnContextMenu(CWnd* wnd, CPoint point);
  // The focused control's help, else the page's.
  void OnContextHelp() { SendCommandHelp(); }
  DECLARE_MESSAGE_MAP()

 private:
  void FillList();
  // Reads one chosen package into the map (one whose summary cannot be read is left out); kIncompatible
  // when its firmware fails the family's check, which keeps it out of the map only where a registration of
  // the same versions is there.
  enum class AddResult { kSkipped, kIncompatible, kAdded };
  AddResult AddPackage(const std::u16string& path);

  CListCtrl m_List;
  std::u16string m_RootFolder;
  std::u16string m_FirmwareFolder;
  FirmwareRegistrationMap m_Registrations;
};

// Gives the owner of a file the permission to write it when the running user owns the file; nothing
// else changes. False when the file's status cannot be read or it cannot be changed.
bool AddOwnerWritePermission(const std::u16string& path);
