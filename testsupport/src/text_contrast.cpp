/*
 * Paints a component into an image and finds out how readable its texts are. paintTexts has the
 * component draw through a TextRecorder, which passes each call on to a software renderer and
 * groups successive glyphs into runs. When a run ends, its area, colours and crossing are
 * measured; how much of it was covered can only be told in finish(), when everything is drawn.
 * textsReadable turns the measurements into one test result that lists every fault.
 */
#include "testsupport/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testsupport {

using colourcontrast::contrastRatio;
using colourcontrast::relativeLuminance;

namespace {

// Needs two images of the same size and format. The pixels are copied in place because the
// renderer goes on drawing into the same image, and line by line because lines may have padding
// between them.
void copyPixels(const juce::Image& from, juce::Image& to) {
  const juce::Image::BitmapData source(from, juce::Image::BitmapData::readOnly);
  juce::Image::BitmapData target(to, juce::Image::BitmapData::writeOnly);
  for (int y = 0; y < target.height; ++y)
    std::memcpy(target.getLinePointer(y), source.getLinePointer(y),
                static_cast<size_t>(target.width * target.pixelStride));
}

// A software renderer that remembers each run of glyphs it draws and, when
// the run ends, measures where it landed: the run is drawn again in a probe
// colour over the background it had, the changed pixels are its pixels.
class TextRecorder final : public juce::LowLevelGraphicsContext {
 public:
  // The first state stands for the renderer's initial one, and the guards on popping keep it, so
  // states_.back() is there at any time.
  explicit TextRecorder(juce::Image& image) : image_(image), renderer_(image) { states_.push_back({}); }

  // The last run has no later call to end it. It must be measured before measureCovered looks at
  // the finished image, and result_ is moved out, so this works once.
  PaintedTexts finish() {
    endRun();
    measureCovered();
    return std::move(result_);
  }

  bool isVectorDevice() const override { return false; }
  // Here and below, the run ends before the renderer changes. endRun draws the glyphs again and
  // needs the origin, clip and fill they were first drawn with; a later drawing must not get into
  // the run's pixels either.
  void setOrigin(juce::Point<int> origin) override {
    endRun();
    renderer_.setOrigin(origin);
  }
  void addTransform(const juce::AffineTransform& transform) override {
    endRun();
    renderer_.addTransform(transform);
  }
  float getPhysicalPixelScaleFactor() override { return renderer_.getPhysicalPixelScaleFactor(); }

  bool clipToRectangle(const juce::Rectangle<int>& r) override {
    endRun();
    return renderer_.clipToRectangle(r);
  }
  bool clipToRectangleList(const juce::RectangleList<int>& list) override {
    endRun();
    return renderer_.clipToRectangleList(list);
  }
  void excludeClipRectangle(const juce::Rectangle<int>& r) override {
    endRun();
    renderer_.excludeClipRectangle(r);
  }
  void clipToPath(const juce::Path& path, const juce::AffineTransform& transform) override {
    endRun();
    renderer_.clipToPath(path, transform);
  }
  void clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& transform) override {
    endRun();
    renderer_.clipToImageAlpha(image, transform);
  }
  bool clipRegionIntersects(const juce::Rectangle<int>& r) override {
    return renderer_.clipRegionIntersects(r);
  }
  juce::Rectangle<int> getClipBounds() const override { return renderer_.getClipBounds(); }
  bool isClipEmpty() const override { return renderer_.isClipEmpty(); }

  void saveState() override {
    endRun();
    renderer_.saveState();
    // The copy starts with the fill and layer in force, as the renderer's saved state does.
    states_.push_back(states_.back());
  }
  void restoreState() override {
    endRun();
    renderer_.restoreState();
    if (states_.size() > 1) states_.pop_back();
  }
  void beginTransparencyLayer(float opacity) override {
    endRun();
    renderer_.beginTransparencyLayer(opacity);
    states_.push_back(states_.back());
    // Drawing in a layer reaches image_ only when the layer ends, so a probe in between would find
    // no pixels there. States saved inside the layer inherit the mark.
    states_.back().inLayer = true;
  }
  void endTransparencyLayer() override {
    endRun();
    renderer_.endTransparencyLayer();
    if (states_.size() > 1) states_.pop_back();
  }

  void setFill(const juce::FillType& fill) override {
    endRun();
    renderer_.setFill(fill);
    states_.back().fill = fill;
  }
  void setOpacity(float opacity) override {
    endRun();
    renderer_.setOpacity(opacity);
    states_.back().fill.setOpacity(opacity);
  }
  void setInterpolationQuality(juce::Graphics::ResamplingQuality quality) override {
    // This concerns images and not glyphs, so the run may go on.
    renderer_.setInterpolationQuality(quality);
  }

  void fillRect(const juce::Rectangle<int>& r, bool replaceExistingContents) override {
    endRun();
    renderer_.fillRect(r, replaceExistingContents);
  }
  void fillRect(const juce::Rectangle<float>& r) override {
    endRun();
    renderer_.fillRect(r);
  }
  void fillRectList(const juce::RectangleList<float>& list) override {
    endRun();
    renderer_.fillRectList(list);
  }
  void fillPath(const juce::Path& path, const juce::AffineTransform& transform) override {
    endRun();
    renderer_.fillPath(path, transform);
  }
  void drawImage(const juce::Image& image, const juce::AffineTransform& transform) override {
    endRun();
    renderer_.drawImage(image, transform);
  }
  void drawLine(const juce::Line<float>& line) override {
    endRun();
    renderer_.drawLine(line);
  }

  // A new font does not end the run, since each glyph keeps the font it was drawn with.
  void setFont(const juce::Font& font) override { renderer_.setFont(font); }
  const juce::Font& getFont() override { return renderer_.getFont(); }
  void drawGlyph(int glyphNumber, const juce::AffineTransform& transform) override {
    if (states_.back().inLayer) {
      ++result_.unmeasured;
    } else {
      // Copied before the run's first glyph is drawn, so that it shows what lies under the text.
      if (run_.empty()) background_ = image_.createCopy();
      run_.push_back({glyphNumber, transform, renderer_.getFont()});
    }
    renderer_.drawGlyph(glyphNumber, transform);
  }

 private:
  struct State {
    juce::FillType fill;
    bool inLayer = false;
  };
  struct Glyph {
    int number;
    juce::AffineTransform transform;
    juce::Font font;
  };
  // The pixels of a measured run as it left them.
  struct Landed {
    // An index into result_.texts, which stays right when that vector grows.
    size_t text;
    std::vector<juce::Point<int>> pixels;
    std::vector<juce::Colour> colours;
  };

  // The colour text of this fill gives on a background.
  static juce::Colour landed(const juce::FillType& fill, juce::Colour background) {
    juce::Colour colour = fill.colour;
    // A gradient is judged by the one colour at its middle.
    if (fill.isGradient()) colour = fill.gradient->getColourAtPosition(0.5);
    return background.overlaidWith(colour.withMultipliedAlpha(fill.getOpacity()));
  }

  // Measures the run and leaves image_ as it was painted. The real result is put aside, the
  // background put back, the run drawn in the probe colour and compared, and the real result
  // restored. Everything here goes to renderer_ directly: this class's own methods would call
  // endRun again while run_ is still full.
  void endRun() {
    if (run_.empty()) return;
    const auto painted = image_.createCopy();
    copyPixels(background_, image_);
    renderer_.saveState();
    // An opaque colour of its own, because text in the colour of its background would change no
    // pixel and go unnoticed.
    renderer_.setFill(juce::FillType(juce::Colour(0xffff00ff)));
    for (const auto& glyph : run_) {
      renderer_.setFont(glyph.font);
      renderer_.drawGlyph(glyph.number, glyph.transform);
    }
    renderer_.restoreState();

    std::vector<juce::Colour> under;
    std::vector<juce::Point<int>> pixels;
    juce::Rectangle<int> area;
    {
      const juce::Image::BitmapData probed(image_, juce::Image::BitmapData::readOnly);
      const juce::Image::BitmapData before(background_, juce::Image::BitmapData::readOnly);
      const auto lineBytes = static_cast<size_t>(probed.width * probed.pixelStride);
      for (int y = 0; y < probed.height; ++y) {
        const auto* probedLine = probed.getLinePointer(y);
        const auto* beforeLine = before.getLinePointer(y);
        // Most lines hold no text of the run, and comparing them whole saves looking at each
        // pixel.
        if (std::memcmp(probedLine, beforeLine, lineBytes) == 0) continue;
        for (int x = 0; x < probed.width; ++x) {
          const auto offset = static_cast<size_t>(x * probed.pixelStride);
          if (std::memcmp(probedLine + offset, beforeLine + offset,
                          static_cast<size_t>(probed.pixelStride)) == 0)
            continue;
          under.push_back(before.getPixelColour(x, y));
          pixels.push_back({x, y});
          area = area.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : area.getUnion({x, y, 1, 1});
        }
      }
    }
    copyPixels(painted, image_);
    // Text drawn fully transparent (the framework's labels for screen
    // readers) is not seen by anyone.
    const auto& fill = states_.back().fill;
    const bool seen = !fill.isTiledImage() && !fill.isInvisible();
    // Cleared before the return below, or glyphs that are not measured would end up in the next
    // run.
    run_.clear();
    if (under.empty() || !seen) return;

    std::vector<juce::Colour> sorted = under;
    // The median by luminance serves as the background: of 5 pixels the third darkest. A few
    // pixels of a neighbour's edge do not shift it as they would an average. Only a copy is
    // sorted, since under is still counted below.
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end(), [](juce::Colour a, juce::Colour b) {
      return relativeLuminance(a) < relativeLuminance(b);
    });
    const auto background = middle->withAlpha(1.0f);
    // Anti-aliasing and shading stay well below this contrast; an edge of
    // another drawing does not.
    constexpr double otherDrawing = 1.5;
    const auto crossed = std::count_if(under.begin(), under.end(), [&](juce::Colour c) {
      return contrastRatio(c.withAlpha(1.0f), background) >= otherDrawing;
    });
    PaintedText text{area, landed(states_.back().fill, background), background};
    // The share of pixels that lie on something else: 12 of 200 give 0.06.
    text.crossing = static_cast<double>(crossed) / static_cast<double>(under.size());
    result_.texts.push_back(text);

    Landed run{result_.texts.size() - 1, std::move(pixels), {}};
    run.colours.reserve(run.pixels.size());
    // The colours come from the finished run and not from the probe, as measureCovered compares
    // them with the final image.
    for (const auto& p : run.pixels) run.colours.push_back(painted.getPixelAt(p.x, p.y));
    landed_.push_back(std::move(run));
  }

  void measureCovered() {
    for (const auto& run : landed_) {
      size_t changed = 0;
      for (size_t i = 0; i < run.pixels.size(); ++i)
        if (image_.getPixelAt(run.pixels[i].x, run.pixels[i].y) != run.colours[i]) ++changed;
      // No division by zero: endRun keeps no run without pixels.
      result_.texts[run.text].covered = static_cast<double>(changed) / static_cast<double>(run.pixels.size());
    }
  }

  juce::Image& image_;
  juce::LowLevelGraphicsSoftwareRenderer renderer_;
  std::vector<State> states_;
  std::vector<Glyph> run_;
  juce::Image background_;
  std::vector<Landed> landed_;
  PaintedTexts result_;
};

}  // namespace

PaintedTexts paintTexts(juce::Component& component, juce::Colour background) {
  // A component without a size still gets an image of one pixel.
  juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()),
                    true);
  // Opaque, so that each text has a definite colour behind it to be measured against.
  juce::Graphics(image).fillAll(background.withAlpha(1.0f));
  TextRecorder recorder(image);
  {
    juce::Graphics g(recorder);
    // With true the component's own alpha is ignored; it would otherwise be painted in a
    // transparency layer, where drawGlyph only counts the glyphs.
    component.paintEntireComponent(g, true);
  }
  auto result = recorder.finish();
  // Set after finish(), which has put back the painted pixels after the last probe.
  result.image = image;
  return result;
}

::testing::AssertionResult textsReadable(juce::Component& component, double minimumContrast,
                                         juce::Colour background) {
  // A few pixels may touch a neighbour's edge or a caret.
  constexpr double tolerated = 0.05;
  const auto painted = paintTexts(component, background);
  // Faults are collected rather than returned at the first, so that one run of the test shows them
  // all.
  juce::StringArray faults;
  for (const auto& text : painted.texts) {
    const auto where = "text at " + text.area.toString();
    if (text.contrast() < minimumContrast)
      faults.add(where + juce::String::formatted(": contrast %.2f:1", text.contrast()) + " (" +
                 text.text.toDisplayString(false) + " on " + text.background.toDisplayString(false) + ")");
    // At exactly 5 percent a text still passes; 12 of 200 pixels are 6 percent and a fault.
    if (text.crossing > tolerated)
      faults.add(where +
                 juce::String::formatted(": %.0f%% lies across another drawing", 100.0 * text.crossing));
    if (text.covered > tolerated)
      faults.add(where + juce::String::formatted(": %.0f%% covered by later drawing", 100.0 * text.covered));
  }
  if (faults.isEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults.joinIntoString("\n");
}

}  // namespace testsupport
