#include "VerificationMeasurementDialog.h"

VerificationMeasurementDialog::VerificationMeasurementDialog(CALDelegate& controller)
    : delegate(controller) {}

VerificationMeasurementDialog::~VerificationMeasurementDialog() { deleteAllChildren(); }
