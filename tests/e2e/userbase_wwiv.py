"""Reads WWIV 5's data/user.lst the way the door must, written from WWIV's
own userrec (sdk/vardec.h) apart from the door's code, for the end-to-end
tests' independent answer."""

import math
import struct

from user_list import User

RECORD = 1024
FIELDS = {"MessagesPosted": 694, "Uploads": 714, "Downloads": 716, "Calls": 720}
PRIVATE_MAIL = (696, 698, 722)  # emailsent, feedbacksent, emailnet
DELETED, INACTIVE = 0x01, 0x02


def minutes(seconds):
    if math.isnan(seconds) or math.isinf(seconds) or seconds < 0:
        return 0
    return int(seconds // 60)


def read_users(path):
    """The users that take part in the lists, in file order: record 0 is
    never written and record 1 is the sysop."""
    with open(path, "rb") as source:
        data = source.read()
    users = []
    for start in range(2 * RECORD, len(data) - RECORD + 1, RECORD):
        record = data[start:start + RECORD]
        if record[576] & (DELETED | INACTIVE):
            continue
        name = record[:31].split(b"\0", 1)[0]
        values = {field: struct.unpack_from("<H", record, offset)[0] for field, offset in FIELDS.items()}
        values["PrivateMailPosted"] = sum(struct.unpack_from("<H", record, offset)[0] for offset in PRIVATE_MAIL)
        values["UploadK"], values["DownloadK"] = struct.unpack_from("<II", record, 788)
        values["MinutesOnline"] = minutes(struct.unpack_from("<f", record, 876)[0])
        users.append(User(name.decode("cp437"), values, start // RECORD))
    return users
