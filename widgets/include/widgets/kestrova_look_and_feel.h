#pragma once
// The dark, blue-accented look of both programs, on juce::LookAndFeel_V2:
// a colour scheme set in the constructor and the drawing of buttons, tick
// boxes, labels, title bars, linear sliders and their value box, combo boxes,
// popup menus, the menu bar, scroll bars, alert boxes, progress bars, tabs
// and the rows of the file chooser. Button and file-row texts keep their
// colour where it reads on what lies under them and turn black or white
// where it would not. Everything else is juce::LookAndFeel_V2's. This is VOQ
// Calibration's variant; VOQ Configuration installs ConfigurationLookAndFeel.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "widgets/number_text.h"

class KESTROVALookAndFeel : public juce::LookAndFeel_V2 {
 public:
  static constexpr juce::uint32 accentBlue = 0xff63a8ff;
  static constexpr juce::uint32 panelGrey = 0xff5d5d5d;
  static constexpr juce::uint32 toggledBlue = 0xff70b0ff;
  static constexpr juce::uint32 menuBarColour = 0xff222222;
  static constexpr juce::uint32 lineColour = 0xff444444;

  // The slider value box: a label that ignores the mouse wheel, so turning
  // it over the box changes nothing. Typed text that is no number
  // (readTypedNumber, with the slider's suffix as the unit), nor the word the
  // slider shows at an end of its range, is dropped as the edit ends
  // (NumberEntryLabel), so the slider keeps its value and hears of no edit.
  // The box has its slider read typed numbers the same way
  // (typedSliderValue), unless the slider's owner installed a text function
  // of its own.
  class SliderLabelComp : public NumberEntryLabel {
   public:
    explicit SliderLabelComp(juce::Slider& slider);
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

   protected:
    bool takesTypedText(const juce::String& typed) override;

   private:
    juce::Slider& slider_;  // owns the box
  };

  KESTROVALookAndFeel();
  ~KESTROVALookAndFeel() override;

  // The preferred colour when text in it reads on the background (a
  // contrast ratio of at least 4.5:1 after WCAG 2.x), else black or white,
  // whichever reads better. The background counts as opaque.
  static juce::Colour readableOn(juce::Colour preferred, juce::Colour background);

  // Buttons, labels, title bars
  void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                            bool highlighted, bool down) override;
  void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
  void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                   bool ticked, bool isEnabled, bool highlighted, bool down) override;
  void drawLabel(juce::Graphics& g, juce::Label& label) override;
  void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                  int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                  bool drawTitleTextOnLeft) override;

  // Sliders
  void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                  juce::Slider& slider) override;
  void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                             juce::Slider& slider) override;
  juce::Label* createSliderTextBox(juce::Slider& slider) override;

  // Combo boxes, menus, scroll bars, alert boxes, progress bars, tabs
  void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                    int buttonW, int buttonH, juce::ComboBox& box) override;
  void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
  void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                         bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                         const juce::String& shortcutKeyText, const juce::Drawable* icon,
                         const juce::Colour* textColour) override;
  void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                             juce::MenuBarComponent& menuBar) override;
  void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                     bool isVertical, int thumbStart, int thumbSize, bool isMouseOver,
                     bool isMouseDown) override;
  void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                    juce::TextLayout& textLayout) override;
  void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                       const juce::String& textToShow) override;
  void drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;
  void fillTabButtonShape(juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                          bool isMouseOver, bool isMouseDown) override;

  // File chooser rows: name, size and date in the list's text colour, made
  // readable on the row.
  void drawFileBrowserRow(juce::Graphics& g, int width, int height, const juce::File& file,
                          const juce::String& filename, juce::Image* icon,
                          const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                          bool isDirectory, bool isItemSelected, int itemIndex,
                          juce::DirectoryContentsDisplayComponent& component) override;

  // The body of progress bars: a lozenge with a vertical shade, side shading
  // on unflattened ends and a highlight along the top.
  virtual void drawBarLozenge(juce::Graphics& g, float x, float y, float width, float height,
                              const juce::Colour& colour, float outlineThickness, float cornerSize,
                              bool flatOnLeft, bool flatOnRight, bool flatOnTop, bool flatOnBottom);
  // The thumbs of two- and three-value sliders: a house shape pointing right
  // (direction 1), down (2), left (3) or up (4).
  virtual void drawSliderPointer(juce::Graphics& g, float x, float y, float diameter,
                                 const juce::Colour& fillColour, const juce::Colour& outlineColour,
                                 float outlineThickness, int direction);

 protected:
  // The scheme without the entries only VOQ Calibration sets.
  struct SharedColoursOnly {};
  explicit KESTROVALookAndFeel(SharedColoursOnly);

  // The colour a button's shape is filled with, from the colour the button
  // asks for; it may be translucent.
  virtual juce::Colour buttonFace(juce::Button& button, juce::Colour backgroundColour, bool highlighted,
                                  bool down) const;
  // The face contrasted by 0.2 while pressed, by 0.1 under the mouse.
  static juce::Colour withPressState(juce::Colour face, bool highlighted, bool down);
  // Fills and outlines a text button's rounded shape in the base colour.
  static void fillButtonShape(juce::Graphics& g, juce::Button& button, juce::Colour base, float cornerSize);
  // The component's thumb colour, contrasted while pressed and dimmed to
  // disabledBrightness when disabled: toggle ticks use 0.5, slider thumbs 0.4.
  static juce::Colour thumbColour(juce::Component& component, float disabledBrightness);
  static void strokeTick(juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour);
  void fillSliderTrack(juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider,
                       float cornerSize);
  float thumbRadius(juce::Slider& slider) { return static_cast<float>(getSliderThumbRadius(slider) - 2); }
  static float pointerOutlineThickness(juce::Slider& slider) { return slider.isEnabled() ? 0.8f : 0.3f; }
  struct Pointer {
    float x, y, diameter;
    int direction;
  };
  // Where the two pointers of a two- or three-value slider go; false for
  // the other styles.
  static bool rangePointers(int x, int y, int width, int height, float minSliderPos, float maxSliderPos,
                            juce::Slider::SliderStyle style, float radius, std::array<Pointer, 2>& pointers);
  static void drawTabArea(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h,
                          juce::Colour shadowColour);

 private:
  void setScheme(bool calibrationEntries);
  static void drawMenuBarFill(juce::Graphics& g, const juce::Colour& baseColour, float w, float h);
};
