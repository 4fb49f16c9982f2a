#pragma once
// VOQ Configuration's variant of KESTROVALookAndFeel: grey pill-shaped
// buttons that look the same toggled or not, round tick boxes with a blue
// tick, the classic combo-box button, round slider thumbs with glass
// pointers, the framework's popup items and slider value box, and its own
// toggle buttons and table headers. VOQ Calibration keeps the base class.

#include "widgets/kestrova_look_and_feel.h"

class ConfigurationLookAndFeel : public KESTROVALookAndFeel {
 public:
  ConfigurationLookAndFeel();
  ~ConfigurationLookAndFeel() override;

  void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                            bool highlighted, bool down) override;
  void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                   bool ticked, bool isEnabled, bool highlighted, bool down) override;
  void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
  void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;

  void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                  juce::Slider& slider) override;
  void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                             juce::Slider& slider) override;
  juce::Label* createSliderTextBox(juce::Slider& slider) override;

  void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                    int buttonW, int buttonH, juce::ComboBox& box) override;
  void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                         bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                         const juce::String& shortcutKeyText, const juce::Drawable* icon,
                         const juce::Colour* textColour) override;
  void drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;

 protected:
  juce::Colour buttonFace(juce::Button& button, juce::Colour backgroundColour, bool highlighted,
                          bool down) const override;
};
