#include "dtm/vantra/parameters/ParameterDataTypeSize.h"

#include "dtm/vantra/parameters/ArchiveRecords.h"
#include "platform/archive/archive.h"

namespace korvel::parameters {
int BitsToBytes(std::int64_t bits) {
  if (bits <= 0 || bits > kMaxValueBits) return 0;
  return static_cast<int>(((bits - 1) >> 3) + 1);
}
}  // namespace korvel::parameters

using namespace korvel::parameters;

bool CParameterDataTypeSize::SetUnitFromText(const std::u16string& text) {
  if (text == u"bit") {
    m_unit = kUnitBits;
  } else if (text == u"byte") {
    m_unit = kUnitBytes;
  } else {
    m_unit = kUnitNone;
    return false;
  }
  return true;
}

int CParameterDataTypeSize::GetSize(int unit, std::int64_t maxBytes) const {
  std::int64_t bits = 0;
  if (m_unit == kUnitBits) {
    bits = m_count;
  } else if (m_unit == kUnitBytes) {
    bits = std::int64_t{8} * m_count;
  }
  if (bits <= 0 || bits > 8 * maxBytes) return 0;
  if (unit == kUnitBits) return static_cast<int>(bits);
  if (unit == kUnitBytes) return m_unit == kUnitBytes ? m_count : static_cast<int>(((bits - 1) >> 3) + 1);
  return 0;
}

void CParameterDataTypeSize::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteInt32(ar, m_unit);
    WriteInt32(ar, m_count);
  } else {
    m_unit = ReadInt32(ar);
    m_count = ReadInt32(ar);
  }
}

CParameterCommError& CParameterCommError::operator=(const CParameterCommError& other) {
  if (this == &other) return *this;
  m_uniqueId = other.m_uniqueId;
  m_errorCode = other.m_errorCode;
  m_labels = other.m_labels;
  return *this;
}

CParameterCommError::~CParameterCommError() {
  m_uniqueId.clear();
  m_errorCode = 0;
  m_labels.Clear();
}

CParameterCommError* CParameterCommError::Clone() const { return new CParameterCommError(*this); }

bool CParameterCommError::Init(const std::u16string& uniqueId, std::int32_t errorCode, const CLabels& labels) {
  m_uniqueId = uniqueId;
  m_errorCode = errorCode;
  m_labels = labels;
  return true;
}

void CParameterCommError::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWideString(m_uniqueId);
    WriteInt32(ar, m_errorCode);
  } else {
    m_uniqueId = ar.ReadWideString();
    m_errorCode = ReadInt32(ar);
  }
  m_labels.Serialize(ar);
}
