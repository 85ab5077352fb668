// The owner frees the text; a comment may name SysFreeString(text) without breaking the rule.
void Use() { korvel::com::CComBSTR text(u"owned"); }
