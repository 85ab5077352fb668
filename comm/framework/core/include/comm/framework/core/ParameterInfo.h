#pragma once
// The typed values a command carries: its input parameters and its return parameters. A parameter has a
// name, the index by which the command's code addresses it, a CANopen data type code, an element count
// and its value as raw little-endian bytes. Parameters travel in the command archive and in the journal
// record ("Parameter" and "ReturnParameter" elements inside "ParameterInfo").
#include <cstdint>
#include <list>

#include "common/StdString.h"
#include "common/XXMLFile.h"

class CArchive;

namespace korvel::comm {

// CANopen data type codes of the parameters.
inline constexpr std::uint32_t kTypeNone = 0;
inline constexpr std::uint32_t kTypeBool = 1;
inline constexpr std::uint32_t kTypeInt8 = 2;
inline constexpr std::uint32_t kTypeInt16 = 3;
inline constexpr std::uint32_t kTypeInt32 = 4;
inline constexpr std::uint32_t kTypeUInt8 = 5;
inline constexpr std::uint32_t kTypeUInt16 = 6;
inline constexpr std::uint32_t kTypeUInt32 = 7;
inline constexpr std::uint32_t kTypeFloat = 8;
inline constexpr std::uint32_t kTypeText = 9;  // two bytes a character
inline constexpr std::uint32_t kTypeOctets = 10;
inline constexpr std::uint32_t kTypeInt64 = 21;
inline constexpr std::uint32_t kTypeUInt64 = 27;

// The largest value a parameter holds and the largest transfer a command may ask a gateway for (1 MiB).
// Protocol frames carry at most a few kilobytes, so only a damaged or hostile command comes near it; a
// larger element count or transfer size is refused before anything is allocated.
inline constexpr std::uint32_t kMaxValueLength = 0x100000;

// Bytes of one element of `type`; 0 for the variable types (text, octets) and unknown codes.
std::uint32_t ElementSize(std::uint32_t type);

}  // namespace korvel::comm

class CParameterBase {
 public:
  CParameterBase() = default;
  CParameterBase(const CParameterBase&) = delete;
  virtual ~CParameterBase();
  // Name, index, editable, visible, type, element count (int32 each but the name), value length and
  // bytes. Loading resets first and checks the value length against the bytes present.
  virtual void Serialize(CArchive& ar);
  virtual CParameterBase& operator=(const CParameterBase& other);
  virtual void Reset();

  // Sets the fields, then allocates the zero-filled value.
  void Init(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, std::uint32_t elementCount, bool visible,
            bool editable);
  // Element size x element count zero bytes; no buffer when that is 0. Throws std::bad_alloc, leaving no
  // value, when that exceeds kMaxValueLength.
  void AllocateValue();
  // Copies `length` bytes from `bytes`, never more, whatever the type. Text and octets: replaces the
  // value (text holds two bytes a character). Fixed types: copies the common prefix into the existing
  // value; true only when `length` is exactly the value length.
  bool SetData(std::uint32_t length, const void* bytes);

  bool SetTypeFromText(const CStdStr<WCHAR>& text);
  CStdStr<WCHAR> GetTypeText() const;
  bool SetValueFromText(const CStdStr<WCHAR>& text, bool showMessage);
  // Every element in hexadecimal, separated by spaces; empty without a value.
  CStdStr<WCHAR> GetValueAsText() const;
  CStdStr<WCHAR> GetIndexText() const;

  // Adds the element of this parameter under `parent`; false with nothing written without both.
  bool WriteXml(CXXMLFile::CElement* parent, CXXMLFile* document) const;
  bool ReadXml(CXXMLFile::CElement* element, CXXMLFile* document);

  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  std::uint32_t GetIndex() const { return m_dIndex; }
  bool IsEditable() const { return m_bEditable != 0; }
  bool IsVisible() const { return m_bVisible != 0; }
  std::uint32_t GetType() const { return m_dType; }
  std::uint32_t GetElementCount() const { return m_dElementCount; }
  const std::uint8_t* GetValue() const { return m_pValue; }
  std::uint32_t GetValueLength() const { return m_dValueLength; }
  // A secret (a password): records meant for people, such as the command journal, show it masked. Kept
  // in memory only; archives and XML carry the value as before.
  bool IsSecret() const { return m_bSecret; }
  void SetSecret(bool secret) { m_bSecret = secret; }
  // Overwrites every byte of the value with '*'.
  void MaskValue();

 protected:
  // "Parameter" or "ReturnParameter".
  virtual const char16_t* ElementName() const = 0;
  virtual bool HasEditableAttribute() const = 0;

 private:
  void FreeValue();
  bool StoreElement(std::uint32_t position, const CStdStr<WCHAR>& token, bool showMessage);

  CStdStr<WCHAR> m_sName;
  std::uint32_t m_dIndex = 0;
  BOOL m_bEditable = 1;
  BOOL m_bVisible = 1;
  std::uint32_t m_dType = 0;
  std::uint32_t m_dElementCount = 1;
  std::uint8_t* m_pValue = nullptr;
  std::uint32_t m_dValueLength = 0;
  // Bytes allocated at m_pValue: a variable value set again reuses them when they suffice.
  std::uint32_t m_dValueCapacity = 0;
  bool m_bSecret = false;
};

class CParameter : public CParameterBase {
 public:
  using CParameterBase::operator=;

 protected:
  const char16_t* ElementName() const override { return u"Parameter"; }
  bool HasEditableAttribute() const override { return true; }
};

class CReturnParameter : public CParameterBase {
 public:
  using CParameterBase::operator=;
  virtual void Assign(const CParameterBase& other) {
    if (&other != this) *this = other;
  }

 protected:
  const char16_t* ElementName() const override { return u"ReturnParameter"; }
  bool HasEditableAttribute() const override { return false; }
};

class CParameterInfo {
 public:
  CParameterInfo() = default;
  CParameterInfo(const CParameterInfo&) = delete;
  virtual ~CParameterInfo();
  CParameterInfo& operator=(const CParameterInfo& other);

  // The first parameter with `index`; null when there is none.
  CParameter* FindParameter(std::uint32_t index) const;
  CReturnParameter* FindReturnParameter(std::uint32_t index) const;
  // Copies min(length, value length) bytes; true when the value holds at least `length` bytes. False,
  // copying nothing, for an unknown index, a null buffer or a length of 0.
  bool GetParameterData(std::uint32_t index, void* buffer, std::uint32_t length) const;
  bool GetReturnParameterData(std::uint32_t index, void* buffer, std::uint32_t length) const;

  // The first parameter with `index`, or a new one in its constructed state appended to the list.
  CParameter* FindOrAppendParameter(std::uint32_t index);
  CReturnParameter* FindOrAppendReturnParameter(std::uint32_t index);
  void DeleteParameters();
  void DeleteReturnParameters();

  // Count and parameters, input list first. Loading replaces both lists; every count is checked against
  // the bytes present before anything is created.
  void Serialize(CArchive& ar);
  bool WriteXml(CXXMLFile::CElement* parent, CXXMLFile* document, bool visibleOnly) const;
  // Appends the parameters read to the lists.
  bool ReadXml(CXXMLFile::CElement* element, CXXMLFile* document);

  const std::list<CParameter*>& GetParameters() const { return m_Parameters; }
  const std::list<CReturnParameter*>& GetReturnParameters() const { return m_ReturnParameters; }

 private:
  std::list<CParameter*> m_Parameters;
  std::list<CReturnParameter*> m_ReturnParameters;
};
