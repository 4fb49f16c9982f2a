#pragma once
// What the controller asks of the Tuning page's layout
// (CalibrateLayoutComponent): the mixer pane full or minimised.

class MixerPaneLayout {
 public:
  virtual ~MixerPaneLayout() = default;
  virtual bool isMinimised() const = 0;
  virtual void setMinimised(bool shouldBeMinimised) = 0;
};
