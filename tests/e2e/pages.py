"""The exported index.html read as a visitor's browser reads it: what the
lists must show, written from the page's rules and the oracle's lists,
never from the door's own code, and a headless Chromium to render it."""

import html.parser
import os
import re
import shutil
import subprocess
import tempfile

# What the PC's screen shows for the control codes 0-31 and 127 (NUL blank),
# which Python's cp437 codec leaves as controls.
PC_PICTURES = " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
              "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def shown(name):
    """A name as the pages must show it: the glyphs of its CP437 bytes."""
    return "".join(PC_PICTURES[ord(c)] if ord(c) < 32 else "\u2302" if c == "\x7f" else c for c in name)


def page_rows(text_of_dom):
    """Section id -> (heading, unit, [entry texts]) of each list on a page, as
    an HTML parser reads it, and the time of the ranking."""
    class Reader(html.parser.HTMLParser):
        def __init__(self):
            super().__init__()
            self.sections = {}
            self.section = None
            self.target = None
            self.time = None

        def handle_starttag(self, tag, attributes):
            attributes = dict(attributes)
            classes = (attributes.get("class") or "").split()
            if tag == "section" and "list" in classes:
                self.section = attributes["id"]
                self.sections[self.section] = ["", "", []]
            elif tag == "h2":
                self.target = "heading"
            elif tag == "span" and "unit" in classes:
                self.target = "unit"
            elif tag == "li":
                self.sections[self.section][2].append("")
                self.target = "entry"
            elif tag == "time" and self.time is None:
                self.time = attributes["datetime"]

        def handle_endtag(self, tag):
            if tag in ("h2", "li") or (tag == "span" and self.target == "unit"):
                self.target = None

        def handle_data(self, data):
            if self.target == "heading":
                self.sections[self.section][0] += data
            elif self.target == "unit":
                self.sections[self.section][1] += data
            elif self.target == "entry":
                self.sections[self.section][2][-1] += data

    reader = Reader()
    reader.feed(text_of_dom)
    return {key: tuple(section) for key, section in reader.sections.items()}, reader.time


def expected_entries(entries):
    """A list's entry texts: rank, name and value, or the rank alone for a
    place no user took; none at all when no user took any."""
    if all(user is None for user, _ in entries):
        return []
    return [f"{rank}." if user is None else f"{rank}.{shown(user.name)}{value}"
            for rank, (user, value) in enumerate(entries, 1)]


def chromium(test, page, *arguments):
    """Headless Chromium on the page with the arguments; a skip where none is installed."""
    browser = shutil.which("chromium")
    if browser is None:
        test.skipTest("chromium is not installed (tools/setup-machine installs it)")
    profile = tempfile.mkdtemp(prefix="valdrek-chromium-")
    test.addCleanup(shutil.rmtree, profile, True)
    words = [browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        words.append("--no-sandbox")
    return subprocess.run([*words, *arguments, "file://" + page], capture_output=True, timeout=120, cwd=profile)


def page_entries(text):
    """Section id -> the entries of a list on the page: each a dict of its
    text (rank, name, value), its bar's width in percent (None without a
    bar) and its line's points (a list of runs of (x, y); None without a
    line), with the line's viewBox."""
    class Reader(html.parser.HTMLParser):
        def __init__(self):
            super().__init__()
            self.sections = {}
            self.entries = None
            self.in_entry = False

        def handle_starttag(self, tag, attributes):
            attributes = dict(attributes)
            classes = (attributes.get("class") or "").split()
            if tag == "section" and "list" in classes:
                self.entries = self.sections.setdefault(attributes["id"], [])
            elif tag == "li":
                self.entries.append({"text": "", "bar": None, "line": None, "box": None})
                self.in_entry = True
            elif tag == "div" and "bar" in classes:
                match = re.fullmatch(r"width:(\d+)%", attributes["style"])
                self.entries[-1]["bar"] = int(match.group(1))
            elif tag == "svg":
                self.entries[-1]["box"] = attributes["viewbox"]
            elif tag == "path":
                self.entries[-1]["line"] = [[tuple(int(n) for n in point.split(","))
                                             for point in re.findall(r"-?\d+,-?\d+", run)]
                                            for run in attributes["d"].split("M")[1:]]

        def handle_endtag(self, tag):
            if tag == "li":
                self.in_entry = False

        def handle_data(self, data):
            if self.in_entry:
                self.entries[-1]["text"] += data

    reader = Reader()
    reader.feed(text)
    return reader.sections


def drawn_heights(runs):
    """Day -> the height a line's runs draw there, straight between points."""
    heights = {}
    for run in runs:
        for (x0, y0), (x1, y1) in zip(run, run[1:]):
            for x in range(x0, x1 + 1):
                heights[x] = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
        if len(run) == 1:
            heights[run[0][0]] = run[0][1]
    return heights
