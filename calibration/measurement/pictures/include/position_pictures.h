#pragma once
// The pictures of the microphone-position presets 1 to 6 as embedded PNG
// data (8-bit RGBA): plans of the listening room with the preset's numbered
// positions and a legend.

#include <cstddef>

struct EmbeddedPicture {
  const unsigned char* data;
  std::size_t size;
};

// The PNG of preset 1 to 6; no data for any other value.
EmbeddedPicture positionPicturePng(int preset);
