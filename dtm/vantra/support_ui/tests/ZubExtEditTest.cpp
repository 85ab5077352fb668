// The numeric edit: formats per kind, the key filter, caret rules, range checks and its parent's news.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <vector>

#include "dtm/vantra/support_ui/ZubExtEdit.h"
#include "platform/uitest/harness.h"

namespace {

// A window that records the edit notifications it gets.
class Parent : public CWnd {
 public:
  Parent() {
    CWnd::Create(nullptr, u"Edit host", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 300, 120), nullptr, 0);
    ShowWindow(SW_SHOW);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    codes.push_back(HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
  int Changes() const {
    int n = 0;
    for (UINT c : codes) n += c == EN_CHANGE;
    return n;
  }
  std::vector<UINT> codes;
};

struct Fixture {
  Parent parent;
  CZubExtEdit edit;
  explicit Fixture(int kind) {
    edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 150, 32), &parent, 100);
    edit.SetValueKind(kind, true);
  }
  QLineEdit* Line() { return qobject_cast<QLineEdit*>(edit.GetWidget()); }
  std::u16string Text() { return edit.GetWindowText(); }
  int Caret() { return Line()->cursorPosition(); }
  void Caret(int at) { Line()->setCursorPosition(at); }
  // Types one character as the keyboard does.
  void Type(char16_t c) {
    const int key = c == u'\b' ? Qt::Key_Backspace : c >= u'a' && c <= u'z' ? Qt::Key_A + (c - u'a') : c;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == u'\b' ? QString() : QString(QChar(c)));
    QCoreApplication::sendEvent(Line(), &press);
  }
  void Type(const std::u16string& text) {
    for (char16_t c : text) Type(c);
  }
  bool IsRed() { return Line()->palette().color(QPalette::Text) == QColor(255, 0, 0); }
};

TEST(ZubExtEdit, ShowsIntegersInDecimalAndInHexadecimalWithTheDigitsTheValueNeeds) {
  struct Case {
    int kind;
    std::int64_t value;
    const char16_t* text;
  } cases[] = {{CZubExtEdit::kHexadecimal, 255, u"0xFF"},
               {CZubExtEdit::kHexadecimal, 256, u"0x0100"},
               {CZubExtEdit::kHexadecimal, 65536, u"0x00010000"},
               {CZubExtEdit::kHexadecimal, -1, u"0xFFFFFFFFFFFFFFFF"},
               {CZubExtEdit::kHexadecimal, 0x100000000LL, u"0x0000000100000000"},
               {CZubExtEdit::kDecimal, 4294967295LL, u"4294967295"},
               {CZubExtEdit::kDecimal, -42, u"-42"}};
  for (const Case& c : cases) {
    Fixture f(c.kind);
    EXPECT_TRUE(f.edit.SetIntegerValue(c.value));
    EXPECT_EQ(f.Text(), c.text);
    std::int64_t back = 0;
    EXPECT_TRUE(f.edit.GetIntegerValue(back));
    EXPECT_EQ(back, c.value);
  }
}

TEST(ZubExtEdit, OperationsOfAnotherKindChangeNothing) {
  Fixture f(CZubExtEdit::kDecimal);
  f.edit.SetIntegerValue(7);
  double d = 0;
  EXPECT_FALSE(f.edit.SetFloatValue(1.5));
  EXPECT_FALSE(f.edit.GetFloatValue(d));
  EXPECT_FALSE(f.edit.SetTextValue(u"x"));
  EXPECT_FALSE(f.edit.SetDecimalPlaces(3));
  EXPECT_EQ(f.Text(), u"7");
  Fixture t(CZubExtEdit::kText);
  EXPECT_FALSE(t.edit.SetUnitText(u"rpm"));
  EXPECT_FALSE(t.edit.SetIntegerValue(1));
}

TEST(ZubExtEdit, KeyFilterLetsThroughWhatTheKindAccepts) {
  struct Case {
    int kind;
    std::u16string typed;
    const char16_t* text;
  } cases[] = {
      {CZubExtEdit::kDecimal, u"1a2.3", u"123"},   {CZubExtEdit::kHexadecimal, u"1g", u"0x01"},
      {CZubExtEdit::kHexadecimal, u"ab", u"0xAB"}, {CZubExtEdit::kFloat, u"1x.5", u"1.50"},
      {CZubExtEdit::kText, u"a-b!", u"a-b!"},
  };
  for (const Case& c : cases) {
    Fixture f(c.kind);
    if (c.kind == CZubExtEdit::kHexadecimal) {
      f.edit.SetIntegerValue(0);
      f.Caret(static_cast<int>(f.Text().size()));
    } else if (c.kind == CZubExtEdit::kFloat) {
      f.edit.SetFloatValue(0);
      f.Line()->selectAll();
    }
    f.Type(c.typed);
    EXPECT_EQ(f.Text(), c.text) << "kind " << c.kind;
  }
}

TEST(ZubExtEdit, KeysWithAControlCharacterAsTheirTextStillWork) {
  Fixture f(CZubExtEdit::kDecimal);
  f.edit.SetIntegerValue(123);
  f.Caret(1);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
  QCoreApplication::sendEvent(f.Line(), &del);
  EXPECT_EQ(f.Text(), u"13");
}

TEST(ZubExtEdit, SignKeysAndComplementKeepTheCaretAtItsPlace) {
  Fixture dec(CZubExtEdit::kDecimal);
  dec.edit.SetIntegerValue(25);
  dec.Caret(2);
  dec.Type(u'-');
  EXPECT_EQ(dec.Text(), u"-25");
  EXPECT_EQ(dec.Caret(), 3);
  dec.Type(u'+');
  EXPECT_EQ(dec.Text(), u"25");
  EXPECT_EQ(dec.Caret(), 2);

  Fixture hex(CZubExtEdit::kHexadecimal);
  hex.edit.SetIntegerValue(15);
  EXPECT_EQ(hex.Text(), u"0x0F");
  hex.Caret(4);
  hex.Type(u'!');
  EXPECT_EQ(hex.Text(), u"0xFFFFFFFFFFFFFFF0");
  EXPECT_EQ(hex.Caret(), 18);  // still behind the last digit
}

TEST(ZubExtEdit, TheCaretKeepsItsLogicalPlaceAcrossReformatting) {
  struct Case {
    int kind;
    double start;  // the value shown before the key
    int caret;
    char16_t key;
    const char16_t* text;
    int caretAfter;
  } cases[] = {
      {CZubExtEdit::kDecimal, 123, 1, u'9', u"1923", 2},         // typed in the middle
      {CZubExtEdit::kDecimal, 0, 1, u'5', u"5", 1},              // the leading 0 goes
      {CZubExtEdit::kDecimal, 10, 0, u'0', u"10", 1},            // "010" is ten, not octal
      {CZubExtEdit::kDecimal, 123, 3, u'\b', u"12", 2},          // backspace at the end
      {CZubExtEdit::kDecimal, 123, 0, u'-', u"-123", 1},         // a new sign in front of the caret
      {CZubExtEdit::kHexadecimal, 0xFF, 4, u'1', u"0x0FF1", 6},  // two more digits shown
      {CZubExtEdit::kHexadecimal, 0x12, 3, u'3', u"0x0132", 5},  // typed between the digits
      {CZubExtEdit::kFloat, 0, 1, u'5', u"5.00", 1},             // the leading 0 goes
      {CZubExtEdit::kFloat, 1.5, 4, u'7', u"1.50", 4},           // a third decimal is cut
  };
  for (const Case& c : cases) {
    Fixture f(c.kind);
    if (c.kind == CZubExtEdit::kFloat)
      f.edit.SetFloatValue(c.start);
    else
      f.edit.SetIntegerValue(static_cast<std::int64_t>(c.start));
    f.Caret(c.caret);
    f.Type(c.key);
    EXPECT_EQ(f.Text(), c.text) << "kind " << c.kind << " key " << static_cast<char>(c.key);
    EXPECT_EQ(f.Caret(), c.caretAfter) << "kind " << c.kind << " key " << static_cast<char>(c.key);
  }
}

TEST(ZubExtEdit, FloatKeepsTheConfiguredDecimalsAndASecondPointMovesIt) {
  Fixture f(CZubExtEdit::kFloat);
  f.edit.SetFloatValue(1.23);
  EXPECT_EQ(f.Text(), u"1.23");
  f.Caret(4);
  f.Type(u'9');
  EXPECT_EQ(f.Text(), u"1.23");
  f.edit.SetFloatValue(12.34);
  f.Caret(1);
  f.Type(u'.');
  EXPECT_EQ(f.Text(), u"1.23");
  EXPECT_EQ(f.Caret(), 2);
  double value = 0;
  EXPECT_TRUE(f.edit.GetFloatValue(value));
  EXPECT_DOUBLE_EQ(value, 1.23);
  f.edit.SetFloatValue(-1.5);
  EXPECT_EQ(f.Text(), u"-1.50");
}

TEST(ZubExtEdit, OutOfRangeValuesStayAsTypedInRedWithAHint) {
  struct Case {
    std::int64_t value;
    bool valid;
    const char16_t* hint;
  } cases[] = {{150, false, u"<= 100 rpm"}, {-5, false, u">= 0 rpm"}, {100, true, nullptr}};
  for (const Case& c : cases) {
    Fixture f(CZubExtEdit::kDecimal);
    f.edit.SetUnitText(u"rpm");
    f.edit.SetIntegerRange(0, 100);
    EXPECT_EQ(f.edit.SetIntegerValue(c.value), c.valid);
    EXPECT_EQ(f.edit.IsValueValid(), c.valid);
    EXPECT_EQ(f.IsRed(), !c.valid);
    std::int64_t back = 0;
    EXPECT_EQ(f.edit.GetIntegerValue(back), c.valid);
    EXPECT_EQ(back, c.value);  // never clamped
    if (c.hint) {
      EXPECT_EQ(f.edit.GetHint().GetText(), c.hint);
      EXPECT_TRUE(f.edit.GetHint().IsShowing());
    }
  }
  Fixture hex(CZubExtEdit::kHexadecimal);
  hex.edit.SetIntegerRange(0, 0x10);
  hex.edit.SetIntegerValue(0x20);
  EXPECT_EQ(hex.edit.GetHint().GetText(), u"<= 0x10 ");
  Fixture flt(CZubExtEdit::kFloat);
  flt.edit.SetFloatRange(0.5, 2.5);
  EXPECT_FALSE(flt.edit.SetFloatValue(0.25));
  EXPECT_EQ(flt.edit.GetHint().GetText(), u">= 0.50 ");
}

TEST(ZubExtEdit, AnOverflowingNumberIsInvalidAndTheTextStays) {
  Fixture f(CZubExtEdit::kDecimal);
  f.edit.SetIntegerValue(922337203685477580LL);
  f.Caret(18);
  f.Type(u'9');  // 9223372036854775809 does not fit
  EXPECT_FALSE(f.edit.IsValueValid());
  EXPECT_EQ(f.Text(), u"9223372036854775809");
}

TEST(ZubExtEdit, OnlyTheUsersChangesReachTheParent) {
  Fixture f(CZubExtEdit::kDecimal);
  f.edit.SetIntegerValue(12);
  f.edit.SetUnitText(u"mm");
  f.edit.SetIntegerRange(0, 5);
  EXPECT_EQ(f.parent.Changes(), 0);
  f.Caret(2);
  f.Type(u'3');
  EXPECT_EQ(f.Text(), u"123 mm");
  EXPECT_EQ(f.parent.Changes(), 1);
}

}  // namespace
