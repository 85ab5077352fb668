// The parameter images a control receives from the device DTM (another module): the first byte picks the
// dictionary's image or one entry's, the second the form of the enumeration array, the rest is the image,
// handed over as a byte BSTR. Whatever loads is
// connected, read (the model answers with the image's first bytes) and asked for its enumeration texts (the
// model answers an array whose bounds and element kind the input chooses).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "controls/framework/ParameterViewConnections.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/com/oleauto.h"

namespace {

using korvel::com::CComPtr;

// Shared by pointer with the dictionary and each model it makes. The image is a view into the
// fuzzer's bytes, not a copy, so both must outlive these objects.
struct Input {
  std::span<const std::uint8_t> image;
  std::uint8_t arrayKind = 0;
};

// The one model of the connection: reads answer the image's first bytes, the enumeration an array of texts
// (or numbers, or a two-dimensional one) with a lower bound of the input's choosing.
class FuzzModel : public CComObjectRootEx<CComMultiThreadModel>, public IParameterModel {
 public:
  BEGIN_COM_MAP(FuzzModel)
  COM_INTERFACE_ENTRY(IParameterModel)
  END_COM_MAP()

  const Input* input = nullptr;

  STDMETHOD(AddView)(BSTR, ULONG, IParameterView*) override { return S_OK; }
  STDMETHOD(RemoveView)(BSTR, IParameterView*) override { return S_OK; }
  STDMETHOD(ReadValue)
  (ULONG size, BYTE* value, ULONG* read, double* multiplier, double* offset, BSTR* unit, ULONG* error) override {
    if (!value || !read || !multiplier || !offset || !unit || !error) return E_POINTER;
    // Copies no more than the caller's buffer or the image holds, and reports that number through
    // read. With size 8 and a 3-byte image, 3 bytes are written and the rest of the buffer is left
    // as it was.
    const ULONG count = std::min<ULONG>(size, static_cast<ULONG>(input->image.size()));
    if (count > 0) std::memcpy(value, input->image.data(), count);
    *read = count;
    *multiplier = 1.0;
    *offset = 0.0;
    *unit = korvel::com::NewBstr(u"u");
    *error = 0;
    return S_OK;
  }
  // Reports success but stores nothing, so a later read still answers from the image.
  STDMETHOD(WriteValue)(ULONG, BYTE*, ULONG* error) override {
    if (error) *error = 0;
    return S_OK;
  }
  STDMETHOD(ReadUnit)(double*, double*, BSTR*, ULONG*) override { return E_FAIL; }
  STDMETHOD(GetRange)(BSTR, VARTYPE, VARIANT*, VARIANT*, ULONG*) override { return E_FAIL; }
  STDMETHOD(GetEnumRangeString)(BSTR, LONG, VARIANT* range, ULONG* error) override {
    if (!range || !error) return E_POINTER;
    *error = 0;
    // arrayKind is split by bits: bit 0 picks numbers over texts, bits 1 to 3 give the count (0 to
    // 7), the high four bits minus 8 give the lower bound (-8 to 7). Bit 7 also selects two
    // dimensions, so a one-dimensional array has a negative lower bound. For 0x95 the result is
    // VT_I4, 2 elements from index 1, two dimensions.
    const bool texts = (input->arrayKind & 1) == 0;
    const ULONG count = (input->arrayKind >> 1) & 7;
    SAFEARRAYBOUND bounds[2] = {{count, static_cast<LONG>(input->arrayKind >> 4) - 8}, {1, 0}};
    const UINT dimensions = (input->arrayKind & 0x80) ? 2 : 1;
    // No element is filled in here; the caller gets the array as SafeArrayCreate leaves it.
    SAFEARRAY* array = SafeArrayCreate(texts ? VT_BSTR : VT_I4, dimensions, bounds);
    if (!array) return E_OUTOFMEMORY;
    range->vt = static_cast<VARTYPE>(VT_ARRAY | (texts ? VT_BSTR : VT_I4));
    // The array passes to the caller with the VARIANT, so it is not destroyed here.
    range->parray = array;
    return S_OK;
  }
  STDMETHOD(GetEnumRangeValue)(BSTR, VARTYPE, VARIANT*, ULONG*) override { return E_FAIL; }
  STDMETHOD(GetErrorInfo)(ULONG, BSTR*) override { return E_FAIL; }
};

// The DTM's dictionary: both images are the input's, every object is connected to the one model.
class FuzzDictionary : public CComObjectRootEx<CComMultiThreadModel>, public IParameterDictionary {
 public:
  BEGIN_COM_MAP(FuzzDictionary)
  COM_INTERFACE_ENTRY(IParameterDictionary)
  END_COM_MAP()

  const Input* input = nullptr;

  STDMETHOD(GetParameterDictionary)(BSTR* image) override { return Image(image); }
  STDMETHOD(GetParameter)(WORD, BYTE, BSTR* image) override { return Image(image); }
  STDMETHOD(GetParameterFilterNames)(IEnumVARIANT**) override { return E_NOTIMPL; }
  STDMETHOD(GetParameterFilter)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(SetSelectedParameterFilter)(BSTR) override { return E_NOTIMPL; }
  STDMETHOD(GetSelectedParameterFilter)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(DefineParameterFilter)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(SaveAllParameters)(VARIANT_BOOL*, VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHOD(RestoreDefaultParameters)(VARIANT_BOOL*, VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHOD(IsParameterSupported)(WORD, BYTE, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(IsParameterWritable)(WORD, BYTE, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(IsParameterReadable)(WORD, BYTE, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // Makes a new model on each call; all of them read the same Input. CreateInstance returns an
  // object with a reference count of zero, and QueryInterface adds the reference that the caller
  // then owns.
  STDMETHOD(ConnectParameter)(BSTR, IParameterDictionaryEvents*, WORD, BYTE, IParameterModel** model) override {
    if (!model) return E_POINTER;
    CComObject<FuzzModel>* made = nullptr;
    if (FAILED(CComObject<FuzzModel>::CreateInstance(&made))) return E_FAIL;
    made->input = input;
    return made->QueryInterface(IID_IParameterModel, reinterpret_cast<void**>(model));
  }
  STDMETHOD(DisconnectParameter)(BSTR, IParameterModel*) override { return S_OK; }
  STDMETHOD(DisconnectAllParameters)(BSTR) override { return S_OK; }
  STDMETHOD(SetParameterValue)(WORD, BYTE, ULONG, BYTE*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(GetParameterValue)(WORD, BYTE, ULONG, BYTE*, ULONG*, ULONG*) override { return E_NOTIMPL; }
  STDMETHOD(GetErrorInfo)(ULONG, BSTR*) override { return E_NOTIMPL; }

 private:
  // Each call builds a new byte BSTR from the image; Detach gives up ownership so that the caller
  // frees it.
  HRESULT Image(BSTR* image) {
    if (!image) return E_POINTER;
    *image = korvel::com::CComBSTR::FromBytes(input->image).Detach();
    return S_OK;
  }
};

// Takes one loaded entry through connect, read, text and enumeration, then disconnects. The
// results of the calls between are ignored, since a failing read is a normal outcome, and
// Disconnect is reached whatever they return.
void ConnectAndRead(CParameterViewConnectionManager& manager, const CParameterEntry& entry) {
  CViewConnectedParameter* parameter = nullptr;
  if (!manager.ConnectLoadedEntry(entry, &parameter) || parameter == nullptr) return;
  ULONG error = 0, read = 0;
  (void)parameter->ReadValue(&error, &read, false);
  std::u16string value, unit;
  (void)parameter->ReadValueText(&error, value, unit);
  std::vector<std::u16string> texts;
  (void)parameter->GetEnumTexts(u"id", 0, texts);
  (void)manager.Disconnect(parameter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two leading bytes are needed for the choices; an image of zero bytes is allowed.
  if (size < 2) return 0;
  Input input;
  input.arrayKind = data[1];
  input.image = std::span<const std::uint8_t>(data + 2, size - 2);
  CComObject<FuzzDictionary>* dictionary = nullptr;
  if (FAILED(CComObject<FuzzDictionary>::CreateInstance(&dictionary))) return 0;
  dictionary->input = &input;
  // CreateInstance leaves the count at zero, so this pointer holds the first reference and
  // releases the dictionary on every later return. Locals are destroyed in reverse order: the
  // manager goes first, then this reference, then the Input they read from.
  CComPtr<IParameterDictionary> held;
  dictionary->QueryInterface(IID_IParameterDictionary, reinterpret_cast<void**>(&held));

  CParameterViewConnectionManager manager;
  manager.SetDtmInterfaces(nullptr, held, nullptr);
  // Bit 0 of the first byte picks the path: set loads the whole dictionary, clear loads a single
  // entry.
  if (data[0] & 1) {
    CParameterDictionary loaded;
    if (!manager.LoadParameterDictionary(loaded)) return 0;
    CParameterEntryIterator it(loaded);
    int visited = 0;
    // Visits at most 16 entries, so an image that declares many cannot stretch one run. A null
    // entry is skipped but still counts as visited.
    for (it.First(); !it.IsDone() && visited < 16; it.Next(), ++visited) {
      if (CParameterEntry* entry = it.Current()) ConnectAndRead(manager, *entry);
    }
  } else {
    CParameterEntry entry;
    // FuzzDictionary ignores both numbers in GetParameter and answers with the input's image
    // whatever they are.
    if (!manager.LoadParameter(0x2001, 0, entry)) return 0;
    ConnectAndRead(manager, entry);
  }
  return 0;
}
