// Draws the six pictures of the microphone-position presets: a plan of the
// listening room seen from above with the front loudspeakers, the seats and
// the numbered measurement positions, and beside it a legend table. Run once
// when the pictures change; the PNGs it writes are kept in the repository
// and embedded into the program when building:
//
//   cmake --build build --target voq_position_picture_generator
//   scripts/with-display build/calibration/measurement/pictures/voq_position_picture_generator FOLDER
//
// from the repository's root, with FOLDER calibration/measurement/pictures.
//
// Positions are drawn schematically, not to scale.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

namespace {

const juce::Colour background(0xff222222), floorColour(0xff2e2e2e), sideFloorColour(0xff292929),
    wallColour(0xffcfcfcf), furnitureColour(0xff4a4a4a), speakerColour(0xff9a9a9a), pointColour(0xff63a8ff),
    gridColour(0xff444444), textColour(0xffffffff), dimTextColour(0xffb8b8b8);

struct Point {
  const char* label;
  const char* description;
  float dx, dy;              // from the sweet spot, in pixels; +y towards the rear wall
  bool inNeighbouringSpace;  // dx then counts from that space's middle
};

enum class Open { none, left, right };

struct Preset {
  const char* title;
  bool atWall;  // the seat stands at the rear wall
  Open open;
};

const Preset presets[6] = {{"Standard", false, Open::none},
                           {"Sweet Spot at Wall", true, Open::none},
                           {"Standard (left open)", false, Open::left},
                           {"Standard (right open)", false, Open::right},
                           {"Sweet Spot at Wall (left open)", true, Open::left},
                           {"Sweet Spot at Wall (right open)", true, Open::right}};

constexpr float roomWidth = 1400.0f;
constexpr float sideArea = 900.0f;  // width of the open side's neighbouring space

std::vector<Point> pointsOf(const Preset& preset) {
  std::vector<Point> points = {
      {"S", "Sweet spot: centre of the main seat", 0, 0, false},
      {"SL", "10 cm left of the sweet spot", -120, 0, false},
      {"SR", "10 cm right of the sweet spot", 120, 0, false},
      {"L", "Left seat, 50 cm left of the sweet spot", -360, 0, false},
      {"R", "Right seat, 50 cm right of the sweet spot", 360, 0, false},
      {"FL", "50 cm in front, 30 cm left", -240, -260, false},
      {"FR", "50 cm in front, 30 cm right", 240, -260, false},
  };
  if (preset.atWall) {
    points.push_back({"FL 2", "100 cm in front, 30 cm left", -240, -520, false});
    points.push_back({"FR 2", "100 cm in front, 30 cm right", 240, -520, false});
  } else {
    points.push_back({"RL", "50 cm behind, 30 cm left", -240, 260, false});
    points.push_back({"RR", "50 cm behind, 30 cm right", 240, 260, false});
  }
  if (preset.open != Open::none) {
    points.push_back({"O1", "Open side, level with the sweet spot", 0, 0, true});
    points.push_back({"O2", "Open side, 100 cm further forward", 0, -520, true});
  }
  return points;
}

juce::Font font(float height, bool bold = false) {
  return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
}

void drawSpeaker(juce::Graphics& g, juce::Point<float> centre, const juce::String& name) {
  const auto box = juce::Rectangle<float>(110, 90).withCentre(centre);
  g.setColour(speakerColour);
  g.fillRoundedRectangle(box, 14);
  g.setColour(background);
  g.fillEllipse(juce::Rectangle<float>(54, 54).withCentre(box.getCentre().translated(0, 6)));
  g.setColour(dimTextColour);
  g.setFont(font(44));
  g.drawText(name, juce::Rectangle<float>(260, 54).withCentre(centre.translated(0, 84)),
             juce::Justification::centred);
}

// The room with its open side (if any), furniture, loudspeakers and points.
void drawPlan(juce::Graphics& g, juce::Rectangle<float> area, const Preset& preset,
              const std::vector<Point>& points) {
  auto room = area;
  juce::Rectangle<float> side;
  if (preset.open == Open::left) side = room.removeFromLeft(sideArea);
  if (preset.open == Open::right) side = room.removeFromRight(sideArea);

  g.setColour(floorColour);
  g.fillRect(room);
  if (!side.isEmpty()) {
    g.setColour(sideFloorColour);
    g.fillRect(side);
  }

  // Walls: the room's outline less the open side, which a dashed line marks.
  const float wall = 12.0f;
  g.setColour(wallColour);
  juce::Path walls;
  walls.addRectangle(area);
  g.strokePath(walls, juce::PathStrokeType(wall));
  if (!side.isEmpty()) {
    const float x = preset.open == Open::left ? room.getX() : room.getRight();
    g.setColour(floorColour);
    g.fillRect(juce::Rectangle<float>(x - wall, room.getY() + wall / 2, 2 * wall, room.getHeight() - wall));
    g.setColour(wallColour);
    const float dashes[] = {30.0f, 24.0f};
    g.drawDashedLine(juce::Line<float>(x, room.getY(), x, room.getBottom()), dashes, 2, 4.0f);
    g.setColour(dimTextColour);
    g.setFont(font(42));
    g.drawText("open", side.withHeight(90).translated(0, 40), juce::Justification::centred);
  }

  // Screen and front loudspeakers along the front wall, a subwoofer in a corner.
  const float cx = room.getCentreX();
  const float frontY = room.getY() + 90;
  g.setColour(furnitureColour);
  g.fillRect(juce::Rectangle<float>(640, 36).withCentre({cx, room.getY() + 40}));
  drawSpeaker(g, {cx - 460, frontY}, "Front Left");
  drawSpeaker(g, {cx, frontY + 40}, "Centre");
  drawSpeaker(g, {cx + 460, frontY}, "Front Right");
  drawSpeaker(g, {room.getX() + 110, room.getY() + 340}, "Sub");

  // The seat under the row of the sweet spot: with space behind it, or at
  // the rear wall.
  const float sweetY = preset.atWall ? room.getBottom() - 200 : room.getY() + 0.62f * room.getHeight();
  auto seat = juce::Rectangle<float>(960, 200).withCentre({cx, sweetY + 40});
  g.setColour(furnitureColour);
  g.fillRoundedRectangle(seat, 30);
  g.setColour(dimTextColour);
  g.setFont(font(40));
  g.drawText("Seat", seat.removeFromBottom(60), juce::Justification::centred);

  // Numbered points, drawn last so nothing covers them.
  for (size_t i = 0; i < points.size(); ++i) {
    const float x = points[i].inNeighbouringSpace ? side.getCentreX() : cx;
    const juce::Point<float> centre(x + points[i].dx, sweetY + points[i].dy);
    const auto dot = juce::Rectangle<float>(92, 92).withCentre(centre);
    g.setColour(pointColour);
    g.fillEllipse(dot);
    g.setColour(juce::Colours::black);
    g.setFont(font(52, true));
    g.drawText(juce::String(static_cast<int>(i + 1)), dot, juce::Justification::centred);
  }
}

void drawLegend(juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Point>& points) {
  const float rowHeight = 130.0f, pointWidth = 210.0f, labelWidth = 190.0f;
  auto header = area.removeFromTop(rowHeight);
  g.setColour(pointColour);
  g.fillRect(header);
  g.setColour(juce::Colours::black);
  g.setFont(font(54, true));
  auto cell = [&](juce::Rectangle<float>& row, float width) {
    return row.removeFromLeft(width).reduced(18, 0);
  };
  g.drawText("Point", cell(header, pointWidth), juce::Justification::centred);
  g.drawText("Label", cell(header, labelWidth), juce::Justification::centredLeft);
  g.drawText("Description", cell(header, header.getWidth()), juce::Justification::centredLeft);

  for (size_t i = 0; i < points.size(); ++i) {
    auto row = area.removeFromTop(rowHeight);
    g.setColour(i % 2 == 0 ? juce::Colour(0xff2c2c2c) : juce::Colour(0xff333333));
    g.fillRect(row);
    g.setColour(gridColour);
    g.drawLine(row.getX(), row.getBottom(), row.getRight(), row.getBottom(), 3.0f);
    g.setColour(textColour);
    g.setFont(font(52, true));
    g.drawText(juce::String(static_cast<int>(i + 1)), cell(row, pointWidth), juce::Justification::centred);
    g.drawText(points[i].label, cell(row, labelWidth), juce::Justification::centredLeft);
    g.setFont(font(48));
    g.drawFittedText(points[i].description, cell(row, row.getWidth()).toNearestInt(),
                     juce::Justification::centredLeft, 2, 0.8f);
  }
}

juce::Image drawPicture(const Preset& preset) {
  const bool wide = preset.open != Open::none;
  const int width = wide ? 4018 : 3006, height = wide ? 1962 : 1928;
  const float margin = 60.0f, gap = 80.0f;

  juce::Image image(juce::Image::ARGB, width, height, true);
  juce::Graphics g(image);
  g.fillAll(background);
  g.setColour(textColour);
  g.setFont(font(64, true));
  g.drawText(preset.title, juce::Rectangle<float>(margin, 40, width - 2 * margin, 100),
             juce::Justification::centredLeft);

  const auto points = pointsOf(preset);
  auto body = juce::Rectangle<float>(margin, 180, width - 2 * margin, height - 180 - margin);
  auto plan = body.removeFromLeft(roomWidth + (wide ? sideArea : 0.0f));
  body.removeFromLeft(gap);
  auto caption = plan.removeFromBottom(100);
  drawPlan(g, plan, preset, points);
  g.setColour(dimTextColour);
  g.setFont(font(46));
  g.drawText("Microphone positions seen from above (not to scale)", caption, juce::Justification::centred);
  drawLegend(g, body, points);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  juce::ScopedJuceInitialiser_GUI juce;
  const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
  for (int preset = 1; preset <= 6; ++preset) {
    const auto file = folder.getChildFile("positions_" + juce::String(preset) + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk() ||
        !juce::PNGImageFormat().writeImageToStream(drawPicture(presets[preset - 1]), stream)) {
      std::fprintf(stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
      return 1;
    }
  }
  return 0;
}
