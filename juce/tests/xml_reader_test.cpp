// The framework's XML reader on damaged and hostile documents: it ends on
// each in time (a guard ends the test process otherwise), refuses it, and
// opens no file that a document names. Under AddressSanitizer a read past
// the end of the text fails the test.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/scratch.h"
#include "testsupport/special_files.h"

namespace {

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Ten entities, each standing for ten of the one before.
std::string entitiesOfEntities() {
  std::string dtd = "<!DOCTYPE A [\n<!ENTITY e0 \"lol\">\n";
  for (int level = 1; level < 10; ++level)
    dtd += "<!ENTITY e" + std::to_string(level) + " \"" +
           repeated("&e" + std::to_string(level - 1) + ";", 10) + "\">\n";
  return dtd + "]>\n<A>&e9;</A>";
}

struct Document {
  const char* label;
  std::string text;
};

void PrintTo(const Document& document, std::ostream* os) { *os << document.label; }

class DamagedXml : public ::testing::TestWithParam<Document> {};

TEST_P(DamagedXml, IsRefusedInTime) {
  const Document& document = GetParam();
  const testsupport::HangGuard guard(std::string("parsing ") + document.label, 60);
  juce::XmlDocument parser{
      juce::String::fromUTF8(document.text.data(), static_cast<int>(document.text.size()))};
  EXPECT_EQ(parser.getDocumentElement(), nullptr);
  EXPECT_TRUE(parser.getLastParseError().isNotEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DamagedXml,
    ::testing::Values(Document{"ProcessingInstructionsAmongText",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>x<?"
                               "?>y<?"
                               "?"},
                      Document{"TextEndingInAHexadecimalReference", "<PROPERTIES>&#x"},
                      Document{"AnAttributeEndingInAHexadecimalReference", "<PROPERTIES name=\"&#x"},
                      Document{"ElementsNestedAHundredThousandDeep", repeated("<a>", 100000)},
                      Document{"AnEntityStandingForItself",
                               "<!DOCTYPE A [\n<!ENTITY e \"x&e;\">\n]>\n<A>&e;</A>"},
                      Document{"AnEntityWhoseElementsHoldItself",
                               "<!DOCTYPE A [\n<!ENTITY e \"<b>&e;</b>\">\n]>\n<A>&e;</A>"},
                      Document{"EntitiesStandingForTenOfEachOther", entitiesOfEntities()},
                      // Each '&' once looked for a semicolon through the rest of the text.
                      Document{"TwoHundredThousandAmpersandsWithoutASemicolon",
                               "<PROPERTIES>" + repeated("&", 200000) + "</PROPERTIES>"},
                      Document{"AReferenceWhoseNameEndsWithoutASemicolon", "<A>AT&T</A>x;"},
                      Document{"AReferenceInAnAttributeWithoutASemicolon", "<A b=\"&c d;\"/>"}),
    [](const ::testing::TestParamInfo<Document>& info) { return std::string(info.param.label); });

// Memory goes on after the terminator of a text: here with the rest of a
// document, which a reader that steps past the end takes in.
TEST(XmlReader, AReferenceCutShortByTheEndOfTheTextEndsTheDocument) {
  for (const char* text : {"<A>&#x\x01"
                           "41;</A>",
                           "<A b=\"&#x\x01"
                           "41;\"/>"}) {
    SCOPED_TRACE(text);
    const juce::String document(text);
    *std::strchr(const_cast<char*>(document.toRawUTF8()), '\x01') = '\0';
    juce::XmlDocument parser(document);
    EXPECT_EQ(parser.getDocumentElement(), nullptr);
  }
}

// An attribute's value is gathered across its references.
TEST(XmlReader, ReadsReferencesInAnAttribute) {
  juce::XmlDocument parser{juce::String("<A b=\"x&amp;y&lt;&#65;&quot;\" c=''/>")};
  const auto root = parser.getDocumentElement();
  ASSERT_NE(root, nullptr) << parser.getLastParseError();
  EXPECT_EQ(root->getStringAttribute("b"), "x&y<A\"");
  EXPECT_EQ(root->getStringAttribute("c"), "");
}

struct ValidDocument {
  const char* label;
  const char* text;
  const char* subText;  // all the text the root element holds
};

void PrintTo(const ValidDocument& document, std::ostream* os) { *os << document.label; }

class ValidXml : public ::testing::TestWithParam<ValidDocument> {};

TEST_P(ValidXml, ReadsAsWritten) {
  const ValidDocument& document = GetParam();
  const testsupport::HangGuard guard(std::string("parsing ") + document.label, 60);
  juce::XmlDocument parser{juce::String(document.text)};
  const auto root = parser.getDocumentElement();
  ASSERT_NE(root, nullptr) << parser.getLastParseError();
  EXPECT_EQ(root->getTagName(), "A");
  EXPECT_EQ(root->getAllSubText(), juce::String::fromUTF8(document.subText));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ValidXml,
    ::testing::Values(
        ValidDocument{"ProcessingInstructionsAmongText", "<A><?pi one?>x<?pi?><B/>y<!-- z -->z</A>", "xyz"},
        ValidDocument{"CharacterReferences", "<A>&#x41;&#66;&#xe9;</A>", "AB\xC3\xA9"},
        ValidDocument{"AnEntityStandingForAnother",
                      "<!DOCTYPE A [\n<!ENTITY b \"B\">\n<!ENTITY a \"x&b;y\">\n]>\n<A>&a;</A>", "xBy"}),
    [](const ::testing::TestParamInfo<ValidDocument>& info) { return std::string(info.param.label); });

// A document read from a file names a file in its DTD: that file is never
// opened, whatever it is, and the entity it would define stays unknown.
TEST(XmlFromFile, OpensNoFileItsDocumentNames) {
  testsupport::ScratchEnvironment env;
  ASSERT_TRUE(testsupport::writeFile(env.path("entities.dtd"), "<!ENTITY e \"from the file\">\n"));
  ASSERT_TRUE(testsupport::makeSpecialFile(env.path("fifo"), testsupport::SpecialFile::fifo));
  for (const std::string& named : {std::string("entities.dtd"), env.path("fifo"), std::string("/dev/zero")}) {
    SCOPED_TRACE(named);
    const juce::File document(env.path("document.xml"));
    ASSERT_TRUE(document.replaceWithText("<!DOCTYPE A SYSTEM \"" + named + "\">\n<A>&e;</A>"));
    const testsupport::HangGuard guard("parsing a document that names " + named, 60);
    const auto root = juce::parseXML(document);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getAllSubText(), "e");
  }
}

}  // namespace
