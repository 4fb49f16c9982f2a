/*
 * Paints the graph once in export style, encodes it in memory and writes the bytes through the
 * safe file.
 */
#include "GraphImageExport.h"

#include <cstdio>

#include "GraphDisplay.h"
#include "base/safe_file.h"

namespace {

constexpr float exportScale = 4.0f;

}  // namespace

bool writeGraphImage(GraphDisplay& graph, const juce::File& file) {
  // The snapshot paints before it returns, so the flag is needed only around it and later screen
  // painting keeps its normal look.
  graph.exportStyle = true;
  const juce::Image image = graph.createComponentSnapshot(graph.getLocalBounds(), true, exportScale);
  graph.exportStyle = false;

  juce::MemoryOutputStream png;
  if (!juce::PNGImageFormat().writeImageToStream(image, png)) return false;
  base_safe_file out{};
  if (base_safe_file_open(&out, file.getFullPathName().toRawUTF8()) != 0) return false;
  if (std::fwrite(png.getData(), 1, png.getDataSize(), out.fp) != png.getDataSize()) {
    base_safe_file_abort(&out);
    return false;
  }
  return base_safe_file_commit(&out) == 0;
}
