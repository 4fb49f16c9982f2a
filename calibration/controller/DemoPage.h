#pragma once
// What the controller asks of the Demo page (DemoComponent).

class DemoPage {
 public:
  virtual ~DemoPage() = default;
  // Loads the song of the selected slot unless it is the loaded one.
  virtual void loadSelectedSong() = 0;
};
