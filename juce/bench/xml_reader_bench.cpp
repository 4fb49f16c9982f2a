// The framework's XML reader, and a properties file read from its bytes, on
// documents of the shapes that once took time in the square of their size:
// each shape at 400 KB against the same at 200 KB, in one run. Time in step
// with the size doubles (ratio 2); time in its square would quadruple. And
// the text entity references stand for, made in time in step with its
// length: 4 MB against 2 MB.

#include <benchmark/benchmark.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>

#include "testsupport/bench_table.h"

namespace {

std::string repeated(const std::string& piece, size_t bytes) {
  std::string all;
  while (all.size() < bytes) all += piece;
  return all;
}

// Pieces around names that each sort before the one before them.
std::string descendingNames(const std::string& before, const std::string& after, size_t bytes) {
  std::string all;
  for (int number = 9999999; all.size() < bytes; --number) all += before + std::to_string(number) + after;
  return all;
}

struct Shape {
  const char* key;
  const char* figure;
  std::string (*document)(size_t bytes);
};

const Shape kShapes[] = {
    {"ampersands", "text of '&' without ';'",
     [](size_t bytes) { return "<PROPERTIES>" + repeated("&", bytes) + "</PROPERTIES>"; }},
    {"references-in-an-attribute", "an attribute of references among text",
     [](size_t bytes) { return "<PROPERTIES b=\"" + repeated("x&amp;", bytes) + "\"/>"; }},
    {"tag-names", "elements of names each new",
     [](size_t bytes) { return "<PROPERTIES>" + descendingNames("<t", "/>", bytes) + "</PROPERTIES>"; }},
    {"attribute-names", "attributes of names each new",
     [](size_t bytes) { return "<PROPERTIES " + descendingNames("a", "=\"\" ", bytes) + "/>"; }},
    {"values", "values of keys each new",
     [](size_t bytes) {
       return "<PROPERTIES>" + descendingNames("<VALUE name=\"k", "\" val=\"\"/>", bytes) + "</PROPERTIES>";
     }},
};

constexpr size_t kSizes[] = {200000, 400000};

// Read as a preferences file's bytes are: the document and its values.
void readProperties(benchmark::State& state, const Shape& shape, size_t bytes) {
  const std::string document = shape.document(bytes);
  const juce::MemoryBlock block(document.data(), document.size());
  juce::PropertiesFile::Options options;
  options.millisecondsBeforeSaving = -1;
  for (auto _ : state) {
    juce::PropertiesFile properties(juce::File(), block, options);
    benchmark::DoNotOptimize(properties.getAllProperties().size());
  }
}

// References to an entity of 64 KB until they stand for `bytes`, read
// within a limit above that.
void expandEntities(benchmark::State& state, size_t bytes) {
  const size_t entityBytes = 1 << 16;
  std::string document = "<!DOCTYPE A [<!ENTITY e \"" + std::string(entityBytes, 'x') + "\">]>\n<A>";
  for (size_t made = 0; made < bytes; made += entityBytes) document += "&e;";
  const juce::String text(document + "</A>");
  for (auto _ : state) {
    juce::XmlDocument parser(text);
    parser.setEntityTextLimit(8 << 20);
    const auto root = parser.getDocumentElement();
    if (root == nullptr) {
      state.SkipWithError(parser.getLastParseError().toRawUTF8());
      break;
    }
    benchmark::DoNotOptimize(root->getAllSubText().length());
  }
}

constexpr size_t kExpandedSizes[] = {2 << 20, 4 << 20};

bool registerAll() {
  for (const size_t bytes : kExpandedSizes)
    benchmark::RegisterBenchmark(("BM_ExpandEntities/" + std::to_string(bytes)).c_str(), expandEntities,
                                 bytes)
        ->Unit(benchmark::kMillisecond);
  voq_bench::addRow({"XML read, entity references standing for 4 MB against 2 MB",
                     "BM_ExpandEntities/" + std::to_string(kExpandedSizes[1]),
                     "BM_ExpandEntities/" + std::to_string(kExpandedSizes[0]),
                     0.0,
                     {voq_bench::Target::at_most, 3.0}});
  for (const Shape& shape : kShapes) {
    for (const size_t bytes : kSizes)
      benchmark::RegisterBenchmark(
          ("BM_ReadProperties/" + std::string(shape.key) + "/" + std::to_string(bytes)).c_str(),
          readProperties, shape, bytes)
          ->Unit(benchmark::kMillisecond);
    const std::string name = "BM_ReadProperties/" + std::string(shape.key) + "/";
    voq_bench::addRow({std::string("XML read, ") + shape.figure + ": 400 KB against 200 KB",
                       name + std::to_string(kSizes[1]),
                       name + std::to_string(kSizes[0]),
                       0.0,
                       {voq_bench::Target::at_most, 3.0}});
  }
  return true;
}

const bool registered = registerAll();

}  // namespace
