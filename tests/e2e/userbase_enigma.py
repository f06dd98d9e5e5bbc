"""Reads an ENiGMA user database (db/user.sqlite3) and ranks it the way the
door must, written from ENiGMA's own schema and properties (core/database.js,
core/user_property.js, core/user.js) apart from the door's code, so that the
end-to-end tests have an independent answer to compare a bulletin or
lists.json with."""

import contextlib
import os
import re
import shutil
import sqlite3
import tempfile

from user_list import User

ROOT_USER_ID = 1
INT64 = (-2 ** 63, 2 ** 63 - 1)

# What JavaScript's parseInt skips: its white space and line terminators.
JS_SPACE = "\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff"
PARSE_INT = re.compile("[" + JS_SPACE + "]*([+-]?[0-9]+)")

COUNTS = {"post_count": "MessagesPosted", "mail_sent_count": "PrivateMailPosted", "login_count": "Calls",
          "minutes_online_total_count": "MinutesOnline", "ul_total_count": "Uploads", "dl_total_count": "Downloads"}
BYTES = {"ul_total_bytes": "UploadK", "dl_total_bytes": "DownloadK"}
# account_status: 0 disabled and 1 inactive are no members; 2 active, 3 locked are.
NOT_MEMBERS = (0, 1)


def parse_int(text):
    """JavaScript's parseInt(text, 10), kept within 64 bits; None for NaN."""
    match = PARSE_INT.match(text)
    if match is None:
        return None
    return max(INT64[0], min(INT64[1], int(match.group(1))))


def shown(name):
    """A name as the bulletins show it: code page 437, '?' for a character
    it lacks and for a control code."""
    characters = []
    for character in name:
        try:
            byte = character.encode("cp437")[0]
        except UnicodeEncodeError:
            byte = 0x3F
        characters.append("?" if byte < 0x20 or byte == 0x7F else bytes([byte]).decode("cp437"))
    return "".join(characters)


@contextlib.contextmanager
def copy_of(path):
    """The database and its log copied, so that the BBS's directory gets no
    file of the oracle's; text as bytes."""
    with tempfile.TemporaryDirectory(prefix="valdrek-oracle-") as copy:
        for suffix in ("", "-wal"):
            if os.path.exists(path + suffix):
                shutil.copy(path + suffix, os.path.join(copy, "user.sqlite3" + suffix))
        database = sqlite3.connect(os.path.join(copy, "user.sqlite3"))
        database.text_factory = bytes
        try:
            yield database
        finally:
            database.close()


def read_users(path, bulletin_names=False):
    """The users ranked, by id: the sysop and disabled and inactive users
    left out, names cut to 36 characters (in UTF-8 made valid, or as the
    bulletins show them)."""
    with copy_of(path) as database:
        names = dict(database.execute("SELECT id, user_name FROM user"))
        properties = {}
        for user_id, name, value in database.execute("SELECT user_id, prop_name, prop_value FROM user_property"):
            properties.setdefault(user_id, {})[name.decode()] = (value or b"").decode("utf-8", "replace")
    users = []
    for user_id in sorted(names):
        if user_id == ROOT_USER_ID:
            continue
        values = properties.get(user_id, {})
        if parse_int(values.get("account_status", "")) in NOT_MEMBERS:
            continue
        counts = {measure: parse_int(values.get(prop, "")) or 0 for prop, measure in COUNTS.items()}
        counts.update({measure: (parse_int(values.get(prop, "")) or 0) // 1024 for prop, measure in BYTES.items()})
        name = names[user_id].decode("utf-8", "replace")[:36]
        users.append(User(shown(name) if bulletin_names else name, counts, user_id))
    return users


def secrets(path):
    """The values of the password and one-time-password properties."""
    with copy_of(path) as database:
        return [value for (value,) in database.execute(
            "SELECT prop_value FROM user_property WHERE prop_name LIKE 'pw_%' OR prop_name LIKE 'auth_factor2_%'")]
