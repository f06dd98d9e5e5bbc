#include "app/status_templates.h"

#include <string_view>

#include "session/format.h"
#include "session/session.h"

namespace {

// Each macro's value ends in column 78, the last the bar shows: "Time Left : ~R"
// in columns 59-72 (its 8-character value fills 71-78), "Graphics Mode : ~A" in
// columns 57-74 (its 6-character value fills 73-78). Further right, the cut at
// 78 would leave "Time Left : 327" for 32767 minutes.
constexpr std::string_view TopTitle = "Valdrek v" VALDREK_VERSION;
constexpr int TimeLeftAt = 58;
static_assert(TopTitle.size() < TimeLeftAt, "the version must leave room for the time left");
constexpr const char* BottomTemplate = "Valdrek Door Project                                    Graphics Mode : ~A";

}  // namespace

void StoreStatusTemplates(const ShownLists& shown) {
  const std::optional<Text255> named = ListsNameShown(shown);
  const Text255 title = named ? TopTitle + Text255(" - ") + *named : Text255(TopTitle);
  Session.StatusTop[1] = PadRight(title, TimeLeftAt) + "Time Left : ~R";
  Session.StatusBottom[1] = BottomTemplate;
}
