#pragma once
// What the controller asks of the in-car page (NORVComponent).

class InCarPage {
 public:
  virtual ~InCarPage() = default;
  virtual void updateGUI() = 0;
};
