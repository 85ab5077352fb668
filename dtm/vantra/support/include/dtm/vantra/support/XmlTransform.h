#pragma once
// Turning an XML document into HTML with the stylesheet the module carries: the operations of the XML
// document object (CXmlWinDocumentFile) that create its parser, load a text, load the stylesheet
// resource and transform. The parser raises XmlDomError on a failed transformation; callers catch it.
#include "common/StdString.h"
#include "common/XmlWinParser.h"

// The stylesheet of the parameter exchange report: resource type "XSL", id 9223.
inline constexpr WORD IDR_XSL_PARAMETER_REPORT = 9223;

// Replaces the document object's parser by a new one that it owns (a borrowed one is left alive).
void CreateXmlDocumentParser(CXmlWinDocumentFile& document);
// False without a parser, when the parser cannot make a document, or when the text does not load.
bool LoadXmlDocumentText(const CStdStr<WCHAR>& text, CXmlWinDocumentFile& document);
// Loads the "XSL" resource 9223 of the current module (its declaration replaced by the plain version
// declaration); false when the resource is missing or does not load.
bool LoadXslResourceDocument(CXmlWinDocumentFile& document);
// The source transformed with the stylesheet, as text; false, `out` unchanged, when one of the three
// objects holds no parser (the result object's parser is not used otherwise).
bool TransformXmlDocument(CXmlWinDocumentFile& source, CXmlWinDocumentFile& stylesheet, CXmlWinDocumentFile& result,
                          CStdStr<WCHAR>& out);
