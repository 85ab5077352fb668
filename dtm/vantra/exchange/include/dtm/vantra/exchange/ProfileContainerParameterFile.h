#pragma once
// The XML parameter files of the Vantra and Brontal controllers: the controller's device description (a
// "ProfileContainer" document) reduced to what a parameter set needs, with the current value of every
// kept parameter added. A file is never built element by element: the description of the controller's
// firmware is loaded and reduced (ReadFromFile), the header and the values are written into it, and the
// document is stored. Reading a file for an import loads and reduces it the same way and then turns the
// document into a parameter dictionary.
//
// Two families: the flags family (parameter dictionary file, brcf, braf) keeps a parameter when the
// filter names it and its flags template has the backup mark; the persistent family (vtc) keeps every
// parameter whose "persistent" attribute is exactly "true".
//
// The files are UTF-8: the reader takes the bytes after an optional byte-order mark up to the first zero
// byte, the writer writes none. A file belongs to the thread of the process that uses it.
#include <cstdint>
#include <memory>
#include <string>

#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/ParameterProcess.h"

class XML_PARSER;
class CParameterDictionary;
class CParameterFilter;
class CParameterEntry;

class CProfileContainerParameterFile : public CParameterFile {
 public:
  ~CProfileContainerParameterFile() override;

  // Loads the open file's XML and reduces it. 0 without report when the file cannot be read whole; 0 with
  // the file error "Failed Parsing File" (kind 1) and an empty document on a parse error.
  int ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;
  // Prints the document (declaration and comments included) into the open file; 0 without document, or
  // with the file error "Error Storing File" (kind 2).
  int WriteToFile(CParameterProcessBase* process, CFile* file, RunningFlag* running) override;

  // Creator, file name and creation date of the "ProfileBody" element; an unreadable date becomes today.
  // 0 when "Profile" or "ProfileBody" is missing.
  int ReadFileHeader(CEddFileInfo& info);
  // The three attributes set (replaced where they exist); 0 when "ProfileBody" is missing.
  int WriteFileHeader(const CEddFileInfo& info);
  // An "actualValue" element appended to the parameter element of every persistent entry of the dictionary:
  // the raw value (no unit applied) in the entry's format with as many decimal places as it takes to read
  // back equal, else its bytes in base64 with that encoding. 0 at the first entry without an element
  // (object error "Internal Error", writing stops at the next persistent entry) or when stopped; 1 when
  // there is no parameter list.
  int WriteActualValues(CParameterDictionary& dictionary, RunningFlag* running);

  void SetLabelLanguage(const CStdStr<WCHAR>& language) { m_sLabelLanguage = language; }
  const CStdStr<WCHAR>& GetLabelLanguage() const { return m_sLabelLanguage; }
  XML_PARSER* GetDocument() const { return m_pDocument.get(); }

 protected:
  enum class Family { Flags, Persistent };
  explicit CProfileContainerParameterFile(Family family);

  // ReadFromFile, keeping the text that was parsed in `text` when given.
  int LoadAndReduce(CParameterProcessBase* process, CFile* file, std::string* text);
  // The reduction of a loaded document; 1 whenever there is a document.
  virtual int Reduce() = 0;
  // The dictionary of the loaded document (data types, flags templates for the flags family,
  // parameters), linked; `out` replaced only when the reading and linking succeed. A malformed parameter
  // is left out and recorded in the report as an object error "Failed Reading Parameter". Of several
  // "actualValue" elements of a parameter the last one counts (a value written into a description whose
  // parameter had one stands behind it).
  int ReadDocumentDictionary(CParameterDictionary& out);
  // The value text (and its encoding) written for an entry; false when it cannot be formatted.
  bool ValueText(CParameterEntry& entry, CStdStr<WCHAR>& text, CStdStr<WCHAR>& encoding) const;

  Family m_family;
  std::unique_ptr<XML_PARSER> m_pDocument;
  CStdStr<WCHAR> m_sLabelLanguage;
};

// The flags family: the parameter dictionary file, brcf and braf.
class CFlagsParameterFile : public CProfileContainerParameterFile {
 public:
  ~CFlagsParameterFile() override;

  // The file's filter becomes a copy of `filter`. Always 1.
  int SetFilter(const CParameterFilter& filter);
  // Copies the file's filter into the dictionary when the file has a named one; else 0.
  int GetFilter(CParameterDictionary& dictionary) const;
  // The loaded document as a parameter dictionary (see ReadDocumentDictionary).
  int ReadDictionary(CParameterDictionary& dictionary) { return ReadDocumentDictionary(dictionary); }

 protected:
  // `filterRequired`: without a filter no parameter stays (the parameter dictionary file).
  explicit CFlagsParameterFile(bool filterRequired);
  int Reduce() override;

 private:
  bool m_bFilterRequired;
  std::unique_ptr<CParameterFilter> m_pFilter;
};
