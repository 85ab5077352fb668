#pragma once
// The package readers' user interface on the user-interface layer: the firmware selection dialog, the text
// and HTML viewers, the folder chooser, the wait cursor, the application adjustment's progress window and
// the firmware file browse dialog.
// Installed for the module while it lives.
#include <memory>
#include <vector>

#include "dtm/vantra/firmware/FirmwareFile.h"

class CWaitCursor;

class CFirmwareFileDialogs : public CFirmwareFileUserInterface {
 public:
  CFirmwareFileDialogs();
  ~CFirmwareFileDialogs() override;
  CFirmwareFileDialogs(const CFirmwareFileDialogs&) = delete;
  CFirmwareFileDialogs& operator=(const CFirmwareFileDialogs&) = delete;

  bool ChooseFirmware(const std::u16string& packagePath, std::u16string& chosen) override;
  bool ShowTextDocument(const std::u16string& name, CFile& file, const std::u16string& caption) override;
  bool ShowHtmlDocument(const std::u16string& name, CFile& file, const std::u16string& caption) override;
  bool ShowHtmlFile(const std::u16string& path, const std::u16string& caption) override;
  bool SelectFolder(const std::u16string& caption, const std::u16string& instruction, const std::u16string& start,
                    std::u16string& folder) override;
  void BeginWait() override;
  void EndWait() override;
  // The application adjustment dialog: the progress window whose worker runs the steps.
  bool RunAdjustment(const std::u16string& title, const std::u16string& heading, const std::u16string& status,
                     const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware) override;
  bool BrowseFirmwareFile(const std::u16string& familyName, const std::u16string& deviceName,
                          const std::u16string* startFolder, CFirmwareInfo& firmware, std::u16string& folder) override;

 private:
  CFirmwareFileUserInterface* m_pPrevious;
  std::vector<std::unique_ptr<CWaitCursor>> m_WaitCursors;
};
