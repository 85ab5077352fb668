#pragma once
// The frame's settings and project document "Settings.xml": UTF-8 XML with the root "VantraPlandek"
// (attributes "file" and "version"), one "Container" part (network, windows, options, registered
// firmware) and one "Dtm" part per DTM instance. CXmlProjectFile reads the file into these parts and
// writes them back as a whole; the persistence manager decides when, and hands the parts to their owners.
//
// A save never leaves a half-written file behind: the document goes to a new file in the same folder
// (the disk file's replacement, which also removes what an earlier killed save left), is flushed to the
// disk and renamed over the old one, so a save that fails or is killed keeps the previous file as it was.
// A new file is the user's alone (0600). A read-only file (its owner may not write it) is never replaced.
//
// The parts stay as the parser gave them: the container part is kept as a document, and the printer
// indents only elements whose content is elements alone, so saving what was read and reading it again
// gives the same parts, and a second save the same bytes. A file with a UTF-16 byte-order mark is read as
// the XML it is; saves write UTF-8.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class CXmlReader;

class CProjectFile {
 public:
  CProjectFile() = default;
  virtual ~CProjectFile();
  CProjectFile(const CProjectFile&) = delete;
  CProjectFile& operator=(const CProjectFile&) = delete;

  virtual bool Clear() { return true; }
  virtual bool Read() { return false; }
  virtual bool Write() { return false; }

  const std::u16string& GetPath() const { return m_Path; }
  // True when the file exists and its owner lacks the write permission.
  bool IsReadOnly() const;

 protected:
  std::u16string m_Path;
};

// The part of one DTM: its "Dtm" element (as the DTM item writes it: "Name", "SystemTag" and what else it
// adds) and that element's "Configuration" (the DTM's own document, opaque to the frame), each as UTF-8
// XML text in a memory stream.
class CXmlDtmProjectData {
 public:
  CXmlDtmProjectData() = default;
  CXmlDtmProjectData(const CXmlDtmProjectData& other);
  CXmlDtmProjectData& operator=(const CXmlDtmProjectData& other);
  virtual ~CXmlDtmProjectData() = default;

  // From a document whose top-level element is "Dtm": the element without its "Configuration" into the
  // DTM element buffer, the "Configuration" (when there is one) into the configuration buffer, and the
  // whole text of "SystemTag" (every text run of it). False without "Dtm" or "SystemTag".
  bool ReadFrom(CXmlReader& document);
  // Appends the "Dtm" element under the writer's current element, with the configuration inside when the
  // configuration buffer holds one; false when the DTM element buffer holds no "Dtm" element or the
  // configuration buffer holds text that is no "Configuration" element (nothing is dropped silently).
  bool WriteTo(CXmlReader& writer) const;

  const std::u16string& GetSystemTag() const { return m_SystemTag; }
  void SetSystemTag(const std::u16string& systemTag) { m_SystemTag = systemTag; }
  std::stringstream& GetDtmElement() { return m_DtmElement; }
  std::stringstream& GetConfiguration() { return m_Configuration; }
  const std::stringstream& GetDtmElement() const { return m_DtmElement; }
  const std::stringstream& GetConfiguration() const { return m_Configuration; }

 private:
  std::u16string m_SystemTag;
  std::stringstream m_DtmElement;
  std::stringstream m_Configuration;
};

class CXmlProjectFile : public CProjectFile {
 public:
  // The steps of a save, in order. Tests make one of them fail through the fault hook.
  enum class SaveStep { CreateTemporary, WriteText, Flush, Close, Rename };
  // Asked before each step; false makes the step fail as the system call would.
  using FaultHook = std::function<bool(SaveStep)>;

  CXmlProjectFile();
  ~CXmlProjectFile() override;

  bool SetPath(const std::u16string& path);
  // Opens the file for reading (a read-only file too); false when it cannot be opened.
  bool OpenForReading();
  // Marks the object open for a save; the file is not touched before Write.
  bool OpenForWriting();
  // False when not open.
  bool Close();
  bool IsOpen() const { return m_Open != 0; }
  // Open, parsed as XML, and the root carries "file" and "version" (read into the header texts).
  bool CheckHeader();
  // Reads the open file: the root's attributes, the "Container" part (required) and every "Dtm" part in
  // order. False when any of them cannot be read.
  bool Read() override;
  // The same from a stream (the open file's, or a test's).
  bool ReadDocument(std::istream& stream);
  // Writes declaration, root with the header texts, the container part and every DTM part into the file,
  // replacing it only when everything was written.
  bool Write() override;
  // The document Write writes, into a stream; false (nothing written) when a DTM part cannot be written.
  bool WriteDocument(std::ostream& stream) const;
  // Forgets the container part and every DTM part.
  bool Clear() override;
  // Makes the file from the defaults when it cannot be used: a "DefaultSettings.xml" in the program folder
  // is copied to the path unless a file is there (and the copy made writable); when the file then opens
  // with a valid header that is the answer; otherwise the built-in document (XML resource 382 of the
  // module) replaces the file. False when the file cannot be written or opened afterwards.
  bool CreateFromDefaults();
  // Moves a file at the path that cannot be used out of the way of the defaults: it is renamed to
  // "<path>.damaged-<local time>" (with "-2" and up when that name is taken) and `keptAs` names it. False
  // when there is no file, it is read-only (it is never replaced) or it cannot be renamed.
  bool KeepDamagedFile(std::u16string& keptAs);

  bool SetHeader(const std::u16string& version, const std::u16string& file);
  const std::u16string& GetVersionText() const { return m_Version; }
  const std::u16string& GetFileText() const { return m_File; }
  // A copy of the container part as the document of `part` (its root element current); false when there
  // is none.
  bool GetContainerData(CXmlReader& part) const;
  // Keeps a copy of the top-level "Container" element of `part` as the container part; false without one.
  bool SetContainerData(CXmlReader& part);
  bool AddDtmData(const CXmlDtmProjectData& data);
  // The first DTM part with exactly this system tag; false when there is none.
  bool FindDtmData(const std::u16string& systemTag, CXmlDtmProjectData& data) const;
  std::size_t GetDtmDataCount() const { return m_DtmData.size(); }
  // The DTM part at `index`, in the order of the file; null beyond the last.
  const CXmlDtmProjectData* GetDtmData(std::size_t index) const {
    return index < m_DtmData.size() ? m_DtmData[index].get() : nullptr;
  }

  // Whether the file at `path` parses as XML.
  static bool IsValidXmlFile(const std::u16string& path);

  // The folder "DefaultSettings.xml" is looked for in; the running program's folder by default.
  void SetProgramFolder(const std::u16string& folder) { m_ProgramFolder = folder; }
  void SetFaultHook(FaultHook hook) { m_FaultHook = std::move(hook); }

 private:
  // The one way this object writes its file: temporary file, flush, rename. Refused for a read-only file.
  bool WriteFileAtomically(const std::string& bytes);
  bool Step(SaveStep step) const { return !m_FaultHook || m_FaultHook(step); }
  bool PrintDocument(std::string& text) const;

  std::ifstream m_Stream;
  int m_Open = 0;
  std::u16string m_Version;
  std::u16string m_File;
  // A document whose one top-level element is the "Container" element; null when there is no part.
  std::unique_ptr<CXmlReader> m_Container;
  std::vector<std::unique_ptr<CXmlDtmProjectData>> m_DtmData;
  std::u16string m_ProgramFolder;
  FaultHook m_FaultHook;
};
