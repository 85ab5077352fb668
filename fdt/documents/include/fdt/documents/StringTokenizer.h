#pragma once
// Splits a text into tokens at a set of delimiter characters; empty fields produce no token, and an empty
// token marks the end.
#include <vector>

#include "common/StdString.h"

class CStringTokenizer {
 public:
  // Empty text; the delimiters are the six white-space characters (space, tab, vertical tab, line feed,
  // carriage return, form feed).
  CStringTokenizer();
  virtual ~CStringTokenizer() = default;

  // Sets the text and starts at its beginning.
  void SetText(const CStdStr<WCHAR>& text);
  // Each character of `delimiters` is one delimiter (for example "=;").
  void SetDelimiters(const CStdStr<WCHAR>& delimiters) { m_sDelimiters = delimiters; }
  // The next token; empty at the end of the text.
  CStdStr<WCHAR> NextToken();

 private:
  bool IsDelimiter(WCHAR character) const { return m_sDelimiters.find(character) != CStdStr<WCHAR>::npos; }

  CStdStr<WCHAR> m_sText;
  CStdStr<WCHAR> m_sToken;
  CStdStr<WCHAR> m_sDelimiters;
  std::size_t m_nPosition = 0;
};

// Splits an address text of name=value pairs ("NodeId=5;Rate=3;", the last ";" may be left out) into two
// parallel lists, in order. An empty text gives no pair. False, with both lists emptied, for a pair without
// "=" or with an empty name.
bool SplitNameValuePairs(const CStdStr<WCHAR>& text, std::vector<CStdStr<WCHAR>>& names,
                         std::vector<CStdStr<WCHAR>>& values);
