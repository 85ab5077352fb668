#include "fdt/documents/StringTokenizer.h"

CStringTokenizer::CStringTokenizer() : m_sDelimiters(u" \t\v\n\r\f") {}

void CStringTokenizer::SetText(const CStdStr<WCHAR>& text) {
  m_sText = text;
  m_nPosition = 0;
}

CStdStr<WCHAR> CStringTokenizer::NextToken() {
  if (m_sText.empty()) return CStdStr<WCHAR>();
  m_sToken.clear();
  while (m_nPosition < m_sText.size() && IsDelimiter(m_sText[m_nPosition])) ++m_nPosition;
  while (m_nPosition < m_sText.size() && !IsDelimiter(m_sText[m_nPosition])) m_sToken += m_sText[m_nPosition++];
  return m_sToken;
}
