#pragma once
// What the controller asks of the Testing page (AudioComponent).

class TestingPage {
 public:
  virtual ~TestingPage() = default;
  virtual void updateGUI() = 0;
  // Makes the first tab (Auralization) the current one, when there are tabs.
  virtual void showFirstTab() = 0;
  virtual bool isFirstTabShown() const = 0;
};
