/*
 * Builds the bytes of preferences files, good and bad, for starts of a program.
 * binaryPreferences() lays out one key with its value and compressedPreferences() packs such a
 * layout. The table joins these and XML texts into cases, each with the words expected in the
 * program's message, or null where the file is to be read without one.
 */
#include "testsupport/preferences_files.h"

#include <juce_core/juce_core.h>

#include "testsupport/hostile_files.h"

namespace testsupport {

namespace {

constexpr const char* kDamaged = "could not be read as a whole";

}  // namespace

std::string compressedPreferences(const std::string& binary) {
  juce::MemoryOutputStream out;
  out.write("CPRP", 4);
  {
    // The four letters before this stay uncompressed. The block ends the compressor's life, which
    // writes out the rest of its data; read sooner, `out` would be cut short.
    juce::GZIPCompressorOutputStream zipped(out, 9);
    zipped.write(binary.data(), binary.size());
  }
  return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

std::string binaryPreferences(const std::string& key, size_t valueBytes) {
  // The length 4 is needed, as the literal would otherwise end at its first zero byte. The key and
  // the value each end with a zero byte.
  return std::string("\x01\x00\x00\x00", 4) + key + '\0' + std::string(valueBytes, '8') + '\0';
}

const std::vector<PreferencesFileCase>& startUpPreferencesFiles() {
  static const std::vector<PreferencesFileCase> files = [] {
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // 4194304 bytes. A third of it is 1398101 '<' characters: the file stays below the bound, but
    // at four characters each they become 5592404 once read, which is above it.
    const size_t bound = 4 << 20;
    // A small whole file, from which the cut and the lengthened cases are made.
    const std::string valid = compressedPreferences(binaryPreferences("lastSendPort", 4));
    const std::string xmlStart = header + "<PROPERTIES><VALUE name=\"notes\" val=\"";
    return std::vector<PreferencesFileCase>{
        {"AValueHoldingAnElementAfterText",
         header + "<PROPERTIES><VALUE name=\"k\"><a>x<b><c/></b></a></VALUE></PROPERTIES>\n", nullptr},
        {"ProcessingInstructionsAmongText",
         header + "<PROPERTIES>x<?"
                  "?>y<?"
                  "?",
         kDamaged},
        {"TwoHundredThousandAmpersands",
         header + "<PROPERTIES>" + std::string(200000, '&') + "</PROPERTIES>\n", kDamaged},
        {"XmlOverTheBound", xmlStart + std::string(bound, 'v') + "\"/></PROPERTIES>\n",
         "is too large (over 4 MB)"},
        {"CompressedCutShort", valid.substr(0, valid.size() / 2), kDamaged},
        {"CompressedWithAByteAfterItsData", valid + "x", kDamaged},
        {"CompressedDecompressingPastTheBound", compressedPreferences(binaryPreferences("notes", 64 << 20)),
         "is too large (over 4 MB once decompressed)"},
        // Each '<' of an element's text is "&lt;" in the value read.
        {"XmlValuesPastTheBound",
         header + "<PROPERTIES><VALUE name=\"notes\"><a><![CDATA[" + std::string(bound / 3, '<') +
             "]]></a></VALUE></PROPERTIES>\n",
         "is too large (over 4 MB once read)"},
        // 1 MB that stood for 600 MB, and took seconds and gigabytes.
        {"AnEntityOf1MBReferenced600Times", entityReferencesXml(600),
         "holds a document type declaration, which the programs never write"},
    };
  }();
  return files;
}

}  // namespace testsupport
