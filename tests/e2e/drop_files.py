"""The drop files that Linux BBS packages write, as fixtures: DOOR32.SYS
(eleven lines) and DOOR.SYS (the 52-line GAP file)."""


def door32_file(comm_type="2", handle="0", speed="38400", software="Mystic BBS 1.12", record="7",
                real_name="John Smith", alias="Johnny", security="60", minutes="45", emulation="1", node="3",
                end="\n"):
    """Synchronet and Mystic end the lines of a native door's file in LF alone."""
    lines = [comm_type, handle, speed, software, record, real_name, alias, security, minutes, emulation, node]
    return "".join(line + end for line in lines).encode("cp437")


def door_sys_file(port="COM1:", speed="57600", node="4", name="John Smith", security="100", minutes="45",
                  graphics="GR", sysop="Sysop Jones", alias="", record="", end="\r\n"):
    lines = [""] * 52
    lines[0], lines[1], lines[2], lines[3] = port, speed, "8", node
    lines[9], lines[14], lines[18], lines[19] = name, security, minutes, graphics
    lines[25] = record
    lines[34], lines[35] = sysop, alias
    return "".join(line + end for line in lines).encode("cp437")
