#pragma once
// The frame's context that reaches a DTM: the operation phase document (with every request for functions)
// and the user information document (once the DTM is ready). Both are only written.
#include "fdt/documents/FdtXml.h"
#include "fdt/typelib/Fdt100.h"

class COperationPhase {
 public:
  enum { kNotSupported = 0, kEngineering = 1, kCommissioning = 2, kRuntime = 3 };

  virtual ~COperationPhase() = default;

  // "notSupported", "engineering", "commissioning", "runtime"; empty for any other phase.
  CStdStr<WCHAR> GetPhaseText() const;
  // Root "FDT" with "xmlns" and "operationPhase" (written also when empty). False, with *out untouched, for
  // a null out or a failed print.
  bool GetXml(BSTR* out) const;

  LONG GetPhase() const { return m_nPhase; }
  void SetPhase(LONG phase) { m_nPhase = phase; }

 private:
  LONG m_nPhase = kEngineering;
};

class CUserInformation {
 public:
  enum { kObserver = 1, kOperator = 2, kMaintenance = 3, kPlanningEngineer = 4 };

  virtual ~CUserInformation() = default;

  // "observer", "operator", "maintenance", "planningEngineer"; empty for any other level.
  CStdStr<WCHAR> GetUserLevelText() const;
  // Root "FDT" with "xmlns" and "xmlns:fdt", and "FDTUserInformation" with "projectName", "userName" and
  // "userLevel", each when not empty. False, with *out untouched, for a null out or a failed print.
  bool GetXml(BSTR* out) const;
  // Hands the user information of a call context (null when the context holds none) to the DTM's Config;
  // true only when the call succeeds and the DTM answers true. Nothing is sent without a DTM or information.
  static bool SendToDtm(const CUserInformation* userInformation, IDtm* dtm);

  LONG GetUserLevel() const { return m_nUserLevel; }
  CStdStr<WCHAR> GetProjectName() const { return m_sProjectName; }
  CStdStr<WCHAR> GetUserName() const { return m_sUserName; }
  void SetUserLevel(LONG level) { m_nUserLevel = level; }
  void SetProjectName(const CStdStr<WCHAR>& name) { m_sProjectName = name; }
  void SetUserName(const CStdStr<WCHAR>& name) { m_sUserName = name; }

 private:
  LONG m_nUserLevel = kPlanningEngineer;
  CStdStr<WCHAR> m_sProjectName = u"Project1";
  CStdStr<WCHAR> m_sUserName = u"UnknownUser";
};
