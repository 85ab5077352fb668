#pragma once
// Firmware packages: compound files whose root holds one storage (a firmware entry) per firmware, each with
// its manifest "Summary.txt", the device description under "Parameter", the images under "BinaryFiles" and
// the documents under "DocFiles". The readers only read; packages come from outside (a pool of files any
// caller registers), so every element is looked up through the storage layer and every text is checked
// before it is used.
//
// Paths inside a package are storage names joined by backslashes, with or without a leading backslash;
// a folder given to a read ends with a backslash ("VantraFirmware1\Parameter\").
#include <string>
#include <vector>

#include "dtm/vantra/support/ApplicationAdjustment.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "dtm/vantra/support/StructuredFile.h"
#include "platform/archive/archive.h"

// The user-facing side of the readers: the firmware selection dialog, the document viewers, the folder
// chooser, the wait cursor, the adjustment's progress window and the firmware file browse dialog live in the
// user-interface layer, which installs itself here (one per module, see SetFirmwareFileUserInterface). Without one, a
// choice is cancelled, nothing is shown and no folder is chosen.
class CFirmwareFileUserInterface {
 public:
  virtual ~CFirmwareFileUserInterface() = default;
  // Lets the user choose one firmware entry of the closed package at `packagePath`; true for OK with the
  // entry's name in `chosen`.
  virtual bool ChooseFirmware(const std::u16string& packagePath, std::u16string& chosen) = 0;
  // Shows a text or an HTML document held in `file` (positioned at its start) under `caption`.
  virtual bool ShowTextDocument(const std::u16string& name, CFile& file, const std::u16string& caption) = 0;
  virtual bool ShowHtmlDocument(const std::u16string& name, CFile& file, const std::u16string& caption) = 0;
  // Shows the HTML file at the disk path `path` under `caption`.
  virtual bool ShowHtmlFile(const std::u16string& path, const std::u16string& caption) = 0;
  // The folder chooser starting at `start`; true for OK with the folder in `folder`.
  virtual bool SelectFolder(const std::u16string& caption, const std::u16string& instruction,
                            const std::u16string& start, std::u16string& folder) = 0;
  // The wait cursor, shown from BeginWait to EndWait.
  virtual void BeginWait() = 0;
  virtual void EndWait() = 0;
  // The application adjustment's progress window titled `title` (with `heading` and `status`) while the
  // adjustment worker lets `steps` reload for `firmware`; true when every step succeeded. This base shows
  // no window (RunAdjustmentStepsWithoutWindow).
  virtual bool RunAdjustment(const std::u16string& title, const std::u16string& heading, const std::u16string& status,
                             const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware);
  // The firmware file browse dialog asking for the package of `firmware`'s four words, naming the family
  // and the device (`deviceName` may be empty); its file dialog starts in `startFolder` (null: the current
  // folder). True for OK with the chosen package's record in `firmware`; `folder` gets the folder the
  // dialog ended in, after Cancel too. This base shows no dialog: a Cancel in the start folder.
  virtual bool BrowseFirmwareFile(const std::u16string& familyName, const std::u16string& deviceName,
                                  const std::u16string* startFolder, CFirmwareInfo& firmware, std::u16string& folder);
};

// Installs the module's user interface for the readers (null removes it) and returns the previous one.
// The object must outlive its installation.
CFirmwareFileUserInterface* SetFirmwareFileUserInterface(CFirmwareFileUserInterface* ui);
CFirmwareFileUserInterface* GetFirmwareFileUserInterface();

// Shows the wait cursor of the installed user interface while it lives.
class CFirmwareWaitScope {
 public:
  CFirmwareWaitScope() : m_pUi(GetFirmwareFileUserInterface()) {
    if (m_pUi != nullptr) m_pUi->BeginWait();
  }
  ~CFirmwareWaitScope() {
    if (m_pUi != nullptr) m_pUi->EndWait();
  }
  CFirmwareWaitScope(const CFirmwareWaitScope&) = delete;
  CFirmwareWaitScope& operator=(const CFirmwareWaitScope&) = delete;

 private:
  CFirmwareFileUserInterface* m_pUi;
};

// Reads the whole memory file into `text`, zero-terminated: seeks to its start and reads every byte. When
// the first three bytes are the UTF-8 byte-order mark, `start` is set past them (else to 0). False for a
// missing file or a short read.
bool ReadMemoryFileText(CFile* file, std::vector<char>& text, std::size_t& start);

class CFirmwareFile {
 public:
  CFirmwareFile() = default;
  // Does not close an open package: users call Close before they destroy the reader.
  virtual ~CFirmwareFile() = default;
  CFirmwareFile(const CFirmwareFile&) = delete;
  CFirmwareFile& operator=(const CFirmwareFile&) = delete;

  // Opens the package read-only, closing an open one first; false when the file is missing, is no
  // compound file or cannot be read (nothing is left open then).
  bool Open(const std::u16string& path);
  bool IsOpen() const;
  // Releases the package; false when nothing was open.
  bool Close();
  // The path given to the last successful Open.
  const std::u16string& GetPackagePath() const { return m_sPackagePath; }
  const std::u16string& GetCurrentFirmware() const { return m_sCurrentFirmware; }

  // Writes the whole stream `name` of the storage `folder` into `sink` (a memory or disk file) and seeks
  // the sink to its start; false when no package is open or the stream cannot be opened or read.
  bool ReadFile(const std::u16string& folder, const std::u16string& name, CFile& sink);
  // The full path of the first storage, in a depth-first walk of the package, whose path ends with `name`
  // (compared with case); empty when there is none or no package is open.
  std::u16string FindStorage(const std::u16string& name);
  // Unpacks the ZIP archive stream at `zipPath` (folder, backslash, archive name) into a new temporary
  // folder and shows its first HTML document under `caption`. The temporary folder is always removed.
  bool ShowZippedReadMe(const std::u16string& zipPath, const std::u16string& caption);

  // Makes one firmware entry of the open package the current one and returns its name in `name` (which
  // is required). With several entries the package is closed while the user chooses and opened again on
  // OK; after Cancel it stays closed. `showErrors` shows the failures to the user.
  virtual bool SelectFirmware(std::u16string* name, bool showErrors);
  // Appends the names of the firmware entries whose names begin with the current firmware's name
  // (without regard to case; every entry while none is current); false when none was appended.
  virtual bool ListFirmwares(std::vector<std::u16string>& names);
  virtual bool CheckFirmware(const std::u16string& firmwarePath, bool showMessages);
  // Fills `info` from the manifest of the entry `firmwarePath`: the package path and status, the storage
  // path and the manifest's keys in order. False for a null record, no or several "Summary.txt" directly in
  // the entry, or a missing required key; what was read before stays in the record.
  virtual bool ReadSummary(const std::u16string& firmwarePath, CFirmwareInfo* info);
  virtual bool ExportDeviceDescription(const CFirmwareInfo* info, bool showMessages);

 protected:
  CStructuredFile m_File;
  bool m_bOpen = false;
  std::u16string m_sPackagePath;
  std::u16string m_sCurrentFirmware;
};
