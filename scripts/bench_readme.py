#!/usr/bin/env python3
"""Writes the table of figures that `make bench` measured into the README, between its
two bench-table marks, so that the README shows what the bench printed and no figure
of an older run.  scripts/bench.sh runs it after every bench.

    scripts/bench_readme.py BENCH_JSON README
"""
import json
import math
import sys

BEGIN = "<!-- bench-table: written by scripts/bench_readme.py from build/bench.json -->"
END = "<!-- end of bench-table -->"


def number(value):
    """As the bench prints a number: integers without decimals, others to 3 places."""
    if isinstance(value, int) or (math.isfinite(value) and value == math.floor(value)):
        return str(int(value))
    return ("%.3f" % value).rstrip("0").rstrip(".")


def cell(text):
    return text.replace("|", "\\|")


def table(figures):
    rows = ["| Figure | Value | Measured against | Target | Met |", "|---|---|---|---|---|"]
    for section in figures.values():
        for figure in section.values():
            if figure.get("value") is None:
                value, beside = "-", figure.get("reason", "not measured")
            else:
                value = number(figure["value"]) + " " + figure.get("unit", "")
                beside = figure.get("beside", "")
            met = {True: "yes", False: "NO"}.get(figure.get("met"), "")
            rows.append("| " + " | ".join(cell(part.strip()) for part in (
                figure["label"], value, beside, figure.get("target", ""), met)) + " |")
    return "\n".join(rows) + "\n"


def main(arguments):
    if len(arguments) != 2:
        sys.stderr.write("usage: bench_readme.py BENCH_JSON README\n")
        return 2
    bench_json, readme = arguments
    with open(bench_json, encoding="utf-8") as source:
        figures = json.load(source)
    with open(readme, encoding="utf-8") as source:
        text = source.read()
    begin = text.find(BEGIN)
    end = text.find(END, begin + 1)
    if begin < 0 or end < 0:
        sys.stderr.write("%s: no bench-table marks (%s ... %s)\n" % (readme, BEGIN, END))
        return 1
    start = begin + len(BEGIN) + 1
    updated = text[:start] + table(figures) + text[end:]
    if updated != text:
        with open(readme, "w", encoding="utf-8") as out:
            out.write(updated)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
