#include "app/program_driver.h"

int main() { RunDoor(); }
