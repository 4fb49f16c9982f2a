#pragma once
// What the registry offers of the Testing page's auralization tab
// (NoiseComponent). All on the message thread.

class AuralizationTab {
 public:
  virtual ~AuralizationTab() = default;
  // Whether the tracker is there and its link not open.
  virtual bool trackerFound() const = 0;
  // Opens the tracker's link and sends its start settings.
  virtual void startHeadTracker() = 0;
  // Closes the tracker's link when it is open.
  virtual void stopHeadTracker() = 0;
};
