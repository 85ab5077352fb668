// The home of the rule.
void SysFreeString(BSTR text) {}
void Free(BSTR text) { SysFreeString(text); }
