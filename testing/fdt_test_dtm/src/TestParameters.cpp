#include "TestParameters.h"

#include <algorithm>
#include <cstdio>

#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "platform/archive/archive.h"
#include "testing/online_fakes/OnlineFakes.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using korvel::com::CComPtr;

namespace fdt_test {

class CTestParameterModel;

namespace {

CTestParameterModel* ModelOf(IParameterModel* model);

constexpr WORD kStatuswordIndex = 0x2001;
constexpr WORD kReadOnlyIndex = 0x3100;
constexpr WORD kOctetStringIndex = 0x3101;
constexpr WORD kWriteOnlyIndex = 0x3102;

std::u16string Address(WORD index, BYTE subIndex) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X/%u", static_cast<unsigned>(index), static_cast<unsigned>(subIndex));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}
std::u16string Key(const char16_t* word, WORD index, BYTE subIndex) {
  return word + Number(index) + u"." + Number(subIndex);
}

BSTR ByteBstr(const std::vector<std::uint8_t>& bytes) {
  return SysAllocStringByteLen(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
}

// The script's text as bytes, one a character.
bool ScriptBytes(ScriptState& state, const std::u16string& name, std::vector<std::uint8_t>& bytes) {
  std::u16string text;
  if (!state.Text(name, text)) return false;
  bytes.assign(text.begin(), text.end());
  return true;
}

}  // namespace

// The DTM's side: the dictionary, the fake controller holding each of its objects, the connection manager.
class ParameterSide {
 public:
  explicit ParameterSide(ScriptState& state) {
    using namespace parameter_fixture;
    std::u16string file;
    if (state.Text(u"DictionaryFile", file) && LoadFile(file)) {
      Finish();
      return;
    }
    BuildStandard(dictionary, 4);
    const CParameterSimpleDataType word = Simple(u"UINT");
    CParameterEntry statusword = Plain(u"Statusword", kStatuswordIndex, 0, word, u"0");
    statusword.SetAccess(korvel::parameters::kAccessRead);
    dictionary.AddEntryCopy(&statusword);
    CParameterEntry readOnly = Plain(u"ReadOnly", kReadOnlyIndex, 0, word, u"7");
    readOnly.SetAccess(korvel::parameters::kAccessRead);
    dictionary.AddEntryCopy(&readOnly);
    CParameterEntry blob = Plain(u"Blob", kOctetStringIndex, 0, Simple(u"DOMAIN"), u"");
    dictionary.AddEntryCopy(&blob);
    CParameterEntry command = Plain(u"WriteOnly", kWriteOnlyIndex, 0, word, u"0");
    command.SetAccess(korvel::parameters::kAccessWrite);
    dictionary.AddEntryCopy(&command);
    // The objects the controller monitor's pages bind (the values of the inputs, set values and limits
    // the page shows, the objects its value fields write).
    struct Bound {
      WORD index;
      BYTE subIndex;
      int access;
    };
    const Bound bound[] = {
        {0x3010, 1, korvel::parameters::kAccessRead},      {0x3010, 2, korvel::parameters::kAccessRead},
        {0x3010, 3, korvel::parameters::kAccessRead},      {0x3010, 4, korvel::parameters::kAccessRead},
        {0x3010, 5, korvel::parameters::kAccessRead},      {0x3010, 6, korvel::parameters::kAccessRead},
        {0x3004, 0, korvel::parameters::kAccessRead},      {0x3014, 0, korvel::parameters::kAccessRead},
        {0x3020, 2, korvel::parameters::kAccessRead},      {0x3020, 3, korvel::parameters::kAccessRead},
        {0x3021, 2, korvel::parameters::kAccessRead},      {0x3021, 3, korvel::parameters::kAccessRead},
        {0x3029, 1, korvel::parameters::kAccessRead},      {0x3030, 1, korvel::parameters::kAccessRead},
        {0x4140, 3, korvel::parameters::kAccessReadWrite}, {0x4141, 3, korvel::parameters::kAccessReadWrite},
        {0x4200, 1, korvel::parameters::kAccessReadWrite}, {0x4201, 1, korvel::parameters::kAccessReadWrite},
        {0x4202, 1, korvel::parameters::kAccessReadWrite},
    };
    for (const Bound& object : bound) {
      char id[24];
      std::snprintf(id, sizeof id, "Monitor_%04X_%u", static_cast<unsigned>(object.index),
                    static_cast<unsigned>(object.subIndex));
      CParameterEntry entry =
          Plain(std::u16string(id, id + std::char_traits<char>::length(id)), object.index, object.subIndex, word, u"0");
      entry.SetAccess(object.access);
      dictionary.AddEntryCopy(&entry);
    }
    Finish();
  }
  ~ParameterSide() { manager.StopUpdate(); }

  // The dictionary of a stored image in place of the standard one (a device's whole description).
  bool LoadFile(const std::u16string& path) {
    std::FILE* file = std::fopen(std::string(path.begin(), path.end()).c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return LoadDictionaryImage(bytes, dictionary);
  }

  void Finish() {
    dictionary.ResolveReferences();
    CParameterEntryIterator it(dictionary);
    for (it.First(); !it.IsDone(); it.Next()) {
      CParameterEntry* entry = it.Current();
      const int size = std::max(entry->GetSize(korvel::parameters::kUnitBytes), 1);
      controller.Set(entry->GetIndex(), entry->GetSubIndex(),
                     std::vector<std::uint8_t>(static_cast<std::size_t>(size)));
    }
    controller.online = true;
    manager.SetOwner(&owner);
    manager.SetAdjustment(&adjustment);
    manager.SetCommunication(std::make_unique<online_fakes::FakeCommunication>(controller));
    manager.SetParameterDictionary(&dictionary);
  }

  CParameterDictionary dictionary;
  online_fakes::FakeController controller;
  online_fakes::FakeOwner owner;
  online_fakes::FakeAdjustment adjustment;
  online_fakes::FakeManager manager;
};

// The model a control receives: the DTM's own model of the object behind a recording, scriptable face.
class CTestParameterModel : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                            public IParameterModel,
                            public IParameterModel2 {
 public:
  BEGIN_COM_MAP(CTestParameterModel)
  COM_INTERFACE_ENTRY(IParameterModel)
  COM_INTERFACE_ENTRY(IParameterModel2)
  END_COM_MAP()

  void Init(std::shared_ptr<ScriptState> state, TestParameters* owner, IParameterModel* model, WORD index,
            BYTE subIndex, online_fakes::FakeController* controller) {
    state_ = std::move(state);
    owner_ = owner;
    model_ = model;
    if (model_) model_->QueryInterface(IID_IParameterModel2, reinterpret_cast<void**>(&model2_));
    index_ = index;
    subIndex_ = subIndex;
    controller_ = controller;
  }
  IParameterModel* Own() const { return model_; }
  WORD Index() const { return index_; }
  BYTE SubIndex() const { return subIndex_; }
  // The DTM lets go: no view is pushed to any more, and the DTM's model is the DTM's again.
  void Withdraw() {
    std::lock_guard guard(lock_);
    views_.clear();
    controller_ = nullptr;
  }
  // One push to every view: the object's bytes with the counter in the first.
  void PushOnce(std::uint8_t counter) {
    std::vector<CComPtr<IParameterView>> views;
    std::vector<std::uint8_t> bytes;
    {
      std::lock_guard guard(lock_);
      if (controller_ == nullptr) return;
      views = views_;
      bytes = controller_->Get(index_, subIndex_);
    }
    if (bytes.empty()) return;
    bytes[0] = counter;
    for (const auto& view : views) view->UpdateValue(static_cast<ULONG>(bytes.size()), bytes.data(), 1.0, 0.0, nullptr);
  }

  STDMETHOD(AddView)(BSTR, ULONG priority, IParameterView* view) override {
    Log(u"AddView", u" " + Number(priority));
    if (view == nullptr) return E_FAIL;
    {
      std::lock_guard guard(lock_);
      views_.emplace_back(view);
    }
    owner_->ViewAdded();
    return S_OK;
  }
  STDMETHOD(RemoveView)(BSTR, IParameterView* view) override {
    Log(u"RemoveView");
    std::lock_guard guard(lock_);
    const auto found = std::find_if(views_.begin(), views_.end(), [&](const auto& held) { return held.p == view; });
    if (found == views_.end()) return E_FAIL;
    views_.erase(found);
    return S_OK;
  }
  STDMETHOD(GetRange)
  (BSTR id, VARTYPE vt, VARIANT* minimum, VARIANT* maximum, ULONG* errorCode) override {
    Log(u"GetRange");
    const auto answered = static_cast<VARTYPE>(state_->Answer(u"RangeType", 0));
    if (answered != 0 && minimum != nullptr && maximum != nullptr) {
      // Another type than asked for: a number of the answered type in each.
      VariantInit(minimum);
      VariantInit(maximum);
      minimum->vt = maximum->vt = answered;
      minimum->llVal = 0;
      maximum->llVal = 1;
      return S_OK;
    }
    return Model() ? model_->GetRange(id, vt, minimum, maximum, errorCode) : E_FAIL;
  }
  STDMETHOD(GetEnumRangeString)(BSTR id, LONG format, VARIANT* range, ULONG* errorCode) override {
    Log(u"GetEnumRangeString");
    const LONG form = state_->Answer(u"EnumForm", 0);
    if (form == 0) return Model() ? model_->GetEnumRangeString(id, format, range, errorCode) : E_FAIL;
    if (range == nullptr) return E_FAIL;
    VariantInit(range);
    if (form == 1) {
      SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 2);
      range->vt = VT_ARRAY | VT_I4;
      range->parray = numbers;
    } else if (form == 2) {
      SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
      range->vt = VT_ARRAY | VT_BSTR;
      range->parray = SafeArrayCreate(VT_BSTR, 2, bounds);
    } else {
      SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 2, 3);
      const char16_t* values[] = {u"first", nullptr, u"third"};
      for (LONG i = 0; i < 3; ++i) {
        LONG at = 2 + i;
        BSTR text = values[i] ? SysAllocString(values[i]) : nullptr;
        SafeArrayPutElement(texts, &at, text);
        SysFreeString(text);
      }
      range->vt = VT_ARRAY | VT_BSTR;
      range->parray = texts;
    }
    return S_OK;
  }
  STDMETHOD(GetEnumRangeValue)(BSTR id, VARTYPE vt, VARIANT* range, ULONG* errorCode) override {
    Log(u"GetEnumRangeValue");
    return Model() ? model_->GetEnumRangeValue(id, vt, range, errorCode) : E_FAIL;
  }
  STDMETHOD(GetErrorInfo)(ULONG errorCode, BSTR* text) override {
    Log(u"GetErrorInfo", u" " + Number(errorCode));
    return Model() ? model_->GetErrorInfo(errorCode, text) : E_FAIL;
  }

  STDMETHOD(ReadValue)
  (ULONG size, BYTE* value, ULONG* read, double* multiplier, double* offset, BSTR* unit, ULONG* errorCode) override {
    return ReadValue(size, value, read, multiplier, offset, unit, errorCode, 0);
  }
  STDMETHOD(WriteValue)(ULONG size, BYTE* value, ULONG* errorCode) override {
    return WriteValue(size, value, errorCode, 0);
  }
  STDMETHOD(ReadUnit)(double* multiplier, double* offset, BSTR* unit, ULONG* errorCode) override {
    return ReadUnit(multiplier, offset, unit, errorCode, 0);
  }
  STDMETHOD(ReadValue)
  (ULONG size, BYTE* value, ULONG* read, double* multiplier, double* offset, BSTR* unit, ULONG* errorCode,
   ULONG mode) override {
    Log(u"ReadValue", u" " + Number(size));
    if (Scripted(errorCode)) return E_FAIL;
    NextOfSequence();
    return Model() ? model2_->ReadValue(size, value, read, multiplier, offset, unit, errorCode, mode) : E_FAIL;
  }
  STDMETHOD(WriteValue)(ULONG size, BYTE* value, ULONG* errorCode, ULONG mode) override {
    Log(u"WriteValue", u" " + Number(size) + (state_->Answer(u"LogWrittenBytes", 0) != 0 ? Hex(value, size) : u""));
    if (Scripted(errorCode)) return E_FAIL;
    return Model() ? model2_->WriteValue(size, value, errorCode, mode) : E_FAIL;
  }
  STDMETHOD(ReadUnit)(double* multiplier, double* offset, BSTR* unit, ULONG* errorCode, ULONG mode) override {
    Log(u"ReadUnit");
    return Model() ? model2_->ReadUnit(multiplier, offset, unit, errorCode, mode) : E_FAIL;
  }

 private:
  void Log(const std::u16string& method, const std::u16string& arguments = {}) {
    state_->Log(u"Model." + method + u" " + Address(index_, subIndex_) + arguments);
  }
  // The bytes as a word of two hexadecimal digits each, in their order.
  static std::u16string Hex(const BYTE* bytes, ULONG size) {
    std::u16string text = u" ";
    for (ULONG i = 0; bytes != nullptr && i < size; ++i) {
      constexpr char16_t kDigits[] = u"0123456789ABCDEF";
      text += kDigits[bytes[i] >> 4];
      text += kDigits[bytes[i] & 0x0F];
    }
    return text;
  }
  bool Model() {
    std::lock_guard guard(lock_);
    return controller_ != nullptr && model_ && model2_;
  }
  // "Sequence.<index>.<sub>": the values the object takes, one per read (comma-separated numbers; the last
  // one stays).
  void NextOfSequence() {
    const std::u16string key = Key(u"Sequence.", index_, subIndex_);
    std::u16string values;
    if (!state_->Text(key, values) || values.empty()) return;
    const std::size_t comma = values.find(u',');
    const std::u16string first = values.substr(0, comma);
    if (comma != std::u16string::npos) state_->SetText(key, values.substr(comma + 1));
    const long value = std::stol(std::string(first.begin(), first.end()), nullptr, 0);
    std::lock_guard guard(lock_);
    if (controller_ == nullptr) return;
    std::vector<std::uint8_t> bytes = controller_->Get(index_, subIndex_);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    controller_->Set(index_, subIndex_, bytes);
  }
  // A failure the script gives the object: its code.
  bool Scripted(ULONG* errorCode) {
    const LONG code = state_->Answer(Key(u"Fail.", index_, subIndex_), 0);
    if (code == 0) return false;
    if (errorCode) *errorCode = static_cast<ULONG>(code);
    return true;
  }

  std::shared_ptr<ScriptState> state_;
  TestParameters* owner_ = nullptr;
  CComPtr<IParameterModel> model_;
  CComPtr<IParameterModel2> model2_;
  WORD index_ = 0;
  BYTE subIndex_ = 0;
  std::mutex lock_;
  online_fakes::FakeController* controller_ = nullptr;
  std::vector<CComPtr<IParameterView>> views_;
};

namespace {
CTestParameterModel* ModelOf(IParameterModel* model) { return static_cast<CTestParameterModel*>(model); }
}  // namespace

TestParameters::TestParameters(std::shared_ptr<ScriptState> state)
    : state_(std::move(state)), side_(std::make_unique<ParameterSide>(*state_)) {}

TestParameters::~TestParameters() {
  stop_.store(true);
  if (pusher_.joinable()) pusher_.join();
  std::lock_guard guard(lock_);
  for (const auto& model : models_) ModelOf(model)->Withdraw();
  models_.clear();
}

HRESULT TestParameters::GetParameterDictionary(BSTR* image) {
  if (image == nullptr || state_->Status(u"GetParameterDictionary") != S_OK) return E_FAIL;
  std::vector<std::uint8_t> bytes;
  if (!ScriptBytes(*state_, u"DictionaryImage", bytes)) bytes = StoreDictionaryImage(side_->dictionary);
  *image = ByteBstr(bytes);
  return S_OK;
}

HRESULT TestParameters::GetParameter(WORD index, BYTE subIndex, BSTR* image) {
  if (image == nullptr || state_->Status(u"GetParameter") != S_OK) return E_FAIL;
  std::vector<std::uint8_t> bytes;
  if (!ScriptBytes(*state_, u"ParameterImage", bytes)) {
    CParameterEntry* entry = side_->dictionary.FindEntry(index, subIndex);
    if (entry == nullptr) return E_FAIL;
    bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { entry->Serialize(ar); });
  }
  *image = ByteBstr(bytes);
  return S_OK;
}

HRESULT TestParameters::ConnectParameter(BSTR invokeId, IParameterDictionaryEvents* events, WORD index, BYTE subIndex,
                                         IParameterModel** model) {
  state_->Log(u"ConnectParameter " + Address(index, subIndex));
  if (model == nullptr || state_->Status(u"ConnectParameter") != S_OK) return E_FAIL;
  *model = nullptr;
  const LONG value = state_->Answer(Key(u"Value.", index, subIndex), -1);
  if (value != -1) {
    // The value sign-extended over every byte of the object, however wide it is.
    const std::int64_t wide = value;
    std::vector<std::uint8_t> bytes = side_->controller.Get(index, subIndex);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(i < 8 ? wide >> (8 * i) : (wide < 0 ? 0xFF : 0));
    }
    side_->controller.Set(index, subIndex, bytes);
  }
  std::vector<std::uint8_t> raw;
  if (ScriptBytes(*state_, Key(u"Bytes.", index, subIndex), raw)) side_->controller.Set(index, subIndex, raw);
  IParameterModel* own = nullptr;
  if (!side_->manager.ConnectParameter(BstrText(invokeId), events, index, subIndex, &own) || own == nullptr) {
    return E_FAIL;
  }
  korvel::com::CComObject<CTestParameterModel>* made = nullptr;
  if (FAILED(korvel::com::CComObject<CTestParameterModel>::CreateInstance(&made))) {
    own->Release();
    return E_OUTOFMEMORY;
  }
  CComPtr<IParameterModel> proxy(static_cast<IParameterModel*>(made));
  made->Init(state_, this, own, index, subIndex, &side_->controller);
  own->Release();
  {
    std::lock_guard guard(lock_);
    models_.push_back(proxy);
  }
  *model = proxy.Detach();
  return S_OK;
}

HRESULT TestParameters::DisconnectParameter(BSTR invokeId, IParameterModel* model) {
  CComPtr<IParameterModel> held;
  {
    std::lock_guard guard(lock_);
    for (const auto& candidate : models_) {
      if (candidate.p == model) held = candidate;
    }
  }
  if (!held) {
    state_->Log(u"DisconnectParameter unknown");
    return E_FAIL;
  }
  CTestParameterModel* proxy = ModelOf(held);
  state_->Log(u"DisconnectParameter " + Address(proxy->Index(), proxy->SubIndex()));
  if (state_->Answer(Key(u"Refuse.", proxy->Index(), proxy->SubIndex()), 0) != 0) return E_FAIL;
  if (!side_->manager.DisconnectParameter(BstrText(invokeId), proxy->Own())) return E_FAIL;
  proxy->Withdraw();
  std::lock_guard guard(lock_);
  models_.erase(std::remove(models_.begin(), models_.end(), held), models_.end());
  return S_OK;
}

HRESULT TestParameters::DisconnectAllParameters(BSTR invokeId) {
  state_->Log(u"DisconnectAllParameters");
  return side_->manager.DisconnectAllParameters(BstrText(invokeId)) ? S_OK : E_FAIL;
}

HRESULT TestParameters::IsParameterSupported(WORD index, BYTE subIndex, VARIANT_BOOL* result) {
  if (result == nullptr) return E_FAIL;
  *result = side_->manager.IsParameterSupported(index, subIndex) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT TestParameters::IsParameterWritable(WORD index, BYTE subIndex, VARIANT_BOOL* result) {
  if (result == nullptr) return E_FAIL;
  *result = side_->manager.IsParameterWritable(index, subIndex) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT TestParameters::IsParameterReadable(WORD index, BYTE subIndex, VARIANT_BOOL* result) {
  if (result == nullptr) return E_FAIL;
  *result = side_->manager.IsParameterReadable(index, subIndex) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TestParameters::GetErrorInfo(ULONG errorCode, BSTR* text) {
  if (text == nullptr) return E_FAIL;
  std::u16string answer;
  if (!side_->manager.GetCommunication() || !side_->manager.GetCommunication()->GetErrorText(errorCode, answer)) {
    return E_FAIL;
  }
  *text = NewBstr(answer);
  return S_OK;
}

void TestParameters::ViewAdded() {
  std::lock_guard guard(lock_);
  if (pusher_.joinable() || state_->Answer(u"PushThread", 0) == 0) return;
  pusher_ = std::thread([this] { Push(); });
}

void TestParameters::Push() {
  std::uint8_t counter = 0;
  while (!stop_.load() && state_->Answer(u"PushThread", 0) != 0) {
    std::vector<CComPtr<IParameterModel>> models;
    {
      std::lock_guard guard(lock_);
      models = models_;
    }
    for (const auto& model : models) ModelOf(model)->PushOnce(++counter);
    std::this_thread::yield();
  }
}

}  // namespace fdt_test
