#pragma once
// The device errors the controller reports, grouped by the error register bit field that signals them,
// the assistants ("wizards") that help with them, the diagnosis history buffers, and the communication
// errors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterReference.h"

class CArchive;

class CEddDeviceError {
 public:
  // Solution kinds of an error (the diagnosis history numbers its kinds from 1; both numberings stay).
  static constexpr std::int32_t kSolutionDiagnostic = 0;
  static constexpr std::int32_t kSolutionTuning = 1;

  CEddDeviceError() = default;
  CEddDeviceError(const CEddDeviceError&) = default;
  CEddDeviceError& operator=(const CEddDeviceError&) = default;
  virtual ~CEddDeviceError() = default;
  virtual CEddDeviceError* Clone() const { return new CEddDeviceError(*this); }

  bool Set(std::int32_t code, const CLabels& labels);
  // "diagnostic" and "tuning" (exact) append their kind; any other text appends nothing and fails.
  bool AddSolution(const std::u16string& kindText);
  void Clear();
  void Serialize(CArchive& ar);

  std::int32_t GetCode() const { return m_code; }
  const CLabels& GetLabels() const { return m_labels; }
  const std::vector<std::int32_t>& GetSolutions() const { return m_solutions; }

 private:
  std::int32_t m_code = 0;
  CLabels m_labels;
  std::vector<std::int32_t> m_solutions;
};

class CEddDeviceErrorBitfield {
 public:
  CEddDeviceErrorBitfield() = default;
  CEddDeviceErrorBitfield(const CEddDeviceErrorBitfield& other) { *this = other; }
  CEddDeviceErrorBitfield& operator=(const CEddDeviceErrorBitfield& other);
  virtual ~CEddDeviceErrorBitfield() = default;
  virtual CEddDeviceErrorBitfield* Clone() const { return new CEddDeviceErrorBitfield(*this); }

  void Set(const CParameterReference& errorRegister, const CParameterReference& warningMask) {
    m_errorRegister = errorRegister;
    m_warningMask = warningMask;
  }
  bool AddError(const CEddDeviceError& error);
  void Clear();
  CParameterReference& GetErrorRegister() { return m_errorRegister; }
  CParameterReference& GetWarningMask() { return m_warningMask; }
  const std::vector<std::unique_ptr<CEddDeviceError>>& GetErrors() const { return m_errors; }

 private:
  CParameterReference m_errorRegister;
  CParameterReference m_warningMask;
  std::vector<std::unique_ptr<CEddDeviceError>> m_errors;
};

class CDeviceErrors {
 public:
  CDeviceErrors() = default;
  CDeviceErrors(const CDeviceErrors&) = delete;
  CDeviceErrors& operator=(const CDeviceErrors&) = delete;
  virtual ~CDeviceErrors() = default;

  bool AddBitfield(const CEddDeviceErrorBitfield& bitfield);
  void Clear() { m_bitfields.clear(); }
  void Swap(CDeviceErrors& other) { m_bitfields.swap(other.m_bitfields); }
  void Assign(const CDeviceErrors& source);
  const std::vector<std::unique_ptr<CEddDeviceErrorBitfield>>& GetBitfields() const { return m_bitfields; }

 private:
  std::vector<std::unique_ptr<CEddDeviceErrorBitfield>> m_bitfields;
};

class CEddDeviceErrorSolution {
 public:
  static constexpr std::int32_t kNone = 0;
  static constexpr std::int32_t kDiagnostic = 1;
  static constexpr std::int32_t kTuning = 2;

  CEddDeviceErrorSolution() = default;
  CEddDeviceErrorSolution(const CEddDeviceErrorSolution&) = default;
  CEddDeviceErrorSolution& operator=(const CEddDeviceErrorSolution&) = default;
  virtual ~CEddDeviceErrorSolution() = default;
  virtual CEddDeviceErrorSolution* Clone() const { return new CEddDeviceErrorSolution(*this); }

  void Clear() {
    m_kind = kNone;
    m_enumEntryIds.clear();
  }
  void SetKind(std::int32_t kind) { m_kind = kind; }
  void AddEnumEntryId(const std::u16string& id) { m_enumEntryIds.push_back(id); }
  std::int32_t GetKind() const { return m_kind; }
  const std::vector<std::u16string>& GetEnumEntryIds() const { return m_enumEntryIds; }

 private:
  std::int32_t m_kind = kNone;
  std::vector<std::u16string> m_enumEntryIds;
};

class CEddDeviceDiagnosisHistory {
 public:
  using Solutions = std::vector<std::unique_ptr<CEddDeviceErrorSolution>>;

  CEddDeviceDiagnosisHistory() = default;
  CEddDeviceDiagnosisHistory(const CEddDeviceDiagnosisHistory& other) { Assign(other); }
  CEddDeviceDiagnosisHistory& operator=(const CEddDeviceDiagnosisHistory& other) {
    Assign(other);
    return *this;
  }
  virtual ~CEddDeviceDiagnosisHistory() = default;
  virtual CEddDeviceDiagnosisHistory* Clone() const { return new CEddDeviceDiagnosisHistory(*this); }

  bool Set(const std::u16string& uniqueId, const CParameterReference& maximumMessages,
           const CParameterReference& newestMessage, const CParameterReference& lastMessage,
           const CParameterReference& firstMessageBuffer);
  bool SetSolutions(const Solutions* solutions);
  void Clear();
  void Assign(const CEddDeviceDiagnosisHistory& source);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  CParameterReference& GetMaximumMessages() { return m_maximumMessages; }
  CParameterReference& GetNewestMessage() { return m_newestMessage; }
  CParameterReference& GetLastMessage() { return m_lastMessage; }
  CParameterReference& GetFirstMessageBuffer() { return m_firstMessageBuffer; }
  const Solutions& GetSolutions() const { return m_solutions; }
  Solutions& GetSolutions() { return m_solutions; }

 private:
  std::u16string m_uniqueId;
  CParameterReference m_maximumMessages;
  CParameterReference m_newestMessage;
  CParameterReference m_lastMessage;
  CParameterReference m_firstMessageBuffer;
  Solutions m_solutions;
};

class CDeviceDiagnosis {
 public:
  CDeviceDiagnosis() = default;
  CDeviceDiagnosis(const CDeviceDiagnosis&) = delete;
  CDeviceDiagnosis& operator=(const CDeviceDiagnosis&) = delete;
  virtual ~CDeviceDiagnosis() = default;

  bool AddHistory(const CEddDeviceDiagnosisHistory& history);
  // The same, taking the history over; false for null.
  bool AdoptHistory(std::unique_ptr<CEddDeviceDiagnosisHistory> history);
  void Clear() { m_histories.clear(); }
  void Swap(CDeviceDiagnosis& other) { m_histories.swap(other.m_histories); }
  void Assign(const CDeviceDiagnosis& source);
  const std::vector<std::unique_ptr<CEddDeviceDiagnosisHistory>>& GetHistories() const { return m_histories; }

 private:
  std::vector<std::unique_ptr<CEddDeviceDiagnosisHistory>> m_histories;
};

class CCommErrors {
 public:
  CCommErrors() = default;
  CCommErrors(const CCommErrors& other) { Assign(other); }
  CCommErrors& operator=(const CCommErrors& other) { return Assign(other); }
  virtual ~CCommErrors() = default;

  CCommErrors& Assign(const CCommErrors& source);
  bool AddCommError(const CParameterCommError& entry);
  void Clear() { m_errors.clear(); }
  void Swap(CCommErrors& other) { m_errors.swap(other.m_errors); }
  // The first entry with exactly this identifier; null for an empty text.
  const CParameterCommError* FindCommError(const std::u16string& uniqueId) const;
  // The label of the first entry with this code; false, text unchanged, without one.
  bool GetErrorText(std::int32_t code, std::u16string& text, const std::u16string& language = {}) const;
  const std::vector<std::unique_ptr<CParameterCommError>>& GetErrors() const { return m_errors; }

 private:
  std::vector<std::unique_ptr<CParameterCommError>> m_errors;
};
