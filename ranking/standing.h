#pragma once

// The caller's own place in every list, all time's and each period's, counted
// in the one ranking pass: a rank is one more than the users ahead, ahead by
// the very comparison the lists insert with, ties broken as they break them.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "history/period_counts.h"
#include "history/periods.h"
#include "platform/one_based.h"
#include "ranking/place_counts.h"
#include "ranking/rank_tables.h"
#include "userbase/user_record.h"
#include "userbase/user_source.h"

// Who the drop file says is calling.
struct CallerIdentity {
  std::int32_t Number = 0;  // the BBS's user number; 0 when the drop file gives none
  std::string Name;         // the alias, or the one name a DORINFOn.DEF gives
  std::string RealName;     // a second name a number may be checked against
  bool NamedAsSysop = false;
  // A number is checked against the name; not when the sysop asks by number.
  bool NumberChecked = true;
};

// Why a caller has no standing; each has its one line.
enum class Unranked : std::uint8_t {
  NoCaller,
  Sysop,
  Excluded,
  Inactive,
  Guest,
  NoSuchUser,
  NameDiffers,
  TwoUsers,
  NoUserBase,
  BaseChanged,
};
std::string_view UnrankedText(Unranked reason);

// The caller in one list.
struct ListPlace {
  bool Listed = false;                // the list takes the caller's value
  std::int64_t Ahead = 0;             // users of the list ahead of the caller
  std::int64_t Of = 0;                // users the list takes
  std::optional<std::int64_t> Above;  // the value of the user just above
  std::int64_t ToPass = 0;            // how far the caller's value must move to pass them
  std::int64_t Rank() const { return Ahead + 1; }
};

// All time's lists or a period's.
struct TableStanding {
  // The caller is in these lists: always for all time, for a period only
  // with something counted in it, as the periods' lists rank.
  bool Counted = false;
  // By measure; none where there is no value (posts per call with no calls).
  std::array<std::optional<std::int64_t>, MeasureCount> Values{};
  OneBased<ListPlace, RankListCount> Places;
};

struct Standing {
  std::optional<Unranked> Reason;  // set when the caller has no standing
  PString<36> Name;                // as the lists name the caller
  std::string Utf8Name;            // the same in UTF-8, for --standing
  std::int32_t UserNumber = 0;
  MeasuresKept Kept = MeasuresKept::All();
  TableStanding AllTime;
  std::array<TableStanding, PeriodCount> Periods{};
  bool PeriodsCounted = false;  // the periods' lists were ranked in the pass
};

// The nine measures' values of one user's counters (history/period_counts.h
// order), as the lists are offered them.
std::array<std::optional<std::int64_t>, MeasureCount> MeasureValues(const Counters& counters);

// The pass's part: shown every user the source hands out, in the order the
// lists are offered them. A caller known by number is read first (Expect),
// with their increases over the periods where the history can tell them
// ahead, so each user is counted as it comes and nothing is kept.
// Known by name only, the counters of the users before are kept until the
// caller is met, since only the caller's values tell which of them are ahead.
class StandingPass {
 public:
  StandingPass(CallerIdentity caller, bool sysopRanked);

  // At the start of a walk, and again when the source begins again; the
  // family is the lists' own, so the places are counted as they rank.
  void Start(const MeasuresKept& kept, RankFamily family);
  // The number to read the caller by before the walk; none when by name.
  std::optional<std::int32_t> NumberSought() const;
  // After Start: the user of that number as read alone (none when there is
  // none); `offered`: it would go to the lists; `increases`: theirs over the
  // periods, when the history told them ahead.
  void Expect(const std::optional<UserEntry>& user, bool offered, const PeriodCounters* increases);
  // `offered`: the user went to the lists (ranked, not excluded);
  // `increases`: the periods' increases when the history follows them.
  void See(const UserEntry& user, bool offered, const PeriodCounters* increases);
  // A pass that never started read no user base.
  Standing Finish(bool periodsRanked);

 private:
  static Standing NoUserBase();
  // One table's counts, with what the caller's own row shows.
  struct Table {
    bool Counted = false;
    std::array<std::optional<std::int64_t>, MeasureCount> Values{};  // the caller's
    OneBased<std::int64_t, RankListCount> Mine;
    OneBased<bool, RankListCount> Listed;
    PlaceCounts Counts;
  };

  bool Matches(const UserRecord& record) const;
  void Meet(const UserEntry& user, bool offered, const PeriodCounters* increases);
  // The caller's own entry: whether it is ranked and as whom.
  bool TakeCallerEntry(const UserEntry& user, bool offered);
  void TakeCaller(Table& table, const Counters& counters);
  void TakePeriods(const PeriodCounters& increases);
  void KeepEarlier(const Counters& counters);
  void CountEarlier();
  void ForgetEarlier();
  // Later: the user was offered after the caller.
  void CountPeriods(const PeriodCounters& increases, bool later);
  // All time's counts of a user, or the increases of a period.
  template <typename Counts>
  static void Count(Table& table, const Counts& counts, bool later);

  CallerIdentity caller_;
  RankFamily family_ = RankFamily::Telegard;
  OneBased<bool, RankListCount> keeps_;
  MeasuresKept kept_ = MeasuresKept::All();
  std::optional<Unranked> before_;  // known from the drop file alone
  std::optional<Unranked> reason_;
  bool met_ = false;
  bool expected_ = false;  // the caller's entry was read before the walk
  bool following_ = false;
  std::optional<PeriodCounters> expectedIncreases_;  // the caller's, read before the walk
  bool sawInactive_ = false;
  bool started_ = false;
  PString<36> name_;
  std::string utf8Name_;
  std::int32_t number_ = 0;
  Table allTime_;
  std::array<Table, PeriodCount> periods_{};
  // The users before the caller; grown in blocks, since a vector's doubling
  // would copy the whole buffer into fresh pages again and again. Their
  // order does not matter: all are counted as before the caller. Kept in
  // 32 bits where every count fits, as nearly all do. Most users of a big
  // board count nothing in a period: only the others' increases are kept.
  using NarrowCounters = std::array<std::int32_t, CounterCount>;
  std::deque<NarrowCounters> earlier_;  // by name only
  std::deque<Counters> earlierWide_;
  std::deque<PeriodCounters> earlierPeriods_;
};
