#pragma once
// The resolution step shared by the description models: a reference names a dictionary parameter by its
// identifier and, once resolved, designates the dictionary's entry.
class CParameterReference;
class CParameterDictionary;

// False for a null reference or dictionary, and when the identifier names no parameter (the reference is
// then left as it was). An empty identifier is no reference at all and resolves as success.
bool ResolveParameterReference(CParameterReference* reference, const CParameterDictionary* dictionary);
