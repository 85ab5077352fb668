#pragma once
// A DTM's configuration in its persistence stream: the persistence manager recognises the stored form,
// brings an older form to the current XML document through its chain of converters and applies it to the
// DTM; on save it always writes the current form.
//
// The current form is the XML document "Configuration" with the attributes "file" (the original file name
// of the module that wrote it) and "version" (that module's file version), the children "DeviceType" and
// "DeviceTypeSettings" (the configuration data) and "Controls" (one "Control" per user-interface control,
// each with its "InvokeId" and its own "Configuration"). Anything that does not parse as XML is taken for
// the binary storage form of an older version, which only a converter can read.
//
// Loading is all or nothing as far as the document goes: the stored form is read, converted and checked
// (its configuration data, and a control entry for every registered control) before the DTM is touched.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "common/StdString.h"
#include "platform/archive/archive.h"

class CDtmImpl;

// One stored configuration for the length of one load or save. `Read` and `Write` answer false here.
class CDtmConfigurationFile : public CObject {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;
  ~CDtmConfigurationFile() override = default;
  void Serialize(CArchive&) override {}

  virtual bool Read() { return false; }
  virtual bool Write() { return false; }

  // Not owned; kept only when the file has none yet.
  void SetStream(std::iostream* stream) {
    if (m_pStream == nullptr) m_pStream = stream;
  }
  std::iostream* GetStream() const { return m_pStream; }
  // 1 while the content still lies in the stream; 0 once a converter built it in memory.
  void SetReadFlag(bool read) { m_bRead = read; }
  bool GetReadFlag() const { return m_bRead; }

 protected:
  std::iostream* m_pStream = nullptr;
  bool m_bRead = true;
};

// The stored form of an older version that is not XML; only a converter reads it.
class CDtmStgConfigurationFile : public CDtmConfigurationFile {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;
};

// The current XML form, split in memory into the configuration data (the "Configuration" document without
// "Controls", as UTF-8 text) and the control entries.
class CDtmXmlConfigurationFile : public CDtmConfigurationFile {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  struct ControlEntry {
    CStdStr<WCHAR> invokeId;
    std::string text;  // the "Control" element as a document of its own
  };

  // Parses the stream (nothing to do while the read flag is 0): "file" (else "File") and "version" (else
  // "Version") of the root "Configuration", the configuration data and the control entries. False for
  // text that is not XML, a missing attribute, another root, or a "Control" without "InvokeId" or
  // "Configuration".
  bool Read() override;
  // The declaration, the root with "file" and "version", "DeviceType" and "DeviceTypeSettings" of the
  // configuration data (left out when its text does not parse) and "Controls" with the entries. Nothing
  // reaches the stream unless the whole document was built.
  bool Write() override;
  // Only the two attributes.
  bool ReadHeader();

  void SetHeader(const CStdStr<WCHAR>& version, const CStdStr<WCHAR>& fileName) {
    m_sVersion = version;
    m_sFileName = fileName;
  }
  CStdStr<WCHAR> GetVersion() const { return m_sVersion; }
  CStdStr<WCHAR> GetFileName() const { return m_sFileName; }
  // UTF-8 text of a "Configuration" document; empty: none.
  void SetConfigurationData(const std::string& text) { m_sConfigurationData = text; }
  const std::string& GetConfigurationData() const { return m_sConfigurationData; }
  std::vector<ControlEntry>& GetControls() { return m_Controls; }
  // The first entry of that invoke id (exact); null when none.
  const ControlEntry* FindControlData(const CStdStr<WCHAR>& invokeId) const;

 private:
  bool ReadDocument(bool headerOnly);

  CStdStr<WCHAR> m_sVersion;
  CStdStr<WCHAR> m_sFileName;
  std::string m_sConfigurationData;
  std::vector<ControlEntry> m_Controls;
};

// One step of the chain: it accepts a file of its source form and replaces it by one of its target form.
class CDtmConfigurationFileConverter {
 public:
  virtual ~CDtmConfigurationFileConverter() = default;
  // Replaces `file` (deleting the old one) when it converts; false on failure.
  virtual bool Convert(std::unique_ptr<CDtmConfigurationFile>& file) = 0;
  virtual bool CanConvert(CDtmConfigurationFile& file) = 0;
};

// The generic chain's first step: a storage file of an older version becomes XML. Without a reader of
// that form here it accepts every storage file and fails to convert it.
class CStgToXmlDtmConfigurationFileConverter : public CDtmConfigurationFileConverter {
 public:
  bool Convert(std::unique_ptr<CDtmConfigurationFile>& file) override;
  bool CanConvert(CDtmConfigurationFile& file) override;
};

// The generic chain's second step: every XML document, unchanged.
class CXmlToXmlDtmConfigurationFileConverter : public CDtmConfigurationFileConverter {
 public:
  bool Convert(std::unique_ptr<CDtmConfigurationFile>& file) override;
  bool CanConvert(CDtmConfigurationFile& file) override;
};

// The converters of a manager, in order, and the detection of the stored form.
class CDtmConfigurationFileFactory {
 public:
  virtual ~CDtmConfigurationFileFactory() = default;
  // An XML file when the stream's whole content parses as XML, else a storage file; bound to the stream.
  std::unique_ptr<CDtmConfigurationFile> CreateConfigurationFile(std::iostream& stream);
  static bool IsXmlStream(std::iostream& stream);
  std::vector<std::unique_ptr<CDtmConfigurationFileConverter>>& Converters() { return m_Converters; }

 private:
  std::vector<std::unique_ptr<CDtmConfigurationFileConverter>> m_Converters;
};

// The generic persistence manager: the chain of the two generic converters.
class CDtmPersistenceManager {
 public:
  CDtmPersistenceManager();
  virtual ~CDtmPersistenceManager();
  CDtmPersistenceManager(const CDtmPersistenceManager&) = delete;
  CDtmPersistenceManager& operator=(const CDtmPersistenceManager&) = delete;

  void SetOwner(CDtmImpl* owner) { m_pOwner = owner; }
  // Takes the converter over and appends it to the chain.
  bool AddConverter(CDtmConfigurationFileConverter* converter);
  bool RemoveAllConverters();

  // The stored form detected, converted to the current one, checked and applied: false (the DTM as it
  // was) for a form no converter brings to XML, a failing converter, a document without configuration
  // data, a registered control without entry, or a device type the DTM cannot make.
  virtual bool Load(std::iostream& stream);
  // The current XML form with the module's file name and version and an empty "Controls"; false without
  // owner, device type or module path.
  virtual bool Save(std::iostream& stream);

  // Walks the chain: the first converter that accepts the file converts it, again and again until none
  // accepts. Each converter runs at most once per load, so one that accepts its own result (the generic
  // XML-to-XML step) cannot keep the walk going.
  bool RunConverters(std::unique_ptr<CDtmConfigurationFile>& file);

 protected:
  CDtmImpl* m_pOwner = nullptr;
  std::unique_ptr<CDtmConfigurationFileFactory> m_pFactory;

 private:
  bool LoadXmlFile(CDtmXmlConfigurationFile& file);
  bool BuildConfigurationData(std::string& text);
};
