/*
 * Makes the program's entry point, which runs CalibrationToolApplication.
 */
#include "CalibrationToolApplication.h"
#include "ui/program_main.h"

VOQ_PROGRAM_MAIN(CalibrationToolApplication)
