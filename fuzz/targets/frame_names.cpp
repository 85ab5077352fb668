// Names the frame takes from outside: the command line (from whoever starts the program) and the language
// options that the settings file holds and any DTM may change. Lines of the input: the command line, the
// language code, the folder format and the file extension; the same options reach the controls joined by
// commas in their host window's caption, and the fifth line is such a caption, split as a control splits it. A location
// that is accepted must lie inside the program folder and name a plain file.
#include <cstdint>
#include <string>
#include <vector>

#include "common/about/LanguageLibrary.h"
#include "frame/shell/CommandLine.h"
#include "fuzz_util.h"

namespace {

struct Owner : ICommandLineOwner {
  void HideMainWindow() override {}
  bool CleanUp(const std::u16string& argument) override { return !argument.empty(); }
};

// A location that is accepted lies inside the program folder and names a plain file.
void CheckLocation(const std::u16string& program, const std::u16string& code, const std::u16string& folder,
                   const std::u16string& extension);

bool HasUnsafePart(const std::u16string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string part = path.substr(start, end - start);
    if (part.empty() || part == u"." || part == u".." || part.find(u'\\') != std::u16string::npos) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string input = korvel::fuzz::Wide(data, size);
  std::vector<std::u16string> lines(1);
  for (char16_t c : input) {
    if (c == u'\n' && lines.size() < 5) {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  lines.resize(5);

  Owner owner;
  CCommandLine commandLine;
  commandLine.Set(&owner, lines[0]);
  bool endProgram = false;
  commandLine.Process(&endProgram);
  std::u16string argument;
  commandLine.FindSwitch(u"-cleanup", &argument);
  commandLine.FindSwitch(lines[1], &argument);

  CheckLocation(u"/opt/korvel", lines[1], lines[2], lines[3]);
  // The fifth line is a host window's caption as a control reads it.
  const LanguageCaption caption = SplitLanguageCaption(lines[4]);
  if (caption.code.size() + caption.folderFormat.size() + caption.extension.size() > 3 * kLanguageCaptionLength) {
    __builtin_trap();
  }
  CheckLocation(u"/opt/korvel/bin", caption.code, caption.folderFormat, caption.extension);
  return 0;
}

namespace {

void CheckLocation(const std::u16string& program, const std::u16string& code, const std::u16string& folder,
                   const std::u16string& extension) {
  LanguagePackLocation location;
  if (!ResolveLanguagePack(program, u"VantraPlandek", code, folder, extension, location)) return;
  if (code.size() > kMaxLanguageCodeLength) __builtin_trap();
  const std::u16string inside = location.folder.substr(0, program.size() + 1);
  if (inside != program + u"/" || HasUnsafePart(location.folder.substr(program.size() + 1)) ||
      location.pattern.find_first_of(u"/\\") != std::u16string::npos || location.pattern == u".." ||
      location.pattern == u".") {
    __builtin_trap();
  }
}

}  // namespace
