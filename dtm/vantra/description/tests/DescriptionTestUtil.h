#pragma once
// What the description tests share: the loading steps the reader's users take (drop the byte-order mark,
// parse, decode) and a progress window that records what it is sent.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/description/ProgressWindow.h"

namespace vantra_test {

inline std::string DropByteOrderMark(const std::string& file) {
  return file.rfind("\xEF\xBB\xBF", 0) == 0 ? file.substr(3) : file;
}

inline bool Parse(CEddFile& reader, const std::string& file) {
  const std::string text = DropByteOrderMark(file);
  return reader.LoadFromMemory(text.c_str(), static_cast<int>(text.size()));
}

// The whole file as the security code check takes it.
inline std::u16string FileText(const std::string& file) { return Utf8ToWide(CStdStr<char>(DropByteOrderMark(file))); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Parses `fragment` as the body of a profile, starts the profile read with `language` (no progress) and
// moves the cursor into the body's child `enter` (when given). False when any step fails.
inline bool Open(CEddFile& reader, const std::string& fragment, const std::u16string& language = u"en",
                 const char16_t* enter = nullptr) {
  const std::string file =
      "<ProfileContainer><Profile><ProfileBody>" + fragment + "</ProfileBody></Profile></ProfileContainer>";
  if (!Parse(reader, file)) return false;
  if (!reader.ReadDeviceDescriptionProfile(language, nullptr, nullptr, nullptr, nullptr, nullptr)) return false;
  return enter == nullptr || reader.GotoChild(enter);
}

struct PostedMessage {
  unsigned message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  std::u16string title;       // the title text when the message was posted
  std::u16string processing;  // the processing text when the message was posted
  bool operator==(const PostedMessage&) const = default;
};

class RecordingProgress : public IProgressWindow {
 public:
  void SetTitleText(const std::u16string& text) override { m_title = text; }
  void SetProcessingText(const std::u16string& text) override { m_processing = text; }
  void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    posted.push_back({message, wParam, lParam, m_title, m_processing});
  }
  std::vector<PostedMessage> posted;

 private:
  std::u16string m_title;
  std::u16string m_processing;
};

}  // namespace vantra_test
