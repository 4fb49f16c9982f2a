/*
 * Turns an SVG text compiled into the program into a JUCE drawable, so showing the logo needs no
 * file at run time.
 */
#include "VOQLogo.h"

namespace {

constexpr const char* logoSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 319.177 61.563" width="319.177" height="61.563">
<g fill="#ffffff">
<polygon points="0,2 13,2 30,44 47,2 60,2 36,59.5 24,59.5"/>
<path fill-rule="evenodd" d="M70.5,30.8a29.5,29.5 0 1,0 59,0a29.5,29.5 0 1,0 -59,0z M82,30.8a18,18 0 1,0 36,0a18,18 0 1,0 -36,0z"/>
<path fill-rule="evenodd" d="M140.5,30.8a29.5,29.5 0 1,0 59,0a29.5,29.5 0 1,0 -59,0z M152,30.8a18,18 0 1,0 36,0a18,18 0 1,0 -36,0z"/>
<polygon points="176,38 188,38 206,60 194,60"/>
<rect x="216" y="27" width="103.177" height="7.5"/>
</g>
</svg>)";

}  // namespace

std::unique_ptr<juce::Drawable> createVOQLogo() {
  const auto xml = juce::parseXML(juce::String(logoSvg));
  // Null comes back when the text doesn't parse as XML, so callers have to test the pointer before
  // drawing.
  return xml ? juce::Drawable::createFromSVG(*xml) : nullptr;
}
