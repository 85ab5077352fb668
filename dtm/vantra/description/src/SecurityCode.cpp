// The profile header's security code: an integrity check that a delivered description was not edited by
// hand. It is no protection against anyone who wants to change the file, since the code can be computed
// by anyone.
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/support/ShaHash.h"

namespace {

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

}  // namespace

std::u16string CEddFile::ExtractProfileBodyText(const std::u16string& text) {
  static constexpr std::u16string_view kOpen = u"<ProfileBody";
  static constexpr std::u16string_view kClose = u"</ProfileBody>";
  const std::size_t start = text.find(kOpen);
  const std::size_t end = text.find(kClose);
  if (start == std::u16string::npos || end == std::u16string::npos) return {};
  const std::size_t stop = end + kClose.size();
  // A closing text before the opening one gives no body at all.
  if (stop < start) return {};
  return text.substr(start, stop - start);
}

bool CEddFile::CheckProfileSecurityCode(const std::u16string& text) {
  bool result = true;
  std::u16string stored;
  {
    // A second cursor on the same parsed document; it moves the shared cursor, which ends on the root.
    CXmlReader header(GetDocument(), true);
    if (GetDocument() != nullptr && GetDocument()->SelectPath(u"//ProfileContainer/Profile/ProfileHeader", 0)) {
      CStdStr<WCHAR> code;
      if (header.ReadElementText(u"SecurityCode", 0, code)) {
        stored = code;
      } else {
        result = false;
      }
    }
    header.GotoRootElement();
  }
  if (!result) return false;

  // The digest input is the body's UTF-16 code units, each as two bytes with the low byte first,
  // whatever the machine's own character width and byte order.
  const std::u16string body = ExtractProfileBodyText(text);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(body.size() * 2);
  for (const char16_t unit : body) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  CShaDigest digest;
  digest.Init(SHA_256);
  if (!bytes.empty()) digest.Update(bytes.data(), static_cast<unsigned>(bytes.size()));
  digest.Final();
  const std::string computed = digest.GetResult();
  return LowerAscii(std::u16string(computed.begin(), computed.end())) == LowerAscii(stored);
}
