/*
 * Turns SVG text compiled into the program into a drawable, so no image file has to be found at
 * run time. The text is parsed to XML first and the drawable is built from that tree, which is
 * released on return.
 */
#include "CALLogo.h"

namespace {

// clang-format off
constexpr const char* logoSvg = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" width="319.177px" height="61.563px" viewBox="0 0 319.177 61.563">
<path fill="#FFFFFF" d="M0,2H7V50H0ZM7,22L26,2H35L11,27.5ZM11,21.5L35,50H26L7,28Z"/>
<path fill="#FFFFFF" d="M40.597,2H75.597V9H47.597V22.5H71.597V29.5H47.597V43H75.597V50H40.597Z"/>
<path fill="#FFFFFF" d="M81.193,2H116.193V9H88.193V22.5H116.193V50H81.193V43H109.193V29.5H81.193Z"/>
<path fill="#FFFFFF" d="M121.79,2H156.79V9H142.79V50H135.79V9H121.79Z"/>
<path fill="#FFFFFF" fill-rule="evenodd" d="M162.387,2H197.387V29.5H188.387L197.387,50H189.387L180.387,29.5H169.387V50H162.387ZM169.387,9V22.5H190.387V9Z"/>
<path fill="#FFFFFF" fill-rule="evenodd" d="M202.984,2H237.984V50H202.984ZM209.984,9V43H230.984V9Z"/>
<path fill="#FFFFFF" d="M243.58,2H251.08L261.08,40L271.08,2H278.58L265.08,50H257.08Z"/>
<path fill="#FFFFFF" fill-rule="evenodd" d="M284.177,50L297.677,2H305.677L319.177,50H311.677L308.677,39H294.677L291.677,50ZM296.677,32H306.677L301.677,13Z"/>
<path fill="#FFFFFF" d="M0,55.5H319.177V61.563H0Z"/>
</svg>)";
// clang-format on

}  // namespace

// The caller owns the result and must allow for null, which is what text that does not parse as
// XML gives. An edit that breaks the markup therefore shows up at run time, not when compiling.
std::unique_ptr<juce::Drawable> createCALLogo() {
  const auto xml = juce::parseXML(juce::String(logoSvg));
  return xml ? juce::Drawable::createFromSVG(*xml) : nullptr;
}
