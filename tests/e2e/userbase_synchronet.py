"""Reads a Synchronet user base, user.tab (3.20 and later) or user.dat
(3.19 and before), the way the door must: written from the format's tables
(userdat.c, sbbsdefs.h), apart from the door's own code, so that the
end-to-end tests have an independent answer. The lists come from
user_list.ranked_lists."""

import re

from user_list import User

# user.tab: tab-separated fields by number; the line's LF ends the record.
TAB_FIELDS = {"Calls": 32, "MinutesOnline": 34, "MessagesPosted": 37, "Emails": 38, "Feedbacks": 39,
              "UploadBytes": 42, "Uploads": 43, "DownloadBytes": 44, "Downloads": 45}
TAB_ALIAS, TAB_MISC = 1, 16

# user.dat: 834-byte records, (offset, width); a field ends early at ETX, CR or LF.
DAT_SIZE = 834
DAT_FIELDS = {"Calls": (388, 5), "MinutesOnline": (398, 5), "MessagesPosted": (418, 5), "Emails": (423, 5),
              "Feedbacks": (428, 5), "UploadBytes": (445, 10), "Uploads": (455, 5), "DownloadBytes": (460, 10),
              "Downloads": (470, 5)}
DAT_ALIAS, DAT_MISC = (0, 25), (538, 8)

DELETED, INACTIVE = 0x1, 0x40
MOST = 2 ** 63 - 1
UNITS = "KMGTPE"


def leading(text, digits="0123456789", base=10):
    """The value of the leading digits; 0 for none."""
    match = re.match(b"[" + digits.encode() + b"]*", text)
    return int(match.group(), base) if match.group() else 0


def counter(value):
    """A count as the door's 64-bit counters hold it."""
    return min(value, MOST)


def dat_text(record, spot):
    offset, width = spot
    return re.split(b"[\x03\r\n]", record[offset:offset + width])[0]


def dat_bytes(text):
    """A user.dat byte count, or 3.20's pre-release estimate of one ("10.1G")."""
    match = re.match(rb"([0-9]+)(\.[0-9]*)?( *)(.?)", text)
    if not match:
        return 0
    if match.group(2) is None and match.end(1) == len(text):
        return int(match.group(1))
    value = float(match.group(1) + (match.group(2) or b""))
    unit = match.group(4).decode("latin-1").upper()
    if unit and unit in UNITS:
        value *= 1024 ** (UNITS.index(unit) + 1)
    return MOST if value >= 2.0 ** 63 else int(value)


def layout_of(data):
    """("dat", 834) or ("tab", the first line's length); ValueError otherwise."""
    if len(data) >= DAT_SIZE and data[832:834] == b"\r\n" and b"\t" not in data[:DAT_SIZE]:
        return "dat", DAT_SIZE
    end = data.find(b"\n", 0, 65536)
    if end < 0 or not re.match(rb"[0-9]+\t", data[:end + 1]):
        raise ValueError("not a user.tab or user.dat")
    return "tab", end + 1


def read_users(path):
    """The users the door ranks, in user-number order: the sysop (user 1)
    and deleted or inactive users left out."""
    with open(path, "rb") as source:
        data = source.read()
    layout, size = layout_of(data)
    if len(data) % size:
        raise ValueError("cut short")
    users = []
    for start in range(size, len(data), size):
        record = data[start:start + size]
        if layout == "tab":
            fields = record[:-1].split(b"\t")
            field = lambda number: fields[number] if number < len(fields) else b""
            alias, misc = field(TAB_ALIAS), leading(field(TAB_MISC), "0-9a-fA-F", 16)
            raw = {name: leading(field(number)) for name, number in TAB_FIELDS.items()}
        else:
            alias, misc = dat_text(record, DAT_ALIAS), leading(record[538:546], "0-9a-fA-F", 16)
            raw = {name: (dat_bytes(dat_text(record, spot)) if name.endswith("Bytes")
                          else leading(record[spot[0]:spot[0] + spot[1]])) for name, spot in DAT_FIELDS.items()}
        if misc & 0xFFFFFFFF & (DELETED | INACTIVE):
            continue
        values = {name: counter(raw[name]) for name in ("Calls", "MinutesOnline", "MessagesPosted", "Uploads",
                                                         "Downloads")}
        values["PrivateMailPosted"] = counter(raw["Emails"] + raw["Feedbacks"])
        # Byte counts are 64-bit: a longer run of digits reads as the largest.
        values["UploadK"] = min(raw["UploadBytes"], 2 ** 64 - 1) // 1024
        values["DownloadK"] = min(raw["DownloadBytes"], 2 ** 64 - 1) // 1024
        users.append(User(alias[:36].decode("cp437"), values))
    return users
