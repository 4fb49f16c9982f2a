#pragma once
// What the registry offers of the Testing page's auralization tab
// (NoiseComponent).

class AuralizationTab {
 public:
  virtual ~AuralizationTab() = default;
  // Opens the tracker's link and sends its start settings (message thread).
  virtual void startHeadTracker() = 0;
};
