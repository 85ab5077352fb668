// GUID text forms, BSTR, VARIANT and SAFEARRAY, the VARIANT archive form, the memory stream and the
// per-thread initialisation bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/com/atl.h"
#include "platform/com/com.h"
#include "platform/com/variant_archive.h"
#include "platform/text/codec.h"
#include "test_support.h"

using comtest::Bstr;
using comtest::Variant;

namespace {

// Checks the COM layer's value types and helpers against exact results, group by group: return
// codes, stored bytes, stream positions and vtable slots. Make builds a scalar VARIANT from a
// double and NumberOf turns one back, which lets the conversion tables hold plain numbers.
// Position and SizeOf question a stream without moving it. The tests pass no state to one another,
// and the initialisation test runs on threads of its own because that state belongs to the thread.
// This GUID is the shared sample for the text forms and parsing, and the class ID in the creation
// check.
constexpr GUID kSample = {0x036D1481, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};

// --- GUIDs ------------------------------------------------------------------------------------------
TEST(Guid, TextForms) {
  EXPECT_EQ(korvel::com::GuidToString(kSample), u"{036D1481-387B-11D4-86E1-00E0987270B9}");
  EXPECT_EQ(korvel::com::GuidToRpcString(kSample), u"036d1481-387b-11d4-86e1-00e0987270b9");
  WCHAR small[38];
  // The braced form has 38 characters and needs a 39th place for the terminator. A buffer one
  // short gets 0 as the answer, not a shortened text.
  EXPECT_EQ(StringFromGUID2(kSample, small, 38), 0);
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{036D1481-387B-11D4-86E1-00E0987270B9}");
  // StringFromCLSID hands over memory from the COM task allocator, so the caller frees it with
  // CoTaskMemFree and not with delete or SysFreeString.
  CoTaskMemFree(text);
}

TEST(Guid, Parsing) {
  struct Case {
    const char16_t* text;
    bool bare;
    bool ok;
  };
  // The second field asks for the form without braces. Each refused text breaks one rule: braces
  // missing though required, 11 digits in the last group, a second closing brace, a plus for a
  // hyphen, G as a digit, or no digits whatever. Letter case does not matter when reading.
  const Case cases[] = {
      {u"{036D1481-387B-11D4-86E1-00E0987270B9}", false, true},
      {u"{036d1481-387b-11d4-86e1-00e0987270b9}", false, true},
      {u"036D1481-387B-11D4-86E1-00E0987270B9", true, true},
      {u"036D1481-387B-11D4-86E1-00E0987270B9", false, false},
      {u"{036D1481-387B-11D4-86E1-00E0987270B}", false, false},
      {u"{036D1481-387B-11D4-86E1-00E0987270B9}}", false, false},
      {u"{036D1481+387B-11D4-86E1-00E0987270B9}", false, false},
      {u"{036D1481-387B-11D4-86E1-00E0987270BG}", false, false},
      {u"{}", false, false},
      {u"", true, false},
  };
  for (const Case& c : cases) {
    GUID parsed{};
    EXPECT_EQ(korvel::com::ParseGuid(c.text, parsed, c.bare), c.ok) << korvel::text::Utf16ToUtf8(c.text);
    if (c.ok) {
      EXPECT_TRUE(IsEqualGUID(parsed, kSample));
    }
  }
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(u"{036D1481-387B-11D4-86E1-00E0987270B9}", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kSample));
  EXPECT_EQ(CLSIDFromString(u"{}", &clsid), CO_E_CLASSSTRING);
}

TEST(Guid, CreatedGuidsAreVersion4AndDistinct) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 100; ++i) {
    GUID guid{};
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    // The top four bits of Data3 hold the version. The top two bits of Data4[0] hold the variant,
    // binary 10, so masking with 0xC0 has to leave 0x80.
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
    seen.insert(korvel::com::GuidToString(guid));
  }
  // A set drops duplicates, so a single repeated GUID would leave fewer than 100 entries.
  EXPECT_EQ(seen.size(), 100u);
}

// --- BSTR -------------------------------------------------------------------------------------------
TEST(Bstr, LengthsAndNull) {
  Bstr text(u"Servo");
  EXPECT_EQ(SysStringLen(text.p), 5u);
  EXPECT_EQ(SysStringByteLen(text.p), 10u);
  EXPECT_EQ(text.p[5], 0);
  // A BSTR points at its first character, and the four bytes before it hold the length in bytes
  // without the terminator: 5 characters make 10.
  EXPECT_EQ(reinterpret_cast<const DWORD*>(text.p)[-1], 10u);  // the byte-length prefix
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);

  // Re-allocating from a part of the string itself.
  ASSERT_TRUE(SysReAllocString(&text.p, text.p + 2));
  // The source pointed into the block being replaced, so its characters have to be copied before
  // the old block is freed. Skipping two characters of "Servo" leaves "rvo".
  EXPECT_EQ(text.Text(), u"rvo");
}

// A byte BSTR carries an archive image of any length, odd ones included, unchanged.
TEST(Bstr, ArchiveImageRoundTrip) {
  const std::vector<BYTE> image = korvel::archive::StoreToBytes([](CArchive& ar) {
    ar << static_cast<DWORD>(0x10001) << std::u16string_view(u"KORVEL SERIAL V2") << static_cast<BYTE>(7);
  });
  // Guards the test's own data: with an even size, the checks below would no longer cover a BSTR
  // that ends in half a character.
  ASSERT_EQ(image.size() % 2, 1u);
  Bstr command;
  command.p = SysAllocStringByteLen(reinterpret_cast<const char*>(image.data()), static_cast<UINT>(image.size()));
  ASSERT_NE(command.p, nullptr);
  EXPECT_EQ(SysStringByteLen(command.p), image.size());
  // The character count is halved and rounded down, so it misses the last odd byte. Code that
  // reads a byte image has to go by SysStringByteLen, as the load below does.
  EXPECT_EQ(SysStringLen(command.p), image.size() / 2);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(command.p)[image.size()], 0);  // terminated after odd bytes too

  DWORD id = 0;
  std::u16string name;
  BYTE tail = 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(command.p);
  ASSERT_TRUE(korvel::archive::LoadFromBytes({bytes, SysStringByteLen(command.p)},
                                             [&](CArchive& ar) { ar >> id >> name >> tail; }));
  EXPECT_EQ(id, 0x10001u);
  EXPECT_EQ(name, u"KORVEL SERIAL V2");
  EXPECT_EQ(tail, 7);

  // A null source gives zeroed bytes of the asked length.
  Bstr blank;
  blank.p = SysAllocStringByteLen(nullptr, 3);
  ASSERT_NE(blank.p, nullptr);
  EXPECT_EQ(std::memcmp(blank.p, "\0\0\0", 3), 0);
}

// --- VARIANT conversions ----------------------------------------------------------------------------
VARIANT Make(VARTYPE vt, double number) {
  VARIANT v;
  VariantInit(&v);
  // Set ahead of the switch, so that kinds without a case, such as VT_EMPTY, VT_NULL and VT_CY,
  // still come back with their type though no value is stored.
  v.vt = vt;
  switch (vt) {
    case VT_I1: v.cVal = static_cast<CHAR>(number); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(number); break;
    case VT_I2: v.iVal = static_cast<SHORT>(number); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(number); break;
    case VT_I4: v.lVal = static_cast<LONG>(number); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(number); break;
    case VT_INT: v.intVal = static_cast<INT>(number); break;
    case VT_UINT: v.uintVal = static_cast<UINT>(number); break;
    case VT_I8: v.llVal = static_cast<LONGLONG>(number); break;
    case VT_UI8:
      // The largest value rounds up to 2^64 as a double, one past what the type holds.
      v.ullVal = number >= 18446744073709551615.0 ? ~0ULL : static_cast<ULONGLONG>(number);
      break;
    case VT_R4: v.fltVal = static_cast<float>(number); break;
    case VT_R8: v.dblVal = number; break;
    // VARIANT_TRUE is -1 in 16 bits, not 1, which is why the tables below expect -1 for true.
    case VT_BOOL: v.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: break;
  }
  return v;
}

// Reads the union member that vt names and widens it to double; 64-bit integers beyond 2^53 may be
// rounded on the way. Any kind without a case gives NaN, which equals nothing, not even itself, so
// a result of an unexpected kind fails its comparison.
double NumberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return v.ulVal;
    case VT_INT: return v.intVal;
    case VT_UINT: return v.uintVal;
    case VT_I8: return static_cast<double>(v.llVal);
    case VT_UI8: return static_cast<double>(v.ullVal);
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_BOOL: return v.boolVal;
    default: return NAN;
  }
}

TEST(Variant, NumericConversions) {
  struct Case {
    VARTYPE from;
    double value;
    VARTYPE to;
    HRESULT hr;
    double expected;
  };
  // The range is judged on the rounded value: 2147483647.4 becomes 2147483647 and fits VT_I4, and
  // -0.4 becomes 0 and fits the unsigned VT_UI2. True is -1, so it turns into -1 as VT_I4 and 255
  // as VT_UI1, while any non-zero number such as 7 turns into -1 as VT_BOOL.
  const Case cases[] = {
      {VT_I4, 200, VT_UI1, S_OK, 200},
      {VT_I4, 256, VT_UI1, DISP_E_OVERFLOW, 0},
      {VT_I4, -1, VT_UI4, DISP_E_OVERFLOW, 0},
      {VT_I2, -129, VT_I1, DISP_E_OVERFLOW, 0},
      {VT_I2, -128, VT_I1, S_OK, -128},
      {VT_UI4, 4294967295.0, VT_I4, DISP_E_OVERFLOW, 0},
      {VT_UI4, 4294967295.0, VT_I8, S_OK, 4294967295.0},
      {VT_R8, 2.5, VT_I4, S_OK, 2},  // halves round to even
      {VT_R8, 3.5, VT_I4, S_OK, 4},
      {VT_R8, -2.5, VT_I2, S_OK, -2},
      {VT_R8, 2147483647.4, VT_I4, S_OK, 2147483647},
      {VT_R8, 2147483648.0, VT_I4, DISP_E_OVERFLOW, 0},
      {VT_R8, -0.4, VT_UI2, S_OK, 0},
      {VT_R8, 1e39, VT_R4, DISP_E_OVERFLOW, 0},
      {VT_R8, 1e300, VT_I8, DISP_E_OVERFLOW, 0},
      {VT_R4, 1.5f, VT_R8, S_OK, 1.5},
      {VT_BOOL, 1, VT_I4, S_OK, -1},
      {VT_BOOL, 1, VT_UI1, S_OK, 255},
      {VT_I4, 7, VT_BOOL, S_OK, -1},
      {VT_R8, 0, VT_BOOL, S_OK, 0},
      {VT_UI8, 65535, VT_UI2, S_OK, 65535},
      {VT_INT, -5, VT_UINT, DISP_E_OVERFLOW, 0},
      {VT_EMPTY, 0, VT_I4, S_OK, 0},
  };
  for (const Case& c : cases) {
    VARIANT source = Make(c.from, c.value);
    Variant target;
    // A recognisable old value makes a half-done conversion visible. For 256 to VT_UI1, one past
    // the limit of 255, the call answers DISP_E_OVERFLOW and the target must still be VT_I2 with
    // 99.
    target.v = Make(VT_I2, 99);  // unchanged on failure
    EXPECT_EQ(VariantChangeType(&target.v, &source, 0, c.to), c.hr) << c.from << " -> " << c.to << " " << c.value;
    if (c.hr == S_OK) {
      EXPECT_EQ(target.v.vt, c.to);
      EXPECT_EQ(NumberOf(target.v), c.expected) << c.from << " -> " << c.to << " " << c.value;
    } else {
      EXPECT_EQ(target.v.vt, VT_I2);
      EXPECT_EQ(target.v.iVal, 99);
    }
  }
}

TEST(Variant, TextConversions) {
  struct ToText {
    VARIANT source;
    USHORT flags;
    const char16_t* text;
  };
  // Numbers are expected in their shortest form for their own precision: 0.1f gives "0.1", not the
  // longer digits that the float shows once widened to double. True is written as the number -1
  // unless VARIANT_ALPHABOOL asks for the word.
  const ToText toText[] = {
      {Make(VT_I4, -42), 0, u"-42"},
      {Make(VT_UI8, 18446744073709551615.0), 0, u"18446744073709551615"},
      {Make(VT_R8, 0.1), 0, u"0.1"},
      {Make(VT_R8, 123.456), 0, u"123.456"},
      {Make(VT_R8, 1e20), 0, u"1E+20"},
      {Make(VT_R4, 0.1f), 0, u"0.1"},
      {Make(VT_BOOL, 1), 0, u"-1"},
      {Make(VT_BOOL, 1), VARIANT_ALPHABOOL, u"True"},
      {Make(VT_BOOL, 0), VARIANT_ALPHABOOL, u"False"},
      {Make(VT_EMPTY, 0), 0, u""},
  };
  for (const ToText& c : toText) {
    Variant target;
    ASSERT_EQ(VariantChangeType(&target.v, &c.source, c.flags, VT_BSTR), S_OK);
    ASSERT_EQ(target.v.vt, VT_BSTR);
    // Built with the BSTR's own length instead of stopping at the first zero, so surplus
    // characters behind a zero would show up as a difference.
    EXPECT_EQ(std::u16string(target.v.bstrVal, SysStringLen(target.v.bstrVal)), c.text);
  }

  struct FromText {
    const char16_t* text;
    VARTYPE to;
    HRESULT hr;
    double expected;
  };
  // The whole text has to be a number: blanks around "  123 " pass, but "12abc" is refused for
  // what follows its digits. A number that is well formed yet too large is an overflow, not a
  // mismatch. Empty text is refused although VT_EMPTY converts to 0, and the words true and false
  // count only towards VT_BOOL, in any letter case.
  const FromText fromText[] = {
      {u"  123 ", VT_I4, S_OK, 123},
      {u"-7", VT_I2, S_OK, -7},
      {u"2.5", VT_I4, S_OK, 2},
      {u"1.5e2", VT_R8, S_OK, 150},
      {u"300", VT_UI1, DISP_E_OVERFLOW, 0},
      {u"-1", VT_UI4, DISP_E_OVERFLOW, 0},
      {u"99999999999999999999", VT_UI8, DISP_E_OVERFLOW, 0},
      {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"0x10", VT_I4, DISP_E_TYPEMISMATCH, 0},  // hexadecimal, infinity and NaN are no number text
      {u"0x1p3", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"inf", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"-Infinity", VT_R4, DISP_E_TYPEMISMATCH, 0},
      {u"nan", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"True", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"true", VT_BOOL, S_OK, -1},
      {u"FALSE", VT_BOOL, S_OK, 0},
      {u"0", VT_BOOL, S_OK, 0},
      {u"maybe", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
  };
  for (const FromText& c : fromText) {
    Variant source;
    source.v.vt = VT_BSTR;
    source.v.bstrVal = SysAllocString(c.text);
    Variant target;
    EXPECT_EQ(VariantChangeType(&target.v, &source.v, 0, c.to), c.hr) << korvel::text::Utf16ToUtf8(c.text);
    if (c.hr == S_OK) {
      // Compared only on success; after a refusal the target holds no number, and NumberOf would
      // give NaN.
      EXPECT_EQ(NumberOf(target.v), c.expected) << korvel::text::Utf16ToUtf8(c.text);
    }
  }
}

TEST(Variant, InPlaceAndMismatchedKinds) {
  Variant v;
  v.v.vt = VT_BSTR;
  v.v.bstrVal = SysAllocString(u"17");
  // Source and target are the same VARIANT, and the number shares its union with the text pointer.
  // The text must therefore be parsed and its pointer kept for freeing before the result is
  // stored.
  ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_UI4), S_OK);  // the source BSTR is freed once
  EXPECT_EQ(v.v.vt, VT_UI4);
  EXPECT_EQ(v.v.ulVal, 17u);

  Variant array;
  array.v.vt = VT_ARRAY | VT_BSTR;
  array.v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  Variant target;
  // An array converts only to its own exact type: neither a plain text nor an array with another
  // element kind is accepted, even though single texts convert to VT_UI4.
  EXPECT_EQ(VariantChangeType(&target.v, &array.v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&target.v, &array.v, 0, VT_ARRAY | VT_UI4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&target.v, &array.v, 0, VT_ARRAY | VT_BSTR), S_OK);
  EXPECT_NE(target.v.parray, array.v.parray);  // a copy

  // Two different refusals: VT_CY is a kind the conversion does not handle, hence
  // DISP_E_BADVARTYPE, while VT_NULL is known but has no numeric value, hence DISP_E_TYPEMISMATCH.
  VARIANT unknownKind = Make(VT_CY, 0);
  EXPECT_EQ(VariantChangeType(&target.v, &unknownKind, 0, VT_I4), DISP_E_BADVARTYPE);
  VARIANT null = Make(VT_NULL, 0);
  EXPECT_EQ(VariantChangeType(&target.v, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

// --- SAFEARRAY --------------------------------------------------------------------------------------
TEST(SafeArray, VectorsOfEveryKindTheSystemPasses) {
  // Text list (VT_ARRAY|VT_BSTR) with lower bound 0: each element is a copy.
  Variant texts;
  texts.v.vt = VT_ARRAY | VT_BSTR;
  texts.v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  ASSERT_NE(texts.v.parray, nullptr);
  Bstr first(u"COM1");
  // For VT_BSTR elements the call takes the BSTR itself, not the address of the variable holding
  // it. The array stores its own copy, so the same text can fill both places and stays with its
  // owner.
  for (LONG i = 0; i < 2; ++i) ASSERT_EQ(SafeArrayPutElement(texts.v.parray, &i, first.p), S_OK);
  // Two elements from lower bound 0 make 0 and 1 the valid indexes, so 2 and -1 lie just outside
  // on either side. In the read below, the index has to be refused before the null destination is
  // used.
  LONG bad = 2;
  EXPECT_EQ(SafeArrayPutElement(texts.v.parray, &bad, first.p), DISP_E_BADINDEX);
  bad = -1;
  EXPECT_EQ(SafeArrayGetElement(texts.v.parray, &bad, nullptr), DISP_E_BADINDEX);
  LONG lower = -1, upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(texts.v.parray, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(texts.v.parray, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 1);

  // Deep copy, then the copy outlives the original.
  Variant copy;
  ASSERT_EQ(VariantCopy(&copy.v, &texts.v), S_OK);
  // The original goes first on purpose: if the copy shared its texts, the read below would touch
  // freed memory.
  VariantClear(&texts.v);
  LONG index = 1;
  Bstr element;
  ASSERT_EQ(SafeArrayGetElement(copy.v.parray, &index, &element.p), S_OK);
  EXPECT_EQ(element.Text(), u"COM1");
  EXPECT_NE(element.p, first.p);

  // Number lists, a non-zero lower bound, and VARIANT elements holding texts.
  for (VARTYPE vt : {VT_UI4, VT_R8, VT_I8, VT_UI8}) {
    // Lower bound 1 with three elements gives indexes 1 to 3. The last one is used below, and 0,
    // valid in the list above, has to be refused here.
    SAFEARRAY* numbers = SafeArrayCreateVector(vt, 1, 3);
    ASSERT_NE(numbers, nullptr);
    VARTYPE stored = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(numbers, &stored), S_OK);
    EXPECT_EQ(stored, vt);
    ULONGLONG value = 0x4045000000000000ull;  // bit pattern; elements are 4 or 8 bytes
    LONG at = 3;
    EXPECT_EQ(SafeArrayPutElement(numbers, &at, &value), S_OK);
    ULONGLONG back = 0;
    EXPECT_EQ(SafeArrayGetElement(numbers, &at, &back), S_OK);
    // Compares only as many bytes as an element has: 4 for VT_UI4 and 8 for the other three kinds.
    // One 8-byte variable can thus serve the whole loop.
    EXPECT_EQ(std::memcmp(&back, &value, SafeArrayGetElemsize(numbers)), 0);
    at = 0;
    EXPECT_EQ(SafeArrayGetElement(numbers, &at, &back), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(numbers), S_OK);
  }

  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  Variant entry;
  entry.v.vt = VT_BSTR;
  entry.v.bstrVal = SysAllocString(u"Online");
  LONG zero = 0;
  // Unlike a BSTR element, a VARIANT element is passed by address. The array copies it along with
  // its text, as the differing pointers below show, so entry keeps its own.
  ASSERT_EQ(SafeArrayPutElement(variants, &zero, &entry.v), S_OK);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(variants, &data), S_OK);
  // Access to the data locks the array, and a locked array refuses to be destroyed, which keeps
  // the data pointer valid. Each SafeArrayAccessData therefore needs its SafeArrayUnaccessData
  // before the array can go.
  EXPECT_EQ(SafeArrayDestroy(variants), DISP_E_ARRAYISLOCKED);
  const auto* stored = static_cast<VARIANT*>(data);
  EXPECT_EQ(stored->vt, VT_BSTR);
  EXPECT_NE(stored->bstrVal, entry.v.bstrVal);
  ASSERT_EQ(SafeArrayUnaccessData(variants), S_OK);
  EXPECT_EQ(SafeArrayDestroy(variants), S_OK);

  SAFEARRAYBOUND twoDims[2] = {{2, 0}, {2, 0}};
  // Arrays of two dimensions are not made; the answer is null, so a caller has to check the
  // pointer before use.
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, twoDims), nullptr);
}

// --- VARIANT in archives ----------------------------------------------------------------------------
TEST(VariantArchive, GoldenBytesAndRoundTrip) {
  Variant number;
  number.v = Make(VT_I4, -2);
  Variant flag;
  flag.v = Make(VT_BOOL, 1);
  Variant text;
  text.v.vt = VT_BSTR;
  text.v.bstrVal = SysAllocString(u"Hz");
  Variant empty;
  const std::vector<BYTE> bytes =
      korvel::archive::StoreToBytes([&](CArchive& ar) { ar << number.v << flag.v << text.v << empty.v; });
  // Each value is a two-byte type code, low byte first, then its data, with no padding between. A
  // round trip alone would miss a change made to both writer and reader; fixed bytes catch it and
  // keep data already stored readable.
  const std::vector<BYTE> golden = {0x03, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,                  // VT_I4, -2
                                    0x0B, 0x00, 0xFF, 0xFF,                              // VT_BOOL, VARIANT_TRUE
                                    0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 'H', 0, 'z', 0,  // VT_BSTR, byte count
                                    0x00, 0x00};                                         // VT_EMPTY
  EXPECT_EQ(bytes, golden);

  Variant a, b, c, d;
  // The reader learns each kind from the stored type code, so values have to be loaded in the
  // order in which they were stored.
  ASSERT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { ar >> a.v >> b.v >> c.v >> d.v; }));
  EXPECT_EQ(a.v.vt, VT_I4);
  EXPECT_EQ(a.v.lVal, -2);
  EXPECT_EQ(b.v.boolVal, VARIANT_TRUE);
  ASSERT_EQ(c.v.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(c.v.bstrVal, SysStringLen(c.v.bstrVal)), u"Hz");
  EXPECT_EQ(d.v.vt, VT_EMPTY);

  // Every truncation fails cleanly and leaves nothing allocated behind.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    // Fresh targets for each cut from 0 to 21 of the 22 bytes. A cut at 12, for example, lets the
    // number and the flag load and ends right after the text's type code, so the load has to
    // report failure although two values are already there.
    Variant w, x, y, z;
    EXPECT_FALSE(korvel::archive::LoadFromBytes(std::span(bytes.data(), cut), [&](CArchive& ar) {
      ar >> w.v >> x.v >> y.v >> z.v;
    })) << cut;
  }
  // An unknown kind is damage, and objects have no stored form here.
  const std::vector<BYTE> unknown = {0x09, 0x00};
  Variant loaded;
  EXPECT_FALSE(korvel::archive::LoadFromBytes(unknown, [&](CArchive& ar) { ar >> loaded.v; }));
  // A refused type code must not reach the target, which would otherwise claim a kind it has no
  // value for.
  EXPECT_EQ(loaded.v.vt, VT_EMPTY);
  Variant object;
  object.v.vt = VT_UNKNOWN;
  // A failure while storing surfaces as an exception, whereas LoadFromBytes turns a failed load
  // into false.
  EXPECT_THROW(korvel::archive::StoreToBytes([&](CArchive& ar) { ar << object.v; }), CArchiveException);
}

// A text is its byte count and its bytes, so a byte BSTR (an archive image, odd counts included) comes
// back unchanged, and an empty or null text is a zero count alone. A count beyond the bytes present
// fails before anything is allocated.
TEST(VariantArchive, TextIsByteCountAndBytes) {
  Variant image;
  image.v.vt = VT_BSTR;
  image.v.bstrVal = SysAllocStringByteLen("\x01\x02\x03", 3);
  Variant none;
  // The text pointer stays null here; it is stored like an empty text.
  none.v.vt = VT_BSTR;
  const std::vector<BYTE> bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { ar << image.v << none.v; });
  // The first value takes 2 + 4 + 3 = 9 bytes with no filler after the odd count, so the second
  // type code starts at byte 9.
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x08, 0x00, 0x03, 0x00, 0x00, 0x00, 1, 2, 3, 0x08, 0x00, 0, 0, 0, 0}));
  Variant a, b;
  ASSERT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { ar >> a.v >> b.v; }));
  ASSERT_EQ(a.v.vt, VT_BSTR);
  ASSERT_EQ(SysStringByteLen(a.v.bstrVal), 3u);
  EXPECT_EQ(std::memcmp(a.v.bstrVal, "\x01\x02\x03", 3), 0);
  ASSERT_EQ(b.v.vt, VT_BSTR);
  // SysStringByteLen gives 0 for a null and for an empty BSTR alike, so this check does not tell
  // which of the two the load produced.
  EXPECT_EQ(SysStringByteLen(b.v.bstrVal), 0u);

  // The count bytes F0 FF FF 7F read as 0x7FFFFFF0, almost 2 GiB, while only two bytes follow.
  const std::vector<BYTE> hostile = {0x08, 0x00, 0xF0, 0xFF, 0xFF, 0x7F, 'H', 0};
  Variant loaded;
  CArchiveException::Cause cause = CArchiveException::none;
  EXPECT_FALSE(korvel::archive::LoadFromBytes(
      hostile, [&](CArchive& ar) { ar >> loaded.v; }, &cause));
  // The cause tells the end of the data from other failures: the count was measured against the
  // bytes left.
  EXPECT_EQ(cause, CArchiveException::endOfFile);
  EXPECT_EQ(loaded.v.vt, VT_EMPTY);
}

// The kinds numbered above VT_UI8 (VT_INT, VT_UINT) carry no value in the stored form: the type code
// alone, loaded back as 0, so that what follows is read from the right place.
TEST(VariantArchive, IntAndUintCarryNoValue) {
  for (const VARTYPE vt : {VT_INT, VT_UINT}) {
    Variant value;
    value.v.vt = vt;
    value.v.intVal = 1234;
    // A marker behind the value under test. If the load took even one byte as the value of the
    // VT_INT or VT_UINT, this VT_I2 with 7 would come back wrong.
    Variant after;
    after.v.vt = VT_I2;
    after.v.iVal = 7;
    const std::vector<BYTE> bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { ar << value.v << after.v; });
    // The type code is followed at once by the marker's code 0x02; the 1234 leaves no trace.
    EXPECT_EQ(bytes, (std::vector<BYTE>{static_cast<BYTE>(vt), 0x00, 0x02, 0x00, 0x07, 0x00})) << vt;
    Variant a, b;
    ASSERT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { ar >> a.v >> b.v; })) << vt;
    EXPECT_EQ(a.v.vt, vt);
    EXPECT_EQ(a.v.intVal, 0);
    EXPECT_EQ(b.v.vt, VT_I2);
    EXPECT_EQ(b.v.iVal, 7);
  }
}

// --- memory stream ----------------------------------------------------------------------------------
ULONGLONG Position(IStream* stream) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  // A move by zero from the current place changes nothing but reports where the stream stands.
  stream->Seek(zero, STREAM_SEEK_CUR, &position);
  return position.QuadPart;
}

ULONGLONG SizeOf(IStream* stream) {
  STATSTG stat{};
  // STATFLAG_NONAME tells Stat to leave out the name, which the caller would otherwise have to
  // free.
  stream->Stat(&stat, STATFLAG_NONAME);
  return stat.cbSize.QuadPart;
}

TEST(MemoryStream, WindowsSemantics) {
  korvel::com::CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG count = 0;
  ASSERT_EQ(stream->Write("0123456789", 10, &count), S_OK);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(Position(stream), 10u);

  // SetSize does not move the seek pointer: a write after SetSize(0) lands at the old position.
  ULARGE_INTEGER zeroSize{};
  ASSERT_EQ(stream->SetSize(zeroSize), S_OK);
  EXPECT_EQ(SizeOf(stream), 0u);
  EXPECT_EQ(Position(stream), 10u);
  ASSERT_EQ(stream->Write("AB", 2, &count), S_OK);
  // The write starts at the old position 10, so two bytes bring the size to 12, not 2. The gap in
  // front of them has to read as zeros, which the comparison below checks.
  EXPECT_EQ(SizeOf(stream), 12u);

  LARGE_INTEGER move{};
  ULARGE_INTEGER at{};
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, &at), S_OK);
  char bytes[16] = {};
  ASSERT_EQ(stream->Read(bytes, sizeof bytes, &count), S_OK);  // a short read is no failure
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0\0\0\0\0\0AB", 12), 0);

  // Seeking: relative to end and current, past the end allowed, before the start refused.
  move.QuadPart = -2;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 10u);
  // From position 10 this would land at -1. The refused seek must leave the position alone, so it
  // is read again afterwards.
  move.QuadPart = -11;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &at), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(Position(stream), 10u);
  move.QuadPart = 20;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, &at), S_OK);
  // Position 20 lies behind the 12 bytes present. Reading there succeeds with a count of 0, so a
  // reader has to look at the count and not only at the result code.
  ASSERT_EQ(stream->Read(bytes, 4, &count), S_OK);
  EXPECT_EQ(count, 0u);
  // 7 is none of the three seek origins: start, current and end.
  EXPECT_EQ(stream->Seek(move, 7, &at), STG_E_INVALIDFUNCTION);

  // A clone shares the bytes and starts at the same position, then moves on its own.
  move.QuadPart = 10;
  stream->Seek(move, STREAM_SEEK_SET, nullptr);
  korvel::com::CComPtr<IStream> clone;
  ASSERT_EQ(stream->Clone(&clone), S_OK);
  EXPECT_EQ(Position(clone), 10u);
  ASSERT_EQ(clone->Write("XY", 2, &count), S_OK);
  // The clone's write at 10 replaced "AB" with "XY" but did not move this stream, which can now
  // read the new bytes from the same place.
  EXPECT_EQ(Position(stream), 10u);
  ASSERT_EQ(stream->Read(bytes, 2, &count), S_OK);
  EXPECT_EQ(std::memcmp(bytes, "XY", 2), 0);

  // CopyTo from the current position into another stream.
  korvel::com::CComPtr<IStream> target;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &target), S_OK);
  move.QuadPart = 8;
  stream->Seek(move, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER all{}, read{}, written{};
  // The largest count means everything up to the end. From position 8 of 12 that is 4 bytes, and
  // both counters report what was really copied, not what was asked for.
  all.QuadPart = ~0ull;
  ASSERT_EQ(stream->CopyTo(target, all, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 4u);
  EXPECT_EQ(written.QuadPart, 4u);
  EXPECT_EQ(SizeOf(target), 4u);

  korvel::com::CComPtr<IStream> onMemory;
  // A handle brought by the caller is refused with E_INVALIDARG; the streams above pass null and
  // have the call provide the memory.
  EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<HGLOBAL>(0x1), TRUE, &onMemory), E_INVALIDARG);
}

// --- initialisation ---------------------------------------------------------------------------------
TEST(Initialisation, PerThreadBookkeeping) {
  std::thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // Two calls for the two successful initialisations: S_FALSE means already initialised but
    // still counts. The attempt refused with RPC_E_CHANGED_MODE does not count and must not be
    // balanced.
    CoUninitialize();
    CoUninitialize();
    // Fully uninitialised: another mode is accepted now, and creation needs initialisation.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    IUnknown* object = nullptr;
    // The answer concerns the thread, not the class: without initialisation, creation fails with
    // this code before any question of whether kSample is registered.
    EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
  }).join();
  std::thread([] { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }).join();  // per thread
}

// --- control containment ------------------------------------------------------------------------------
// The slot of a virtual member function (Itanium C++ ABI: a pointer to a virtual member holds one plus the
// byte offset of its entry in the vtable).
template <class F>
std::ptrdiff_t SlotOf(F member) {
  // A member pointer cannot be cast to an integer, so its first word is copied out. With 8-byte
  // pointers, the fourth vtable entry gives 1 + 24 = 25, and (25 - 1) / 8 is slot 3. This holds
  // for virtual members only; for others the word is a plain address.
  std::ptrdiff_t word = 0;
  std::memcpy(&word, &member, sizeof word);
  return (word - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(ControlInterfaces, SlotsStandInTheWindowsOrder) {
  const std::vector<std::ptrdiff_t> clientSite = {
      SlotOf(&IOleClientSite::SaveObject),   SlotOf(&IOleClientSite::GetMoniker),
      SlotOf(&IOleClientSite::GetContainer), SlotOf(&IOleClientSite::ShowObject),
      SlotOf(&IOleClientSite::OnShowWindow), SlotOf(&IOleClientSite::RequestNewObjectLayout)};
  // Slots 0 to 2 belong to QueryInterface, AddRef and Release, so an interface's own methods start
  // at 3. Callers built elsewhere reach a method by its slot, so moving a declaration would make
  // them call a different one without any compile error.
  EXPECT_EQ(clientSite, (std::vector<std::ptrdiff_t>{3, 4, 5, 6, 7, 8}));
  const std::vector<std::ptrdiff_t> object = {
      SlotOf(&IOleObject::SetClientSite),  SlotOf(&IOleObject::GetClientSite),    SlotOf(&IOleObject::SetHostNames),
      SlotOf(&IOleObject::Close),          SlotOf(&IOleObject::SetMoniker),       SlotOf(&IOleObject::GetMoniker),
      SlotOf(&IOleObject::InitFromData),   SlotOf(&IOleObject::GetClipboardData), SlotOf(&IOleObject::DoVerb),
      SlotOf(&IOleObject::EnumVerbs),      SlotOf(&IOleObject::Update),           SlotOf(&IOleObject::IsUpToDate),
      SlotOf(&IOleObject::GetUserClassID), SlotOf(&IOleObject::GetUserType),      SlotOf(&IOleObject::SetExtent),
      SlotOf(&IOleObject::GetExtent),      SlotOf(&IOleObject::Advise),           SlotOf(&IOleObject::Unadvise),
      SlotOf(&IOleObject::EnumAdvise),     SlotOf(&IOleObject::GetMiscStatus),    SlotOf(&IOleObject::SetColorScheme)};
  // IOleObject has 21 methods of its own, which have to fill slots 3 to 23 without a gap.
  std::vector<std::ptrdiff_t> expected(21);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::ptrdiff_t>(3 + i);
  EXPECT_EQ(object, expected);
  const std::vector<std::ptrdiff_t> inPlace = {
      SlotOf(&IOleInPlaceObject::GetWindow),         SlotOf(&IOleInPlaceObject::ContextSensitiveHelp),
      SlotOf(&IOleInPlaceObject::InPlaceDeactivate), SlotOf(&IOleInPlaceObject::UIDeactivate),
      SlotOf(&IOleInPlaceObject::SetObjectRects),    SlotOf(&IOleInPlaceObject::ReactivateAndUndo)};
  // GetWindow and ContextSensitiveHelp come from the base IOleWindow, so they take slots 3 and 4,
  // and the methods that IOleInPlaceObject adds begin at 5.
  EXPECT_EQ(inPlace, (std::vector<std::ptrdiff_t>{3, 4, 5, 6, 7, 8}));
  // Interfaces are asked for by these values, so a wrong digit would make QueryInterface miss the
  // interface even with every slot in order.
  EXPECT_EQ(korvel::com::GuidToString(IID_IOleObject), u"{00000112-0000-0000-C000-000000000046}");
  EXPECT_EQ(korvel::com::GuidToString(IID_IOleInPlaceObject), u"{00000113-0000-0000-C000-000000000046}");
  EXPECT_EQ(korvel::com::GuidToString(IID_IOleWindow), u"{00000114-0000-0000-C000-000000000046}");
  EXPECT_EQ(korvel::com::GuidToString(IID_IOleClientSite), u"{00000118-0000-0000-C000-000000000046}");
}

}  // namespace
