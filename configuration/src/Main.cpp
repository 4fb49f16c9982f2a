/*
 * Passes the application class to the macro for the program's entry point.
 */
#include "VOQControllerApplication.h"
#include "ui/program_main.h"

VOQ_PROGRAM_MAIN(VOQControllerApplication)
