#include "widgets/number_text.h"

bool startsWithNumber(const juce::String& text) {
  auto rest = text.trimStart();
  while (rest.startsWithChar('+')) rest = rest.substring(1).trimStart();
  if (rest.startsWithChar('-')) rest = rest.substring(1);
  if (rest.startsWithChar('.')) rest = rest.substring(1);
  return juce::CharacterFunctions::isDigit(rest[0]);
}
