#pragma once
// What the controller asks of the Measurement page (MeasurementComponent).

class MeasurementPage {
 public:
  // What showPeakLevel shows: the test sweep of a loudspeaker or of a
  // subwoofer (test-sweep label), the submission of all recordings or one
  // measured position (measurement label).
  enum MeterKind { loudspeakerMeter = 0, subwooferMeter = 1, submissionMeter = 10, positionMeter = 11 };

  virtual ~MeasurementPage() = default;
  // Refreshes every widget from the controller's working settings and
  // applies the step guide.
  virtual void updateGUI() = 0;
  // The level text for a meter kind; a peak above 96 dBFS stands for no level.
  virtual void showPeakLevel(int meterKind, float peakDbfs) = 0;
};
