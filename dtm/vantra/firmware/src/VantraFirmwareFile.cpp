/*
 * Checks, shows and exports the contents of a Vantra firmware package on top of CFirmwareFile.
 * ReadSummary adds the product name from the device description to the base summary, and
 * CheckFirmware builds on it to decide whether a firmware entry is complete. ShowReadMe needs the
 * package to be open already, whereas ExportDeviceDescription opens and closes it itself. Folder
 * choice and document display go through the registered user interface object, which may be null.
 */
#include "dtm/vantra/firmware/VantraFirmwareFile.h"

#include <algorithm>

#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "dtm/vantra/firmware/FirmwareResources.h"

namespace {

constexpr char16_t kDescriptionName[] = u"DeviceDescription.xdd";
constexpr char16_t kImageName[] = u"VantraCode.msdc";
// Has to stay in capitals: it is searched for inside names that Upper has converted.
constexpr char16_t kReadMeName[] = u"README";

bool ContainsNoCase(const std::vector<std::u16string>& names, const std::u16string& wanted) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::u16string& name) { return CompareNoCase(name, wanted) == 0; });
}

// Changes only a to z; other letters, accented ones included, stay as they are.
std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

// The text serves as a format string only when there is an argument; without one it is shown
// unchanged, percent signs included.
void ShowInformation(unsigned textId, const std::u16string& argument = std::u16string()) {
  CStdStr<WCHAR> text(textId);
  if (!argument.empty()) {
    CStdStr<WCHAR> formatted;
    formatted.Format(text.c_str(), argument.c_str());
    text = formatted;
  }
  ShowMessageDialog(3, text);
}

}  // namespace

// The base class fills info first, so after a false return it may hold a summary without a product
// name.
bool CVantraFirmwareFile::ReadSummary(const std::u16string& firmwarePath, CFirmwareInfo* info) {
  if (!CFirmwareFile::ReadSummary(firmwarePath, info)) return false;
  CMemFile description(1024);
  if (!ReadFile(firmwarePath + u"\\Parameter\\", kDescriptionName, description)) return false;
  std::vector<char> text;
  std::size_t start = 0;
  if (!ReadMemoryFileText(&description, text, start)) return false;
  // Leaves out the last character and everything before start: 103 characters with start at 3 give
  // 99. The upper bound keeps the cast to int below from overflowing.
  const std::size_t length = text.size() - 1 - start;
  if (length == 0 || length > 0x7FFFFFFF) return false;
  CXmlReader reader;
  if (!reader.LoadFromMemory(text.data() + start, static_cast<int>(length)) || !reader.GotoRootElement() ||
      !reader.GotoChild(u"Profile") || !reader.GotoChild(u"ProfileBody") || !reader.GotoChild(u"DeviceIdentity")) {
    return false;
  }
  CStdStr<WCHAR> productName;
  if (!reader.ReadElementText(u"productName", 0, productName)) return false;
  info->SetProductName(productName);
  return true;
}

// Needs a readable summary, a path ending in the Vantra entry, and the image, description and
// read-me files. A path with another ending is refused without a message, even when messages are
// wanted.
bool CVantraFirmwareFile::CheckFirmware(const std::u16string& firmwarePath, bool showMessages) {
  CFirmwareInfo info;
  if (!ReadSummary(firmwarePath, &info)) {
    if (showMessages) ShowInformation(IDS_FIRMWARE_INFO_READ_ERROR);
    return false;
  }
  CFirmwareWaitScope wait;
  const std::u16string entry = kVantraFirmwareEntry;
  // The size test comes first because the subtraction would wrap around for a path shorter than
  // the entry.
  if (firmwarePath.size() < entry.size() ||
      firmwarePath.compare(firmwarePath.size() - entry.size(), entry.size(), entry) != 0) {
    return false;
  }
  // Only the first missing file is reported, in the order image, description, read-me.
  const char16_t* missing = nullptr;
  if (!ContainsNoCase(info.GetImageFiles(), kImageName)) {
    missing = kImageName;
  } else if (!ContainsNoCase(info.GetParameterFiles(), kDescriptionName)) {
    missing = kDescriptionName;
  } else if (std::none_of(info.GetDocFiles().begin(), info.GetDocFiles().end(), [](const std::u16string& name) {
               // Part of a name is enough here: ReadMe_en.txt becomes README_EN.TXT and matches.
               return Upper(name).find(kReadMeName) != std::u16string::npos;
             })) {
    missing = kReadMeName;
  }
  if (missing != nullptr) {
    if (showMessages) ShowInformation(IDS_FIRMWARE_FILE_MISSING, missing);
    return false;
  }
  return true;
}

// Tries ReadMe_ plus the language code with each extension in turn, so for "en" ReadMe_en.txt wins
// over ReadMe_en.html. The first file that can be read decides the result; later ones are not
// tried if showing it fails.
bool CVantraFirmwareFile::ShowReadMe(const std::u16string& firmwarePath, const std::u16string& languageCode,
                                     const std::u16string& caption) {
  if (!IsOpen()) return false;
  const std::u16string folder = firmwarePath + u"\\DocFiles\\";
  const std::u16string base = u"ReadMe_" + languageCode;
  CFirmwareFileUserInterface* ui = GetFirmwareFileUserInterface();
  for (const char16_t* extension : {u".txt", u".html", u".htm", u".zip"}) {
    const std::u16string name = base + extension;
    CMemFile document(1024);
    if (!ReadFile(folder, name, document)) continue;
    const std::u16string kind = extension;
    if (kind == u".txt") return ui != nullptr && ui->ShowTextDocument(name, document, caption);
    // A zipped document is passed on by its path in the package and does not need the user
    // interface object.
    if (kind == u".zip") return ShowZippedReadMe(folder + name, caption);
    return ui != nullptr && ui->ShowHtmlDocument(name, document, caption);
  }
  ShowInformation(IDS_FIRMWARE_README_MISSING, u"ReadMe");
  return false;
}

// Returns false without a message when info or the user interface is absent or no folder is
// chosen; showMessages governs only the outcome of the export itself.
bool CVantraFirmwareFile::ExportDeviceDescription(const CFirmwareInfo* info, bool showMessages) {
  if (info == nullptr) return false;
  CFirmwareFileUserInterface* ui = GetFirmwareFileUserInterface();
  if (ui == nullptr) return false;
  // A package path whose fourth character from the end is a point names a file: start in its folder.
  std::u16string start = info->GetPackagePath();
  if (start.size() >= 4 && start[start.size() - 4] == u'.') {
    const auto separator = start.find_last_of(u"\\/");
    if (separator != std::u16string::npos) start.erase(separator + 1);
  }
  std::u16string folder;
  if (!ui->SelectFolder(CStdStr<WCHAR>(IDS_FIRMWARE_SELECT_DIRECTORY),
                        CStdStr<WCHAR>(IDS_FIRMWARE_SELECT_DIRECTORY_HINT), start, folder)) {
    return false;
  }
  // Created after the folder dialog has returned, so the wait does not cover the user's choice.
  CFirmwareWaitScope wait;
  while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();

  bool exported = false;
  if (Open(info->GetPackagePath())) {
    CStdStr<WCHAR> fileName;
    // Each number is padded to four hex digits: 0x0150, 0x6010, 0 and 2 give
    // DeviceDescription_0150h_6010h_0000h_0002h.xdd.
    fileName.Format(u"DeviceDescription_%.4Xh_%.4Xh_%.4Xh_%.4Xh.xdd", info->GetSoftwareVersion(),
                    info->GetHardwareVersion(), info->GetApplicationNumber(), info->GetApplicationVersion());
    // The stream is written beside the target and renamed over it: an existing file is replaced whole.
    std::u16string storage = info->GetFamilyStoragePath(4, 4);
    while (!storage.empty() && storage.front() == u'\\') storage.erase(0, 1);
    exported = m_File.ExtractStreamToFile(storage + u"\\Parameter", kDescriptionName, folder + u"/" + fileName);
    Close();
  }
  if (showMessages) {
    if (exported) {
      ShowInformation(IDS_FIRMWARE_EXPORT_DONE);
    } else {
      ShowMessageDialog(0, CStdStr<WCHAR>(IDS_FIRMWARE_EXPORT_FAILED));
    }
  }
  return exported;
}
