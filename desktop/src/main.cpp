/*
 * Program entry: all of the work is handed to peloryn::run.
 */
#include "app/startup.h"

int main() { peloryn::run(); }
