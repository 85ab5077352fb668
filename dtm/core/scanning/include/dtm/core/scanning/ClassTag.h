#pragma once
// The class tag every scanning class carries: each constructor of the chain, base first, puts "-" and its
// class name in front of the text the base started as "-", so a tag reads
// "-Derived-Intermediate-Base-". Code asks what an object is by the tag, not by its type.
#include "common/StdString.h"

class CClassTagged {
 public:
  const CStdStr<WCHAR>& GetClassTag() const { return m_sClassTag; }

 protected:
  CClassTagged() = default;
  // A copy starts with its own constructors' tag, never the source's.
  CClassTagged(const CClassTagged&) {}
  CClassTagged& operator=(const CClassTagged&) { return *this; }
  ~CClassTagged() = default;
  void PrependClassTag(const char16_t* className) { m_sClassTag = u"-" + CStdStr<WCHAR>(className) + m_sClassTag; }

 private:
  CStdStr<WCHAR> m_sClassTag{u"-"};
};

// True when the object's tag names the class ("-" + name + "-"); false for null.
inline bool HasClassTag(const char16_t* className, const CClassTagged* object) {
  if (object == nullptr || className == nullptr) return false;
  return object->GetClassTag().find(u"-" + CStdStr<WCHAR>(className) + u"-") != CStdStr<WCHAR>::npos;
}
