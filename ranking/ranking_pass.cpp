#include "ranking/ranking_pass.h"

#include <cstdint>

#include "ranking/stats_config.h"
#include "ranking/user_file.h"
#include "ranking/user_file_setting.h"
#include "ranking/user_offers.h"
#include "session/session.h"
#include "session/text_ops.h"
#include "terminal/output.h"

namespace {

// Rewritten in place for every record, deleted users included; past three
// digits it runs over the closing bracket.
void ShowUserNumber(std::int32_t userNumber) {
  GotoRowCol(Row{10}, Column{19});
  if (userNumber < 100) SendText(OnBlack, LightCyan, Steady, "0");
  SendText(OnBlack, LightCyan, Steady, LongToText(userNumber));
}

}  // namespace

void RunRankingPass() {
  const bool ansi = Session.GraphicsMode == 1;
  NewLine();
  SendLine(OnBlack, LightBlue, Steady, "     Ordering Statistics ");
  if (ansi) SendLine(OnBlack, LightBlue, Steady, "     User Number [   ]");

  UserFileReader users(UserFileFormatFromEnvironment());
  if (!users.Open(Config.UserFilePath.View())) {
    LocalLine(OnBlack, LightRed, Steady, "USER.LST not For, please check your Configuration file");
    return;
  }
  while (!users.AtEnd()) {
    // Counted in 32 bits: a board of more than 32,767 users never shows a negative number.
    if (ansi) ShowUserNumber(users.UsersRead() + 1);
    const UserFileEntry& user = users.Next();
    if (!user.Deleted) OfferUser(user.Record);
  }
  users.Close();
}
