// The BSTR owner: who frees what across [in], [out] and [in, out] arguments, copies that keep byte images,
// null as the empty text, and the text conversions. The sanitizer build's leak check sees every BSTR these
// tests leave behind and every one freed twice.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/bstr.h"

using korvel::com::BstrText;
using korvel::com::BstrView;
using korvel::com::CComBSTR;
using korvel::com::NewBstr;

namespace {

// An [out] argument as a callee fills it: a new text, whatever the slot held.
HRESULT AnswerText(BSTR* out, const char16_t* text) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocString(text);
  return S_OK;
}

// An [in, out] argument as a callee takes it: reads the text, frees it and puts a longer one back.
HRESULT AppendSuffix(BSTR* inOut) {
  std::u16string text = BstrText(*inOut) + u"-done";
  SysFreeString(*inOut);
  *inOut = NewBstr(text);
  return S_OK;
}

TEST(BstrOwner, OutArgumentsReplaceWhatTheOwnerHeldWithoutLosingIt) {
  CComBSTR text;
  ASSERT_EQ(AnswerText(&text, u"first"), S_OK);
  EXPECT_EQ(text.Text(), u"first");
  // Reused for a second call: the first text is freed, not overwritten.
  ASSERT_EQ(AnswerText(&text, u"second"), S_OK);
  EXPECT_EQ(text.Text(), u"second");
  // A callee that answers nothing leaves the owner null.
  ASSERT_EQ(AnswerText(&text, nullptr), S_OK);
  EXPECT_TRUE(!text);
}

TEST(BstrOwner, InOutArgumentsKeepTheTextGoingInAndOwnWhatComesBack) {
  CComBSTR image(u"image");
  ASSERT_EQ(AppendSuffix(image.InOut()), S_OK);
  EXPECT_EQ(image.Text(), u"image-done");
  CComBSTR none;
  ASSERT_EQ(AppendSuffix(none.InOut()), S_OK);
  EXPECT_EQ(none.Text(), u"-done");
}

TEST(BstrOwner, AttachDetachAndEmptyHandOwnershipOnExactlyOnce) {
  CComBSTR owner;
  owner.Attach(SysAllocString(u"taken"));
  EXPECT_EQ(owner.View(), u"taken");
  // Attaching what it already holds keeps it (no free of the text it goes on holding).
  owner.Attach(static_cast<BSTR>(owner));
  EXPECT_EQ(owner.View(), u"taken");
  // Attaching another frees the first.
  owner.Attach(SysAllocString(u"other"));
  EXPECT_EQ(owner.View(), u"other");

  BSTR handed = owner.Detach();
  EXPECT_TRUE(!owner);
  EXPECT_EQ(BstrView(handed), u"other");
  SysFreeString(handed);

  owner.Attach(SysAllocString(u"gone"));
  owner.Empty();
  EXPECT_TRUE(!owner);
  owner.Empty();  // empty twice: nothing to free

  const CComBSTR adopted = CComBSTR::Adopt(SysAllocString(u"made for the caller"));
  EXPECT_EQ(adopted.View(), u"made for the caller");
}

TEST(BstrOwner, CopiesAreDeepAndKeepByteImagesWhole) {
  // An odd byte count, a zero byte inside and no terminating character of its own.
  const std::vector<BYTE> image = {0x01, 0x00, 0x00, 0x7F, 0xFF};
  const CComBSTR original = CComBSTR::FromBytes(image);
  ASSERT_EQ(original.ByteLength(), image.size());

  CComBSTR copy(original);
  EXPECT_NE(static_cast<BSTR>(copy), static_cast<BSTR>(original));
  EXPECT_EQ(std::vector<BYTE>(copy.Bytes().begin(), copy.Bytes().end()), image);
  EXPECT_TRUE(copy == original);

  CComBSTR assigned(u"to be replaced");
  assigned = original;
  EXPECT_EQ(std::vector<BYTE>(assigned.Bytes().begin(), assigned.Bytes().end()), image);
  const CComBSTR& same = assigned;
  assigned = same;  // self-assignment keeps the text
  EXPECT_TRUE(assigned == original);

  CComBSTR moved(std::move(copy));
  EXPECT_TRUE(!copy);  // NOLINT: a moved-from owner is null
  EXPECT_TRUE(moved == original);
  assigned = std::move(moved);
  EXPECT_TRUE(!moved);  // NOLINT
  EXPECT_TRUE(assigned == original);

  CComBSTR nullCopy(CComBSTR{});
  EXPECT_TRUE(!nullCopy);
}

TEST(BstrOwner, NullIsTheEmptyTextAndTextsKeepTheirWholeLength) {
  const CComBSTR none;
  const CComBSTR empty(u"");
  EXPECT_TRUE(!none);
  EXPECT_FALSE(!empty);
  EXPECT_EQ(none.Length(), 0u);
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(none.Text(), u"");
  EXPECT_TRUE(none == empty);
  EXPECT_FALSE(none == CComBSTR(u"x"));
  EXPECT_EQ(CComBSTR(static_cast<const OLECHAR*>(nullptr)).Length(), 0u);
  EXPECT_TRUE(!CComBSTR(static_cast<const OLECHAR*>(nullptr)));

  // From a pointer: up to the first zero; from a view: whole, zeros included, and back whole again.
  const std::u16string withZero(u"ab\0cd", 5);
  EXPECT_EQ(CComBSTR(withZero.c_str()).Text(), u"ab");
  const CComBSTR whole(withZero);
  EXPECT_EQ(whole.Length(), 5u);
  EXPECT_EQ(whole.Text(), withZero);
  EXPECT_EQ(BstrText(whole), withZero);
  EXPECT_EQ(BstrText(nullptr), u"");

  EXPECT_EQ(CComBSTR::FromUtf8("\xC3\x9C"
                               "berstrom")
                .Text(),
            u"\u00DCberstrom");
  EXPECT_EQ(CComBSTR::FromUtf8("").Length(), 0u);
}

TEST(BstrOwner, ASlotTakesItsNewTextAndFreesTheOldOnce) {
  BSTR slot = SysAllocString(u"old");
  korvel::com::ReplaceBstr(slot, NewBstr(u"new"));
  EXPECT_EQ(BstrView(slot), u"new");
  korvel::com::ReplaceBstr(slot, slot);  // the same text: kept, not freed
  EXPECT_EQ(BstrView(slot), u"new");
  korvel::com::ReplaceBstr(slot, nullptr);
  EXPECT_EQ(slot, nullptr);
  korvel::com::ReplaceBstr(slot, NewBstr(u"from nothing"));
  EXPECT_EQ(BstrView(slot), u"from nothing");
  SysFreeString(slot);

  const std::vector<BYTE> image = {0x10, 0x00, 0x7F};
  const CComBSTR bytes = CComBSTR::FromBytes(image);
  EXPECT_EQ(std::vector<BYTE>(korvel::com::BstrBytes(bytes).begin(), korvel::com::BstrBytes(bytes).end()), image);
  EXPECT_TRUE(korvel::com::BstrBytes(nullptr).empty());
}

TEST(BstrOwner, CopyToMakesAFreshTextForTheCaller) {
  const CComBSTR source(u"answer");
  BSTR out = nullptr;
  ASSERT_EQ(source.CopyTo(&out), S_OK);
  EXPECT_NE(out, static_cast<BSTR>(source));
  EXPECT_EQ(BstrView(out), u"answer");
  SysFreeString(out);

  EXPECT_EQ(source.CopyTo(nullptr), E_POINTER);
  ASSERT_EQ(CComBSTR().CopyTo(&out), S_OK);
  EXPECT_EQ(out, nullptr);

  BSTR made = NewBstr(std::u16string_view(u"n\0n", 3));
  EXPECT_EQ(SysStringLen(made), 3u);
  SysFreeString(made);
  made = NewBstr(std::u16string_view());
  ASSERT_NE(made, nullptr);  // an empty text, not null, as the interfaces hand back for ""
  EXPECT_EQ(SysStringLen(made), 0u);
  SysFreeString(made);
}

}  // namespace
