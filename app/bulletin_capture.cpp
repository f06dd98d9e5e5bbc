#include "app/bulletin_capture.h"

#include <limits>

#include "app/bulletin_menu.h"
#include "app/bulletins.h"
#include "line/fossil_driver.h"
#include "session/session.h"

namespace {

// Always there, always with room, carrier up: nothing ever waits or ends.
class RecordingLine final : public FossilDriver {
 public:
  std::string Sent;

  void Interrupt14(FossilRegisters& registers) override {
    switch (registers.AH()) {
      case FossilFunction::Initialise:
      case FossilFunction::InitialiseExtended: registers.AX = FossilSignature; return;
      case FossilFunction::Transmit:
        Sent.push_back(static_cast<char>(registers.AL()));
        ReportStatus(registers);
        return;
      case FossilFunction::Status:
      case FossilFunction::FlushOutput: ReportStatus(registers); return;
      default: return;
    }
  }

 private:
  static void ReportStatus(FossilRegisters& registers) {
    registers.SetAH(FossilStatus::TransmitRoom | FossilStatus::TransmitEmpty);
    registers.SetAL(FossilStatus::AlwaysSet | FossilStatus::CarrierDetect);
  }
};

void EnterRemoteSession(bool ansi) {
  Session.LocalMode = false;
  Session.GraphicsMode = ansi ? 1 : 0;
  Session.StatusLineOn = true;
  Session.Snoop = false;
  // No minute of the run may end it.
  Session.MinutesLeft = std::numeric_limits<std::int16_t>::max();
}

}  // namespace

std::string CallerBytesOfBulletin(int listNumber, bool ansi, UserBaseKind ranked, const ShownLists& shown) {
  RecordingLine line;
  InstallFossilDriver(line);
  EnterRemoteSession(ansi);
  // As in a call the bulletin follows the menu, whose last colour decides
  // whether the bulletin's first one is sent.
  ShowBulletinMenu(ranked, shown);
  line.Sent.clear();
  SendBulletin(listNumber, shown);
  RemoveFossilDriver();
  return std::move(line.Sent);
}
