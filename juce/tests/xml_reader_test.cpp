// The framework's XML reader on damaged and hostile documents: it ends on
// each in time (a guard ends the test process otherwise), refuses it, and
// opens no file that a document names; the text its entity references stand
// for is bounded, and a document past the bound is refused as too large
// before that text is made. Under AddressSanitizer a read past the end of
// the text fails the test.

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

// ==== The text entity references stand for ====

// A DTD with the entity e of `entityBytes` bytes, and a root whose text is
// `references` references to it.
std::string referencesTo(size_t entityBytes, int references) {
  return "<!DOCTYPE A [<!ENTITY e \"" + std::string(entityBytes, 'x') + "\">]>\n<A>" +
         repeated("&e;", references) + "</A>";
}

// Ten entities, each standing for ten of the one before, and the first for
// nothing.
std::string emptyEntitiesOfEntities() {
  std::string dtd = "<!DOCTYPE A [\n<!ENTITY e0 \"\">\n";
  for (int level = 1; level < 10; ++level)
    dtd += "<!ENTITY e" + std::to_string(level) + " \"" +
           repeated("&e" + std::to_string(level - 1) + ";", 10) + "\">\n";
  return dtd + "]>\n<A>x&e9;</A>";
}

struct Expansion {
  const char* label;
  std::string text;
  juce::int64 limit;  // 0: the default, the document's length and at least 1 MB
  bool reads;         // else refused as too large
  std::string subText;
};

void PrintTo(const Expansion& expansion, std::ostream* os) { *os << expansion.label; }

class EntityText : public ::testing::TestWithParam<Expansion> {};

TEST_P(EntityText, IsBoundedBeforeItIsMade) {
  const Expansion& expansion = GetParam();
  const testsupport::HangGuard guard(std::string("parsing ") + expansion.label, 60);
  juce::XmlDocument parser{
      juce::String::fromUTF8(expansion.text.data(), static_cast<int>(expansion.text.size()))};
  parser.setEntityTextLimit(expansion.limit);
  const auto root = parser.getDocumentElement();
  EXPECT_EQ(root != nullptr, expansion.reads) << parser.getLastParseError();
  EXPECT_EQ(parser.isTooLarge(), !expansion.reads);
  if (!expansion.reads) {
    EXPECT_TRUE(parser.getLastParseError().startsWith("too large")) << parser.getLastParseError();
  }
  if (root != nullptr) {
    EXPECT_TRUE(root->getAllSubText().toStdString() == expansion.subText);
  }
}

constexpr juce::int64 kPreferencesBound = 4 << 20;

INSTANTIATE_TEST_SUITE_P(
    Documents, EntityText,
    ::testing::Values(
        // 1 MB that stood for 600 MB, and took seconds and gigabytes.
        Expansion{"AnEntityOf1MBReferenced600Times", referencesTo(1000000, 600), 0, false, ""},
        Expansion{"AnEntityOf1MBReferenced600TimesWithinAPreferencesFilesBound", referencesTo(1000000, 600),
                  kPreferencesBound, false, ""},
        // 260 KB that stand for 4 GB.
        Expansion{"AnEntityOf200KBReferenced20000Times", referencesTo(200000, 20000), kPreferencesBound,
                  false, ""},
        Expansion{"EntitiesStandingForTenOfEachOther", entitiesOfEntities(), 0, false, ""},
        // A billion references that stand for no text.
        Expansion{"EmptyEntitiesStandingForTenOfEachOther", emptyEntitiesOfEntities(), 0, false, ""},
        Expansion{"ReferencesInAnAttribute",
                  "<!DOCTYPE A [<!ENTITY e \"" + std::string(1000, 'x') + "\">]>\n<A b=\"" +
                      repeated("&e;", 1100) + "\"/>",
                  0, false, ""},
        Expansion{"AnEntityOfElements",
                  "<!DOCTYPE A [<!ENTITY e \"<b>" + std::string(1000, 'x') + "</b>\">]>\n<A>" +
                      repeated("&e;", 2000) + "</A>",
                  0, false, ""},
        Expansion{"AtTheLimit", referencesTo(1000, 4), 4000, true, std::string(4000, 'x')},
        Expansion{"OneByteOverTheLimit", referencesTo(1000, 4), 3999, false, ""},
        // Each reference followed counts one byte more: 2 * (1 + 2).
        Expansion{"NestedAtTheLimit",
                  "<!DOCTYPE A [\n<!ENTITY a \"xy\">\n<!ENTITY b \"&a;&a;\">\n]>\n<A>&b;</A>", 6, true,
                  "xyxy"},
        Expansion{"NestedOneByteOverTheLimit",
                  "<!DOCTYPE A [\n<!ENTITY a \"xy\">\n<!ENTITY b \"&a;&a;\">\n]>\n<A>&b;</A>", 5, false, ""},
        Expansion{"AtTheDefaultLimit", referencesTo(1024, 1024), 0, true, std::string(1 << 20, 'x')},
        Expansion{"OverTheDefaultLimit", referencesTo(1024, 1025), 0, false, ""},
        Expansion{"WithinADocumentsOwnLength",
                  "<!DOCTYPE A [<!ENTITY e \"" + std::string(1 << 20, 'x') + "\">]>\n<A>&e;&e;</A><!--" +
                      std::string(1 << 20, ' ') + "-->",
                  0, true, std::string(2 << 20, 'x')}),
    [](const ::testing::TestParamInfo<Expansion>& info) { return std::string(info.param.label); });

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
