"""The door's history seen from outside: a history file written the way the
door keeps one (so that a test can give it snapshots of earlier days), and
what each period must count, worked out apart from the door's own code from
the rules for the sysop: a period counts from the latest snapshot on or
before its first day, or from the user's first one after it, and a counter
that went down counts on from its new value."""

import datetime
import sqlite3

from user_list import User

APPLICATION_ID = 0x56414C44
COUNTERS = ["MessagesPosted", "PrivateMailPosted", "Uploads", "Downloads", "UploadK", "DownloadK",
            "MinutesOnline", "Calls"]
PERIODS = ["month", "week", "7days", "30days"]
HEADINGS = {"month": "This Month", "week": "This Week", "7days": "The Last 7 Days", "30days": "The Last 30 Days"}
EPOCH = datetime.date(1970, 1, 1)


def day_number(date):
    return (date - EPOCH).days


def date_of(day):
    return EPOCH + datetime.timedelta(days=day)


def period_start(period, today):
    date = date_of(today)
    if period == "month":
        return day_number(date.replace(day=1))
    if period == "week":
        return today - date.weekday()
    return today - (7 if period == "7days" else 30)


def encode(values):
    """Eight zigzag varints, in the order of COUNTERS."""
    out = bytearray()
    for value in values:
        bits = (value << 1) ^ (value >> 63)
        bits &= (1 << 64) - 1
        while bits >= 0x80:
            out.append((bits & 0x7F) | 0x80)
            bits >>= 7
        out.append(bits)
    return bytes(out)


def person_of(name):
    """Who holds a slot of a user file without first-on dates: FNV-1a of the
    name in ASCII capitals, below zero."""
    value = 2166136261
    for byte in bytes(b - 32 if 97 <= b <= 122 else b for b in name):
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return -1 - value


def write_history(path, users, snapshots, kind="2089"):
    """A history of the users (User objects, followed by number and name)
    with the snapshots {day: {number: {counter: value}}}, a row only where a
    user's counters changed."""
    db = sqlite3.connect(path)
    db.executescript(f"""
        PRAGMA application_id = {APPLICATION_ID};
        PRAGMA user_version = 1;
        CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
        CREATE TABLE counts(user INTEGER NOT NULL, day INTEGER NOT NULL, person INTEGER NOT NULL,
            counters BLOB NOT NULL, PRIMARY KEY(user, day)) WITHOUT ROWID;
        CREATE TABLE snapshots(day INTEGER PRIMARY KEY, taken TEXT NOT NULL, users INTEGER NOT NULL,
            rows INTEGER NOT NULL);
    """)
    db.execute("INSERT INTO meta VALUES('kind', ?)", (kind,))
    persons = {user.number: person_of(user.raw_name) for user in users}
    last = {}
    for day in sorted(snapshots):
        rows = 0
        for number, values in sorted(snapshots[day].items()):
            counters = [values[name] for name in COUNTERS]
            if last.get(number) != counters:
                db.execute("INSERT INTO counts VALUES(?, ?, ?, ?)", (number, day, persons[number], encode(counters)))
                last[number] = counters
                rows += 1
        db.execute("INSERT INTO snapshots VALUES(?, ?, ?, ?)",
                   (day, date_of(day).isoformat() + " 04:15:00", len(snapshots[day]), rows))
    db.commit()
    db.execute("PRAGMA journal_mode = WAL")
    db.close()


def increase(points, now, start):
    """One counter's increase over a period: points are (day, value), oldest first."""
    base = previous = now
    based = False
    for day, value in points:
        if not based or day <= start:
            base = previous = value
            based = True
        else:
            if value < previous:
                base = value
            previous = value
    if now < previous:
        base = now
    return now - base


def period_users(users, snapshots, today, period, snapshot_today=True):
    """The users with something counted in the period, their increases over
    it as their values, for user_list.ranked_lists; the door takes today's
    snapshot itself unless one was there."""
    start = period_start(period, today)
    counted = []
    for user in users:
        values = {}
        for name in COUNTERS:
            points = [(day, snapshots[day][user.number][name]) for day in sorted(snapshots)
                      if user.number in snapshots[day]]
            if snapshot_today:
                points.append((today, user.values[name]))
            values[name] = increase(points, user.values[name], start)
        if any(values.values()):
            counted.append(User(user.name, values, user.number, user.raw_name))
    return counted


def counts_of(db_path, sql):
    db = sqlite3.connect(db_path)
    try:
        return db.execute(sql).fetchall()
    finally:
        db.close()


def daily_snapshots(users, today, days=40):
    """A snapshot on each of the days before today, as a nightly event takes
    them: on each day about a third of the users call (one to three calls,
    with posts, minutes, now and then files), a rule of the user and the day;
    a user whose counts would go below zero was not there yet that day."""
    def activity(user, day):
        mix = (user.number * 2654435761 + day * 40503) % 1000003
        if mix % 3:
            return None
        calls = 1 + (mix // 3) % 3
        return {"MessagesPosted": mix % 5, "PrivateMailPosted": mix % 2, "Uploads": (mix // 7) % 2,
                "Downloads": (mix // 11) % 3, "UploadK": (mix // 7) % 2 * (mix % 700),
                "DownloadK": (mix // 11) % 3 * (mix % 900), "MinutesOnline": calls * (5 + mix % 40), "Calls": calls}

    snapshots = {}
    for user in users:
        values = dict(user.values)
        for day in range(today - 1, today - days - 1, -1):
            done = activity(user, day)
            if done is not None:
                values = {name: values[name] - done[name] for name in COUNTERS}
            if any(value < 0 for value in values.values()):
                break
            snapshots.setdefault(day, {})[user.number] = values
    return snapshots


def daily_counts(snapshots, number, first, last):
    """What the user's counters grew by on each day from first to last: the
    latest snapshot on or before the next day less the latest on or before
    the day, nothing where either is missing or a counter went down."""
    def latest(day):
        held = [snapshots[d][number] for d in sorted(snapshots) if d <= day and number in snapshots[d]]
        return held[-1] if held else None

    counts = []
    for day in range(first, last + 1):
        start, end = latest(day), latest(day + 1)
        counts.append({name: max(0, end[name] - start[name]) if start and end else 0 for name in COUNTERS})
    return counts
