"""A user's place in every list, worked out apart from the door's code: each
list is built whole, every user inserted in turn before the first entry the
value beats (the lists' rule, with no cut at ten), and the user's place read
off it; what it takes to pass the user above is found by trying the values."""

from user_list import MEASURES, measure_of as value_of

LABELS = ["Messages posted", "Posts per call", "Calls", "Minutes online", "Uploads", "Downloads",
          "Private mail", "KB uploaded", "KB downloaded"]


def beats(number, value, held, wide_counters=False):
    """Telegard's KB lists put the later of equal values ahead; every other
    list of every kind keeps the earlier ahead."""
    top, later_ahead = number % 2 == 1, number >= 15 and not wide_counters
    if later_ahead:
        return value >= held if top else value <= held
    return value > held if top else value < held


def takes(number, value, wide_counters):
    """A Telegard list takes what beats its start value; the other kinds' top
    lists take values above 0 and their lowest lists any value."""
    top = number % 2 == 1
    if wide_counters:
        return value > 0 if top else True
    return beats(number, value, 0 if top else (10000000 if number >= 15 else 1000))


def whole_list(users, number, replaced=None, wide_counters=False):
    """(index, value) of every user the list takes, best first; `replaced`
    gives one user (by index) another value."""
    entries = []
    for index, user in enumerate(users):
        value = value_of(user, MEASURES[(number - 1) // 2])
        if replaced is not None and index == replaced[0]:
            value = replaced[1]
        if value is None or not takes(number, value, wide_counters):
            continue
        place = next((place for place, (_, held) in enumerate(entries) if beats(number, value, held, wide_counters)),
                     len(entries))
        entries.insert(place, (index, value))
    return entries


def place_of(users, number, caller, wide_counters=False):
    """rank (None when not in the list), of, the value above, what passing it takes."""
    entries = whole_list(users, number, wide_counters=wide_counters)
    indexes = [index for index, _ in entries]
    value = value_of(users[caller], MEASURES[(number - 1) // 2])
    rank = indexes.index(caller) + 1 if caller in indexes else None
    above_at = (rank - 2) if rank else len(entries) - 1
    if value is None or above_at < 0:
        return rank, len(entries), None, None
    above_user, above = entries[above_at]
    gap = abs(above - value)
    step = 1 if number % 2 == 1 else -1
    for taken in (gap, gap + 1):
        moved = [index for index, _ in whole_list(users, number, (caller, value + step * taken), wide_counters)]
        if caller in moved and moved.index(caller) < moved.index(above_user):
            return rank, len(entries), above, taken
    raise AssertionError("the user above could not be passed")


def expected_rows(users, caller, lowest, not_kept=(), wide_counters=False):
    """Rows 9-17 of the standing screen, trailing blanks removed, and
    whether any is in the ten."""
    rows, in_ten = [], False
    for measure in range(9):
        number = measure * 2 + (2 if lowest else 1)
        label = LABELS[measure]
        if number in not_kept:
            rows.append(f"  {label}  This BBS keeps no count of minutes online")
            continue
        value = value_of(users[caller], MEASURES[measure])
        rank, of, above, taken = place_of(users, number, caller, wide_counters)
        place = f"#{rank:,} of {of:,}" if rank else "not in this list"
        if value is None:
            shown, following = "no calls", ""
        elif above is None:
            shown, following = f"{value:,}", "first place" if rank else ""
        elif lowest and taken > value:
            shown, following = f"{value:,}", f"{above:,}, out of reach"
        else:
            shown, following = f"{value:,}", f"{above:,}, {taken:,} " + ("fewer" if lowest else "more")
        ten = rank is not None and rank <= 10
        in_ten = in_ten or ten
        rows.append(("  " + label.ljust(22, ".") + shown.rjust(11) + "  " + place.ljust(20) + ("* " if ten else "  ")
                     + following[:20]).rstrip())
    return rows, in_ten


def middle_user(users, words=None):
    """A user a third of the way down the top callers, whose name no other
    user has (of so many words, when given)."""
    names = [user.name.upper() for user in users]
    order = [index for index, _ in whole_list(users, 5)]
    return next(index for index in order[len(order) // 3:]
                if names.count(names[index]) == 1 and users[index].name == " ".join(users[index].name.split())
                and (words is None or len(users[index].name.split()) == words))

