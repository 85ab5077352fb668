#pragma once
// The filling of a wiring overview template, without a window: the wiring description (the XML document of
// the configured pin functions), the mapping file beside the template (which text each placeholder of the
// page gets) and the template's page itself (parsed as HTML, its placeholders replaced, printed again).
//
// Every text of the mapping file and of the description reaches the page as HTML, as the template's author
// writes it; the description keeps the escapes of its printer, so labels and value texts from a device
// description show as text, markup and "&" included.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/wintypes.h"

namespace pugi {
class xml_document;
}

class CWiringOverviewFill {
 public:
  // Placeholder id -> candidate texts in order.
  using PlaceholderMap = std::map<std::u16string, std::vector<std::u16string>>;

  CWiringOverviewFill();
  ~CWiringOverviewFill();
  CWiringOverviewFill(const CWiringOverviewFill&) = delete;
  CWiringOverviewFill& operator=(const CWiringOverviewFill&) = delete;

  // The label keys a mapping file may name, with their string ids.
  static std::map<std::u16string, UINT> BuildLabelMap();

  // Takes the wiring description (UTF-16). Entities are not decoded: what the description's printer
  // escaped stays escaped, and the page decodes it as HTML. A text that does not parse leaves no document
  // element. False only when taking it failed outright.
  bool SetDescription(const std::u16string& description);
  // Reads the mapping file's bytes (Windows-1252 text) into the placeholder map: false, with the map as it
  // was, for an empty or malformed file or an expression that does not parse.
  bool LoadMapping(std::string_view bytes);
  // The same from a file; false when it cannot be read.
  bool LoadMappingFile(const std::string& path);
  const PlaceholderMap& GetPlaceholders() const { return m_Placeholders; }

  // The template's page (the bytes of an HTML file) with every placeholder replaced, printed as UTF-8 HTML;
  // empty when the bytes are no page at all.
  std::string ApplyMapping(std::string_view templateBytes) const;

  // The replacement of a placeholder: its first non-empty candidate, else a non-breaking space.
  static std::u16string Replacement(const std::vector<std::u16string>& candidates);

 private:
  PlaceholderMap m_Placeholders;
  std::unique_ptr<pugi::xml_document> m_pDescription;
};

// The bytes of a file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
