#pragma once
// The simulation file's text as a store edits it: the "parameter" elements of its parameter list found by
// their byte positions, and their "actualValue" elements set in place, so that everything else in the
// file (layout, line ends, comments, processing instructions, text mixed with elements, attribute quoting)
// stays byte for byte as it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::simulator {

class CParameterListText {
 public:
  // Takes `text` (UTF-8; kept by reference until the result is made) and finds the "parameter" children
  // of Profile/ProfileBody/ApplicationProcess/parameterList below the root element, each step the first
  // child of that name, as the description reader walks them. False when the text is no well-formed
  // document as far as elements, comments, processing instructions, CDATA sections and a document type go,
  // or the parameter list is not there.
  bool Parse(std::string_view text);

  // The number of "parameter" elements of the list, in document order.
  std::size_t ParameterCount() const { return m_Parameters.size(); }

  // Gives parameter `ordinal` the actual value `value` (UTF-8, escaped here) as a fresh element
  // "<actualValue>value</actualValue>", with encoding="base64" when `base64`. The first "actualValue" child
  // is replaced whole; without one, the new element follows the "defaultValue" child on a line of its own
  // indented as that child's line is (or, without a "defaultValue", follows the last child). False for an
  // ordinal out of range, one set before, or a parameter without child elements.
  bool SetActualValue(std::size_t ordinal, std::string_view value, bool base64);

  // The text with every value set.
  std::string Result() const;

 private:
  struct Element {
    std::size_t start = 0;  // the '<' of its start tag
    std::size_t end = 0;    // behind the '>' of its end tag (of the start tag when it closes itself)
    std::string_view name;
    std::vector<std::size_t> children;  // element children, in order
  };
  struct Edit {
    std::size_t at = 0;
    std::size_t length = 0;
    std::string text;
  };

  // The first element child of `parent` named `name`; npos when none.
  std::size_t FirstChild(std::size_t parent, std::string_view name) const;
  // The line break and indentation in front of element `element` when it begins a line of its own.
  std::string LineLead(std::size_t element) const;

  std::string_view m_Text;
  std::vector<Element> m_Elements;
  std::vector<std::size_t> m_Parameters;
  std::vector<Edit> m_Edits;
  std::vector<bool> m_Set;
};

}  // namespace korvel::simulator
