#include "VOQInputFilters.h"

#include <algorithm>
#include <cstring>

#include "ui/text.h"
#include "voq.h"

namespace {
constexpr int remoteIdDigits = 3;
constexpr int remoteIdLimit = 256;
}  // namespace

juce::String RemoteIDInputFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput) {
  const auto selection = editor.getHighlightedRegion();
  const auto replaced = editor.getText().substring(selection.getStart(), selection.getEnd());
  // The editor replaces the selection with what this returns: a refused
  // insertion puts the selection back, so the text stays as it was.
  if (!newInput.containsOnly("0123456789")) return replaced;
  const juce::String result =
      editor.getText().replaceSection(selection.getStart(), selection.getLength(), newInput);
  // A longer digit string (pasted, say) could overflow on conversion and wrap
  // into range; no value below 256 needs more than three digits.
  if (result.length() > remoteIdDigits) return replaced;
  return result.getIntValue() < remoteIdLimit ? newInput : replaced;
}

juce::String VOQTextInputFilter::filterNewText(juce::TextEditor&, const juce::String& newInput) {
  char name[VOQ_NAME_MAX_LENGTH + 1];
  copySanitizedName(newInput, name);
  return ui::textFromField(name);
}

void copySanitizedName(const juce::String& text, char* field, size_t fieldSize) {
  std::memset(field, 0, fieldSize);
  // copyToUTF8 writes whole characters only and always terminates.
  text.copyToUTF8(field, std::min<size_t>(fieldSize, VOQ_NAME_MAX_LENGTH + 1));
  voq_sanitize_name(field);
}
