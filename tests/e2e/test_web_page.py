"""index.html from an export with a month of daily history: valid HTML5
by html5lib's strict parser and tidy, nothing fetched from elsewhere, every
tab's lists against the oracle, each entry's bar and its line of daily
counts against what the history the test wrote must give, and the page in
headless Chromium at a phone's width and a wide screen's."""

import datetime
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from door import DOOR, Node, door_environment
from history import (COUNTERS, HEADINGS, PERIODS, daily_counts, daily_snapshots, day_number, period_start,
                     period_users, write_history)
from pages import chromium, drawn_heights, expected_entries, page_entries, page_rows
from user_list import MEASURES, TITLES, LETTERS, ranked_users, read_users

BBS_NAME = "Page Test BBS"
HEIGHT = 20
CARD_BORDER = (0, 0, 0xAA)
LINE_COLOUR = (0xFF, 0xFF, 0x55)


def day_value(number, days):
    """A list's measure in a day's counts; for a ratio the days so far."""
    measure = MEASURES[(number - 1) // 2]
    if measure != "Ratio":
        return [day[measure] for day in days]
    values, posts, calls = [], 0, 0
    for day in days:
        posts, calls = posts + day["MessagesPosted"], calls + day["Calls"]
        values.append(posts * 100 // calls if calls else None)
    return values


def share(value, whole):
    return max(value, 0) / whole


class PageWithAMonthOfHistory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.node = Node(users=150, seed=29, bbs_name=BBS_NAME, generator_args=("--long-names", "3"))
        cls.users = read_users(cls.node.user_file)
        cls.today = day_number(datetime.date.today())
        cls.snapshots = daily_snapshots(cls.users, cls.today)
        write_history(os.path.join(cls.node.path, "Valdrek.db"), cls.users, cls.snapshots)
        cls.out = tempfile.mkdtemp(prefix="valdrek-page-")
        cls.result = subprocess.run([os.path.abspath(DOOR), "--export", cls.out], cwd=cls.node.path,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                                    env=door_environment({"VALDREK_HISTORY": "ON"}))
        cls.page = os.path.join(cls.out, "index.html")
        with open(cls.page, "rb") as source:
            cls.bytes = source.read()
        cls.text = cls.bytes.decode("utf-8")
        # The export takes today's snapshot: the user file as it is.
        cls.with_today = {**cls.snapshots, cls.today: {user.number: user.values for user in cls.users}}

    @classmethod
    def tearDownClass(cls):
        cls.node.cleanup()
        shutil.rmtree(cls.out, ignore_errors=True)

    def tabs(self):
        """Key, id prefix, the oracle's lists and the first day of the lines of each tab."""
        yield "all-time", "", ranked_users(self.users), self.today - 30
        for period in PERIODS:
            start = period_start(period, self.today)
            yield period, period + "-", ranked_users(period_users(self.users, self.snapshots, self.today, period)), start

    def test_valid_html5_with_nothing_from_elsewhere(self):
        import html5lib
        self.assertEqual((self.result.returncode, self.result.stdout, self.result.stderr), (0, b"", b""))
        html5lib.HTMLParser(strict=True).parse(self.bytes)
        checked = subprocess.run(["tidy", "-q", "-errors", "-utf8"], input=self.bytes, capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stderr.decode())
        for forbidden in ("<script", "<img", "<iframe", "<object", "<embed", "src=", "@import", "@font-face", "url(",
                          "http:", "https:", "//"):
            self.assertNotIn(forbidden, self.text)
        self.assertEqual(re.findall(r'href="([^"]*)"', self.text), ["data:,"])
        self.assertEqual(re.findall(r"<input [^>]*>", self.text),
                         [f'<input class="pick" type="radio" name="tab" id="pick-{key}"{" checked" if index == 0 else ""}>'
                          for index, key in enumerate(["all-time"] + PERIODS)])
        for key in ["all-time"] + PERIODS:
            heading = HEADINGS.get(key, "All Time")
            self.assertIn(f'<label for="pick-{key}">{heading}</label>', self.text)
            self.assertIn(f'<section class="period" id="{key}" aria-label="{heading}">', self.text)

    def test_every_tab_holds_its_lists(self):
        sections, _ = page_rows(self.text)
        self.assertEqual(len(sections), 18 * 5)
        for key, prefix, lists, _ in self.tabs():
            for number in range(1, 19):
                with self.subTest(tab=key, list=number):
                    self.assertEqual(sections[f"{prefix}list-{number}"],
                                     (f"{LETTERS[number - 1]} {TITLES[number - 1][0].strip()}",
                                      TITLES[number - 1][1].strip(), expected_entries(lists[number])))
                    section = re.search(f'<section class="list" id="{prefix}list-{number}".*?</section>', self.text,
                                        re.S).group(0)
                    nobody = all(user is None for user, _ in lists[number])
                    self.assertEqual('<p class="nobody">No one in this list yet</p>' in section, nobody)

    def test_each_bar_in_proportion_to_its_value(self):
        entries = page_entries(self.text)
        for key, prefix, lists, _ in self.tabs():
            for number in range(1, 19):
                held = [(user, value) for user, value in lists[number] if user is not None]
                longest = max([0] + [value for _, value in held])
                bars = [None if user is None else int(share(value, longest) * 100 + 0.5) if longest > 0 else 0
                        for user, value in lists[number]] if held else []
                with self.subTest(tab=key, list=number):
                    self.assertEqual([entry["bar"] for entry in entries[f"{prefix}list-{number}"]], bars)

    def test_each_line_draws_the_users_daily_counts(self):
        entries = page_entries(self.text)
        drawn = 0
        for key, prefix, lists, first in self.tabs():
            days = self.today - first
            for number in range(1, 19):
                shown = entries[f"{prefix}list-{number}"]
                if days < 2:
                    with self.subTest(tab=key, list=number, what="no whole days to draw"):
                        self.assertEqual([entry["line"] for entry in shown], [None] * len(shown))
                    continue
                values = [day_value(number, daily_counts(self.with_today, user.number, first, self.today - 1))
                          if user is not None else None for user, _ in lists[number]]
                highest = max([1] + [value for line in values if line for value in line if value is not None])
                for rank, (line, entry) in enumerate(zip(values, shown), 1):
                    with self.subTest(tab=key, list=number, rank=rank):
                        if line is None:
                            self.assertIsNone(entry["line"])
                            continue
                        self.assertEqual(entry["box"], f"0 -1 {days - 1} {HEIGHT + 2}")
                        expected = {day: HEIGHT - int(share(value, highest) * HEIGHT + 0.5)
                                    for day, value in enumerate(line) if value is not None}
                        self.assertEqual(drawn_heights(entry["line"]), expected)
                        drawn += 1
        self.assertGreater(drawn, 500)

    def screenshot(self, width, height):
        from PIL import Image
        shot = os.path.join(self.out, f"page-{width}.png")
        self.addCleanup(lambda: os.path.exists(shot) and os.remove(shot))
        rendered = chromium(self, self.page, f"--window-size={width},{height}", "--hide-scrollbars",
                            "--screenshot=" + shot)
        self.assertEqual(rendered.returncode, 0, rendered.stderr.decode(errors="replace"))
        with Image.open(shot) as image:
            self.assertEqual(image.size, (width, height))
            return image.convert("RGB")

    def test_chromium_lays_the_lists_side_by_side_as_the_width_allows(self):
        for width, columns in ((400, 1), (1280, 3)):
            with self.subTest(width=width):
                pixels = self.screenshot(width, 900)
                # Each list's frame: its left and right edges run down most of the screen.
                edges = [x for x in range(width)
                         if sum(pixels.getpixel((x, y)) == CARD_BORDER for y in range(900)) > 300]
                self.assertEqual(len(edges), 2 * columns, edges)
                self.assertGreater(sum(pixels.getpixel((x, y)) == LINE_COLOUR
                                       for x in range(width) for y in range(900)), 100, "the daily lines")
                # Nothing runs off the screen: the last column is the page's black.
                self.assertEqual({pixels.getpixel((width - 1, y)) for y in range(900)}, {(0, 0, 0)})


if __name__ == "__main__":
    unittest.main()
