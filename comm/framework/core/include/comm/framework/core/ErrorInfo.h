#pragma once
// How every operation of the communication library reports failure: it returns false (or a null handle)
// and, when the caller passed one, fills a CErrorInfo with the 32-bit error code, the code's text and the
// identity of the object that produced it. Commands carry one too, so an error crosses layers, processes
// (inside the command archive) and the journal unchanged.
#include <cstdint>
#include <memory>

#include "comm/framework/core/ErrorCodes.h"
#include "common/StdString.h"

class CArchive;

class CError {
 public:
  CError() = default;
  virtual ~CError() = default;
  // A new copy; the caller owns it.
  virtual CError* Clone() const;
  // Code (int32) and text (archive string form).
  virtual void Serialize(CArchive& ar);

  void Init(std::uint32_t code, CStdStr<WCHAR> text);
  std::uint32_t GetCode() const { return m_dCode; }
  const CStdStr<WCHAR>& GetText() const { return m_sText; }

 private:
  std::uint32_t m_dCode = 0;
  CStdStr<WCHAR> m_sText;
};

class CErrorProducer {
 public:
  CErrorProducer() = default;
  CErrorProducer(const CErrorProducer& other) { *this = other; }
  virtual ~CErrorProducer() = default;
  // A new copy; the caller owns it.
  virtual CErrorProducer* Clone() const;
  // Layer code (int32), class name and command name (archive string form).
  virtual void Serialize(CArchive& ar);
  CErrorProducer& operator=(const CErrorProducer& other);

  // Sets the identity and empties the command name.
  void Init(std::int32_t layerCode, CStdStr<WCHAR> className);
  void SetCommandName(CStdStr<WCHAR> name) { m_sCommandName = std::move(name); }
  std::int32_t GetLayerCode() const { return m_nLayer; }
  CStdStr<WCHAR> GetClassName() const { return m_sClassName; }
  CStdStr<WCHAR> GetCommandName() const { return m_sCommandName; }

 private:
  std::int32_t m_nLayer = 0;
  CStdStr<WCHAR> m_sClassName;
  CStdStr<WCHAR> m_sCommandName;
};

// A value: copies are deep. Empty (no error, no producer) when constructed.
class CErrorInfo {
 public:
  CErrorInfo() = default;
  CErrorInfo(const CErrorInfo& other) { *this = other; }
  virtual ~CErrorInfo();
  // Presence (int32), code and text; presence, producer. Loading replaces what the object held and
  // takes the stored text as it stands.
  virtual void Serialize(CArchive& ar);
  CErrorInfo& operator=(const CErrorInfo& other);

  // Replaces the error by `code` with its text; the producer becomes a copy of `producer` (none for null).
  void SetError(std::uint32_t code, const CErrorProducer* producer);
  void SetErrorCode(std::uint32_t code) { SetError(code, nullptr); }
  // 0 when there is no error.
  std::uint32_t GetErrorCode() const;
  // Empty when there is no error.
  CStdStr<WCHAR> GetErrorText() const;
  // False, changing nothing, when there is no producer.
  bool SetCommandName(CStdStr<WCHAR> name);
  void Reset();

  // Owned by the info; null when absent.
  const CError* GetError() const { return m_pError.get(); }
  const CErrorProducer* GetProducer() const { return m_pProducer.get(); }

 private:
  std::unique_ptr<CError> m_pError;
  std::unique_ptr<CErrorProducer> m_pProducer;
};

// The error identity of a layer object (manager, gateway, interface, port, protocol stack).
class CErrorHandling {
 public:
  CErrorHandling() = default;
  CErrorHandling(const CErrorHandling&) = delete;
  CErrorHandling& operator=(const CErrorHandling&) = delete;
  virtual ~CErrorHandling();

  // Stores a copy of `producer`; null removes the identity.
  void SetProducer(const CErrorProducer* producer);
  // Owned by the handling; null without identity.
  const CErrorProducer* GetProducer() const { return m_pProducer.get(); }
  // False, leaving the outputs unchanged, when no producer is set.
  bool GetIdentity(std::int32_t* layerCode, CStdStr<WCHAR>* className, CStdStr<WCHAR>* commandName) const;

  // The text of `code`: the first table that knows the code answers (true). An unknown code gives
  // "Unknown Error" and false; code 0 the empty text and true. False, writing nothing, without `text`.
  static bool GetErrorText(std::uint32_t code, CStdStr<WCHAR>* text);

 private:
  std::unique_ptr<CErrorProducer> m_pProducer;
};

namespace korvel::comm {

// Writes `code` without producer into `error` when one is given; returns false for the caller's return.
inline bool Fail(CErrorInfo* error, std::uint32_t code) {
  if (error != nullptr) error->SetErrorCode(code);
  return false;
}

}  // namespace korvel::comm
