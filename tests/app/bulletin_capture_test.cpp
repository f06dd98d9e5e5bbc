/*
 * Holds the bytes CallerBytesOfBulletin returns against those a caller is sent in a call, for ANSI
 * and for plain text. SentInACall plays the call through the fixture's driver and cuts the result
 * where the key bar begins. Both sides rank the same two users from SetUp.
 */
#include "app/bulletin_capture.h"

#include <gtest/gtest.h>

#include <string>

#include "app/bulletin_menu.h"
#include "app/bulletins.h"
#include "ranking/rank_tables.h"
#include "ranking/stats_config.h"
#include "tests/support/caller_screen.h"

namespace {

class BulletinCapture : public CallerScreen {
 protected:
  void SetUp() override {
    CallerScreen::SetUp();
    Config.BbsName = "Capture BBS";
    PlaceRanked(1, "FIRST", 40, NoUtf8Name);
    PlaceRanked(1, "SECOND", 30, NoUtf8Name);
  }

  // What the caller receives for the bulletin after the menu, up to the key bar.
  std::string SentInACall(int listNumber, const std::string& keyBar) {
    // The menu's bytes are taken and dropped, and the key is queued before the bulletin waits for
    // it.
    ShowBulletinMenu(UserBaseKind::Telegard);
    TakeSent();
    PressKeys(" ");
    ShowBulletin(listNumber);
    const std::string sent = TakeSent();
    return sent.substr(0, sent.find(keyBar));
  }
};

TEST_F(BulletinCapture, IsWhatAnAnsiCallerReceivesWithoutTheKeyBar) {
  for (const int list : {1, 8, 18}) {
    const std::string sent = SentInACall(list, "\x1b[21;1H");
    const std::string captured = CallerBytesOfBulletin(list, true, UserBaseKind::Telegard);
    // Puts the fixture's driver back in place after the capture, before the next list is sent
    // through it.
    InstallFossilDriver(driver_);
    EXPECT_EQ(captured, sent) << list;
  }
}

TEST_F(BulletinCapture, IsWhatAPlainCallerReceivesWithoutTheKeyBar) {
  Plain();
  const std::string sent = SentInACall(1, "\r\n \xFE\xFE\xFE\xFE Press A Key");
  const std::string captured = CallerBytesOfBulletin(1, false, UserBaseKind::Telegard);
  EXPECT_EQ(captured, sent);
  EXPECT_EQ(captured.find('\x1b'), std::string::npos);
}

}  // namespace
