/*
 * Checks what two input filters let into a JUCE text editor, then how fixed-size name fields are
 * read and filled. Rows that only append go through runCase, which gives each a new editor; the
 * tests that need a selection or a paste set up their own. The editors are never put on screen, so
 * text is inserted by direct calls. The clipboard test overwrites the system clipboard.
 */
#include <cstring>

#include "VOQInputFilters.h"
#include "tab_test_support.h"
#include "ui/text.h"

namespace {

// Each piece of text is typed or pasted at the end of what the editor holds.
struct FilterCase {
  const char* label;
  const char* initial;
  // Each element is one insertion, filtered by itself: {"2", "5", "5"} is three keystrokes,
  // {"12a"} a single paste.
  std::vector<const char*> inserted;
  const char* expected;
};

// The editor owns the filter it is given (the true below) and deletes it, so every call needs a
// new one.
void runCase(juce::TextEditor::InputFilter* filter, const FilterCase& c) {
  SCOPED_TRACE(c.label);
  juce::TextEditor editor;
  editor.setInputFilter(filter, true);
  // setText does not pass through the filter, so the initial text stands as given.
  editor.setText(ui::textFromBytes(c.initial), false);
  editor.moveCaretToEnd();
  for (const char* text : c.inserted) editor.insertTextAtCaret(ui::textFromBytes(text));
  EXPECT_EQ(editor.getText(), ui::textFromBytes(c.expected));
}

}  // namespace

TEST(RemoteIDInputFilter, KeepsTheValueBelow256) {
  // A refused insertion is dropped whole, not trimmed. Length counts as well as value: 1 after 007
  // would make 0071, which is only 71 but has four digits.
  const FilterCase cases[] = {
      {"typing 2, 5, 5", "", {"2", "5", "5"}, "255"},
      {"a fourth digit", "255", {"5"}, "255"},
      {"256 is refused", "25", {"6"}, "25"},
      {"a letter, a minus sign, a blank", "1", {"a", "-", " "}, "1"},
      {"pasting 12", "", {"12"}, "12"},
      {"pasting 300", "", {"300"}, ""},
      {"pasting digits with a letter", "", {"12a"}, ""},
      // Over-long digit strings would wrap below 256 when converted in 32 bits.
      {"pasting 2^32", "", {"4294967296"}, ""},
      {"pasting 2^32 + 7", "", {"4294967303"}, ""},
      {"pasting 2^64 + 1", "", {"18446744073709551617"}, ""},
      {"appending to make 2^32 + 1", "42949", {"67297"}, "42949"},
      {"a leading zero", "", {"0", "0", "7"}, "007"},
      {"a fourth digit after zeros", "007", {"1"}, "007"},
  };
  for (const auto& c : cases) runCase(new RemoteIDInputFilter, c);
}

// The text is judged as it will be after the edit: the selection (or the
// caret position) replaced by the insertion. A refused insertion leaves the
// text as it was, selection included.
TEST(RemoteIDInputFilter, JudgesTheTextAsItWillBeAfterTheEdit) {
  const struct {
    const char* label;
    const char* initial;
    // The end is exclusive: {1, 2} in 250 covers just the 5, so 9 would make 290.
    juce::Range<int> selection;  // empty: the caret
    const char* inserted;
    const char* expected;
  } cases[] = {
      {"9 over all of 200", "200", {0, 3}, "9", "9"},
      {"3 over all of 25", "25", {0, 2}, "3", "3"},
      {"6 over the 5 of 25", "25", {1, 2}, "6", "26"},
      {"25 over all of 255", "255", {0, 3}, "25", "25"},
      {"9 over the 5 of 250 would be 290", "250", {1, 2}, "9", "250"},
      {"a letter over all of 200", "200", {0, 3}, "a", "200"},
      {"a paste too long for the selection", "255", {0, 1}, "10", "255"},
      {"3 at the start of 12 would be 312", "12", {0, 0}, "3", "12"},
      {"1 at the start of 25", "25", {0, 0}, "1", "125"},
      {"0 between 2 and 5", "25", {1, 1}, "0", "205"},
      {"deleting all of 200", "200", {0, 3}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    juce::TextEditor editor;
    editor.setInputFilter(new RemoteIDInputFilter, true);
    editor.setText(c.initial, false);
    // An empty range only places the caret, so one call serves both kinds of row.
    editor.setHighlightedRegion(c.selection);
    editor.insertTextAtCaret(c.inserted);
    EXPECT_EQ(editor.getText(), c.expected);
  }
}

TEST(VOQTextInputFilter, MakesNamesTheBoxAccepts) {
  // This filter alters text instead of refusing it. In the two-byte row 13 letters fit, the next
  // character would need bytes 14 and 15, and the cut ends there: the x after it is not moved up.
  const FilterCase cases[] = {
      {"typing a lower-case letter", "AB", {"c"}, "ABC"},
      {"typing a-umlaut gives a space per byte", "", {"\xc3\xa4"}, "  "},
      {"pasting living room 2", "", {"living room 2"}, "LIVING ROOM 2"},
      {"pasting 20 characters keeps 14", "", {"abcdefghijklmnopqrst"}, "ABCDEFGHIJKLMN"},
      {"allowed punctuation stays", "", {"!&*+-./:?|"}, "!&*+-./:?|"},
      {"an underscore and a tab", "", {"a_b\tc"}, "A B C"},
      {"a two-byte character that would not fit whole", "", {"abcdefghijklm\xc3\xa9x"}, "ABCDEFGHIJKLM"},
      // Each insertion is cut; the whole name is cut when it is committed.
      {"two insertions", "", {"abcdefghij", "klmnopqrst"}, "ABCDEFGHIJKLMNOPQRST"},
  };
  for (const auto& c : cases) runCase(new VOQTextInputFilter, c);

  // Typing over a selection replaces it with the legal text.
  juce::TextEditor editor;
  editor.setInputFilter(new VOQTextInputFilter, true);
  editor.setText("LIVING", false);
  editor.setHighlightedRegion({0, 6});
  editor.insertTextAtCaret("den_2");
  EXPECT_EQ(editor.getText(), "DEN 2");
}

// A paste through the clipboard takes the same path as typing.
TEST(TextInputFilters, ApplyToPastedText) {
  juce::TextEditor remoteId;
  remoteId.setInputFilter(new RemoteIDInputFilter, true);
  juce::SystemClipboard::copyTextToClipboard("4294967297");
  remoteId.paste();
  EXPECT_EQ(remoteId.getText(), "");
  // This paste has to arrive; it shows that the empty result above came from the filter and not
  // from a clipboard that failed.
  juce::SystemClipboard::copyTextToClipboard("12");
  remoteId.paste();
  EXPECT_EQ(remoteId.getText(), "12");

  juce::TextEditor name;
  name.setInputFilter(new VOQTextInputFilter, true);
  juce::SystemClipboard::copyTextToClipboard("living room 2 upstairs");
  name.paste();
  // The fourteenth character is the blank after the 2, and it is kept.
  EXPECT_EQ(name.getText(), "LIVING ROOM 2 ");
}

TEST(NameFields, AreReadNoFurtherThanTheFieldAndShowForeignBytesAsQuestionMarks) {
  // No zero is among the sixteen letters, so when they fill the array, nothing but its size can
  // end the read.
  const char unterminated[VOQ_NAME_SIZE] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                            'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
  EXPECT_EQ(ui::textFromField(unterminated), "ABCDEFGHIJKLMNOP");
  // The blank also ends the hex escape; a hex digit there would be read as part of it.
  const char latin1[VOQ_NAME_SIZE] = "CAF\xc9 1";
  EXPECT_EQ(ui::textFromField(latin1), "CAF? 1");

  char field[VOQ_ROOM_NAME_SIZE];
  // With the x fill, a missing terminator would show as extra characters in the comparison.
  std::memset(field, 'x', sizeof field);
  copySanitizedName("lounge_1 with a long tail", field);
  EXPECT_STREQ(field, "LOUNGE 1 WITH ");
}
