// A holder of its own that frees its text by hand.
struct Holder {
  ~Holder() { SysFreeString(text); }
  BSTR text = nullptr;
};
