// Tests may free what a callee handed them.
void FreeAnswer(BSTR text) { SysFreeString(text); }
