// The framework's XML writer on elements and text in every order, in every
// text format: nothing it is given makes it crash (a null line break written
// as text did, for an element after text on one line), and what it writes
// reads back as the same document.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace {

// Pieces of content, written as the writer writes them on one line: text,
// an empty element, nested elements, an element holding text then an
// element, and one with attributes wider than a line.
const std::vector<std::string>& pieces() {
  static const std::vector<std::string> all = {
      "x", "<e/>", "<n><m/></n>", "<m>y<e/></m>",
      "<w a=\"" + std::string(40, 'a') + "\" b=\"" + std::string(40, 'b') + "\"/>"};
  return all;
}

// Every sequence of up to three pieces, without two texts side by side
// (which read back as one).
std::vector<std::string> contents() {
  std::vector<std::string> all{""};
  std::vector<std::pair<std::string, bool>> last{{"", false}};  // content, ends with text
  for (int length = 1; length <= 3; ++length) {
    std::vector<std::pair<std::string, bool>> longer;
    for (const auto& [content, endsWithText] : last)
      for (const std::string& piece : pieces()) {
        const bool text = piece[0] != '<';
        if (text && endsWithText) continue;
        longer.push_back({content + piece, text});
        all.push_back(content + piece);
      }
    last = longer;
  }
  return all;
}

// An element holding the content, as the writer writes it.
std::string element(const std::string& tag, const std::string& content) {
  return content.empty() ? "<" + tag + "/>" : "<" + tag + ">" + content + "</" + tag + ">";
}

// Each content as a document: in its root, in an element after text, and
// in an element before text.
std::vector<std::string> documents() {
  std::vector<std::string> all;
  for (const std::string& content : contents()) {
    all.push_back(element("r", content));
    all.push_back(element("r", "x" + element("s", content)));
    all.push_back(element("r", element("s", content) + "x"));
  }
  return all;
}

struct Format {
  const char* label;
  juce::XmlElement::TextFormat format;
};

std::vector<Format> formats() {
  juce::XmlElement::TextFormat narrow;
  narrow.lineWrapLength = 1;
  juce::XmlElement::TextFormat oneLineWithDtd = narrow.singleLine();
  oneLineWithDtd.dtd = "<!DOCTYPE r>";
  juce::XmlElement::TextFormat ownHeader = narrow.singleLine();
  ownHeader.customHeader = "<?xml version=\"1.0\"?>";
  return {{"lines", {}},
          {"lines wrapped at once", narrow},
          {"one line", juce::XmlElement::TextFormat().singleLine()},
          {"one line without header", juce::XmlElement::TextFormat().singleLine().withoutHeader()},
          {"one line with a DTD, wrapped at once", oneLineWithDtd},
          {"one line with a header of its own", ownHeader}};
}

TEST(XmlWriter, WritesElementsAndTextInEveryOrderInEveryFormatAsTheyRead) {
  const auto all = documents();
  ASSERT_GT(all.size(), 300u);
  for (const std::string& document : all) {
    SCOPED_TRACE(document);
    const auto element = juce::parseXML(juce::String(document));
    ASSERT_NE(element, nullptr);
    for (const Format& format : formats()) {
      SCOPED_TRACE(format.label);
      const juce::String written = element->toString(format.format);
      if (format.format.newLineChars == nullptr) {
        EXPECT_FALSE(written.containsChar('\n'));
      }
      const auto read = juce::parseXML(written);
      ASSERT_NE(read, nullptr) << written;
      EXPECT_EQ(read->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                juce::String(document));
    }
  }
}

}  // namespace
