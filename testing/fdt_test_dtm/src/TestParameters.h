#pragma once
// The parameter dictionary of a test device DTM, as its controls reach it (IParameterDictionary): the
// standard dictionary of testing/parameter_fixture with a few objects of its own (the controller's
// statusword 0x2001/0, a read-only word 0x3100/0, an octet string 0x3101/0, a write-only word 0x3102/0, and the words
// the controller monitor's pages bind: 0x3010/1-6, 0x3004/0, 0x3014/0, 0x3020/2-3, 0x3021/2-3, 0x3029/1, 0x3030/1
// read-only, 0x4140/3, 0x4141/3, 0x4200/1-0x4202/1 read-write), held by the DTM side's real connection manager and
// parameter models over a fake controller. The models the controls receive record every call into the DTM's log and
// answer as the script says; with "PushThread" a thread of their own pushes the viewed objects' values (a counter in
// the first byte, so that every push is new) to the views.
//
// Script words (answers): "NoDictionary" (1: neither dictionary interface is offered),
// "GetParameterDictionary", "GetParameter", "ConnectParameter" (-1: the call fails),
// "Refuse.<index>.<sub>" (1: DisconnectParameter of that object fails), "Fail.<index>.<sub>" (an error code:
// the model's reads and writes of that object fail with it), "RangeType" (a VARTYPE the model's GetRange
// answers instead of the one asked for), "EnumForm" (1: GetEnumRangeString answers an array of numbers,
// 2: a two-dimensional array of texts, 3: texts with the lower bound 2 and a null element),
// "Value.<index>.<sub>" (the controller's object as a little-endian number), "PushThread" (1: push),
// "ParameterDictionary2" (the answer of the confirmed save), "LogWrittenBytes" (1: a write's log line ends with
// the bytes written, two hexadecimal digits each). Texts: "DictionaryImage" and "ParameterImage"
// (one byte a character) replace the images; "DictionaryFile" (a path, read when the parameters are first
// used) gives the dictionary of that stored image in place of the standard one; "Bytes.<index>.<sub>" (one byte
// a character) is the controller's object from its connection on; "Sequence.<index>.<sub>" (comma-separated
// numbers) gives the values the object takes, one per read, the last one staying. Log lines: "ConnectParameter
// <index>/<sub>", "DisconnectParameter <index>/<sub>", "Model.<method> <index>/<sub>" ("Model.WriteValue <index>/<sub>
// <size>"); indexes in hexadecimal.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Script.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"

namespace fdt_test {

class CTestParameterModel;
class ParameterSide;

class TestParameters {
 public:
  explicit TestParameters(std::shared_ptr<ScriptState> state);
  // Stops the pushing thread; models the controls still hold answer E_FAIL from now on.
  ~TestParameters();
  TestParameters(const TestParameters&) = delete;
  TestParameters& operator=(const TestParameters&) = delete;

  HRESULT GetParameterDictionary(BSTR* image);
  HRESULT GetParameter(WORD index, BYTE subIndex, BSTR* image);
  HRESULT ConnectParameter(BSTR invokeId, IParameterDictionaryEvents* events, WORD index, BYTE subIndex,
                           IParameterModel** model);
  HRESULT DisconnectParameter(BSTR invokeId, IParameterModel* model);
  HRESULT DisconnectAllParameters(BSTR invokeId);
  HRESULT IsParameterSupported(WORD index, BYTE subIndex, VARIANT_BOOL* result);
  HRESULT IsParameterWritable(WORD index, BYTE subIndex, VARIANT_BOOL* result);
  HRESULT IsParameterReadable(WORD index, BYTE subIndex, VARIANT_BOOL* result);
  HRESULT GetErrorInfo(ULONG errorCode, BSTR* text);

  // Starts the pushing thread when the script asks for it (a view was added).
  void ViewAdded();

 private:
  void Push();

  std::shared_ptr<ScriptState> state_;
  std::unique_ptr<ParameterSide> side_;
  std::mutex lock_;
  // The models handed out, held through their first interface.
  std::vector<korvel::com::CComPtr<IParameterModel>> models_;
  std::atomic<bool> stop_{false};
  std::thread pusher_;
};

}  // namespace fdt_test
