// The framework's XML reader, and a properties file read from its bytes, on
// documents of the shapes that once took time in the square of their size:
// each shape at 400 KB against the same at 200 KB, in one run. Time in step
// with the size doubles (ratio 2); time in its square would quadruple.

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

bool registerAll() {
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
