#include "lib/startup.h"

int main() { peloryn::run(); }
