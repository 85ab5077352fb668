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

bool SplitNameValuePairs(const CStdStr<WCHAR>& text, std::vector<CStdStr<WCHAR>>& names,
                         std::vector<CStdStr<WCHAR>>& values) {
  names.clear();
  values.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u';', start);
    if (end == CStdStr<WCHAR>::npos) end = text.size();
    const CStdStr<WCHAR> pair = text.substr(start, end - start);
    const std::size_t equals = pair.find(u'=');
    if (equals == CStdStr<WCHAR>::npos || equals == 0) {
      names.clear();
      values.clear();
      return false;
    }
    names.push_back(pair.substr(0, equals));
    values.push_back(pair.substr(equals + 1));
    start = end + 1;
  }
  return true;
}
