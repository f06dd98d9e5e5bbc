#include "ranking/program_driver.h"

int main() { RunDoor(); }
