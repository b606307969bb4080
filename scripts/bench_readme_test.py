#!/usr/bin/env python3
"""The README's table of figures is rewritten from the bench's JSON: each kind of row,
the text around the marks kept, the old table replaced, a README without marks refused.

    scripts/bench_readme_test.py    (ctest: bench.readme_table)
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "bench_readme.py")
BEGIN = "<!-- bench-table: written by scripts/bench_readme.py from build/bench.json -->"
END = "<!-- end of bench-table -->"

FIGURES = {
    "form": {
        "first_frame": {"label": "Form: bytes from start to the first key wait", "value": 433,
                        "unit": "bytes", "beside": "lower bound 401 (x1.08)",
                        "lower_bound": 401, "ratio": 1.08,
                        "target": "<= 1.1 x lower bound", "met": True},
    },
    "startup": {
        "against_ncurses": {"label": "Start-up against the ncurses form", "value": 0.8554,
                            "unit": "x", "beside": "the ncurses form 1.4 ms",
                            "target": "<= 0.9 x", "met": False},
        "against_dialog": {"label": "Start-up against dialog --form", "value": None,
                           "reason": "not measured: dialog is not installed"},
        "dialog_per_character": {"label": "Peer: a | in a label", "value": 69.5,
                                 "unit": "bytes/key"},
    },
}

TABLE = """| Figure | Value | Measured against | Target | Met |
|---|---|---|---|---|
| Form: bytes from start to the first key wait | 433 bytes | lower bound 401 (x1.08) | <= 1.1 x lower bound | yes |
| Start-up against the ncurses form | 0.855 x | the ncurses form 1.4 ms | <= 0.9 x | NO |
| Start-up against dialog --form | - | not measured: dialog is not installed |  |  |
| Peer: a \\| in a label | 69.5 bytes/key |  |  |  |
"""


class BenchReadmeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.json = os.path.join(self.folder.name, "bench.json")
        self.readme = os.path.join(self.folder.name, "README.md")
        with open(self.json, "w", encoding="utf-8") as out:
            json.dump(FIGURES, out)

    def tearDown(self):
        self.folder.cleanup()

    def run_script(self, readme_text):
        with open(self.readme, "w", encoding="utf-8") as out:
            out.write(readme_text)
        done = subprocess.run([sys.executable, SCRIPT, self.json, self.readme],
                              capture_output=True, text=True, check=False)
        with open(self.readme, encoding="utf-8") as source:
            return done.returncode, source.read()

    def test_the_table_goes_between_the_marks_and_the_rest_is_kept(self):
        before = "# Title\n\nText before.\n\n" + BEGIN + "\n" + END + "\n\nText after.\n"
        code, after = self.run_script(before)
        self.assertEqual(code, 0)
        self.assertEqual(after, "# Title\n\nText before.\n\n" + BEGIN + "\n" + TABLE + END +
                         "\n\nText after.\n")

    def test_an_older_table_is_replaced_not_added_to(self):
        old = BEGIN + "\n| Figure | Value |\n|---|---|\n| stale | 0.6 x |\n" + END + "\n"
        code, after = self.run_script(old)
        self.assertEqual(code, 0)
        self.assertNotIn("stale", after)
        code, again = self.run_script(after)
        self.assertEqual((code, again), (0, after))

    def test_a_readme_without_the_marks_is_refused_and_left_alone(self):
        for text in ("# Title\n", BEGIN + "\n", END + "\n" + BEGIN + "\n"):
            with self.subTest(text=text):
                code, after = self.run_script(text)
                self.assertEqual((code, after), (1, text))

    def test_the_project_readme_has_the_marks(self):
        with open(os.path.join(HERE, "..", "README.md"), encoding="utf-8") as source:
            text = source.read()
        self.assertLess(text.find(BEGIN), text.find(END, text.find(BEGIN) + 1))
        self.assertGreaterEqual(text.find(BEGIN), 0)


if __name__ == "__main__":
    unittest.main()
