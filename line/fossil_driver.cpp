/*
 * Forwards each FOSSIL call to the current driver, held by reference and not owned; with none
 * installed, a driver that leaves the registers untouched takes them.
 */
#include "line/fossil_driver.h"

namespace {

class AbsentDriver final : public FossilDriver {
 public:
  void Interrupt14(FossilRegisters&) override {}
};

AbsentDriver absent;
FossilDriver* installed = &absent;

}  // namespace

void InstallFossilDriver(FossilDriver& driver) { installed = &driver; }

void RemoveFossilDriver() { installed = &absent; }

void CallFossil(FossilRegisters& registers) { installed->Interrupt14(registers); }

FossilWaitSet FossilWaitDescriptors(std::uint16_t port) { return installed->WaitDescriptors(port); }
