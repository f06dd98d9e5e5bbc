"""Reads Mystic's data/users.dat (1.10 and 1.12) the way the door must,
written from Mystic's own record layout (records.pas, records.112) apart
from the door's code, for the end-to-end tests' independent answer."""

import os
import struct

from user_list import User

RECORD = 1536
# Handle (String[30]) and the counters: LongInt but for DLs, a Word.
LAYOUTS = {
    "1.10": dict(handle=8, fields={
        "Calls": (1052, "<i"), "Downloads": (1058, "<H"), "DownloadK": (1062, "<i"), "Uploads": (1070, "<i"),
        "UploadK": (1074, "<i"), "MessagesPosted": (1078, "<i"), "PrivateMailPosted": (1082, "<i")}),
    "1.12": dict(handle=109, fields={
        "Calls": (1243, "<i"), "Downloads": (1249, "<H"), "DownloadK": (1253, "<i"), "Uploads": (1261, "<i"),
        "UploadK": (1265, "<i"), "MessagesPosted": (1269, "<i"), "PrivateMailPosted": (1273, "<i")}),
}
DELETED, NO_CALL_STATS, QWK_NETWORK = 0x04, 0x10, 0x100
# Lists 7 and 8: Mystic keeps no lifetime minutes online.
NOT_KEPT = (7, 8)


def layout_named_by(mystic_dat):
    """The layout mystic.dat's DataChanged (String[8] at 0) names."""
    with open(mystic_dat, "rb") as source:
        field = source.read(9)
    version = field[1:1 + field[0]].decode("ascii")
    if version.startswith("1.12") and not (version[5:6] == "A" and int(version[6:]) < 39):
        return "1.12"
    return "1.10"


def read_users(path, layout=None):
    """The users that take part in the lists, in file order; the layout
    from mystic.dat beside the data folder unless given."""
    if layout is None:
        layout = layout_named_by(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(path))), "mystic.dat"))
    form = LAYOUTS[layout]
    with open(path, "rb") as source:
        data = source.read()
    users = []
    for start in range(RECORD, len(data) - RECORD + 1, RECORD):  # record 0 is the sysop
        record = data[start:start + RECORD]
        (flags,) = struct.unpack_from("<i", record, 4)
        if flags & (DELETED | NO_CALL_STATS | QWK_NETWORK):
            continue
        handle = record[form["handle"] + 1:form["handle"] + 1 + min(record[form["handle"]], 30)]
        values = {field: struct.unpack_from(code, record, offset)[0] for field, (offset, code) in form["fields"].items()}
        values["MinutesOnline"] = 0
        users.append(User(handle.decode("cp437"), values, start // RECORD + 1))  # record 0 is user 1
    return users
