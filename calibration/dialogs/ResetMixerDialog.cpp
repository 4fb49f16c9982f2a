#include "ResetMixerDialog.h"

ResetMixerDialog::~ResetMixerDialog() { deleteAllChildren(); }
