#!/usr/bin/env python3
"""Writes the simulation file the simulator ships with: the reference Vantra description, written by its own
generator (testing/data/vantra/generate_description.py) from its object table, extended by the objects of
simulator_objects.csv (what the controls read and what the simulator sets itself, a write-only and a
no-access object, a long DOMAIN) and by actual values that differ from the defaults, so that a store and a
restore of the defaults change what a client reads.

Rows of simulator_objects.csv replace reference rows of the same index and sub-index. Persistent
parameters are written one sub-index each: the simulator stores values per parameter element, and one
element cannot hold the values of a range of sub-indices.

Usage: generate_simulation_file.py [--check] [--output FILE]
  --check   compares the file with what would be written and exits with 1 when it is stale.
"""
import argparse
import base64
import csv
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "testing", "data", "vantra"))
import generate_description as reference  # noqa: E402

TABLE = os.path.join(HERE, "simulator_objects.csv")
OUTPUT = os.path.join(HERE, "Vantra.sim")

# Reference objects whose width or actual value the simulator's clients need otherwise.
OVERRIDES = {
    ("0x4122", "1"): {"type": "UNSIGNED16"},  # the controls read it as 16 bits
    ("0x4122", "2"): {"actual": "20"},
    ("0x6081", "0"): {"actual": "2000"},
    ("0x6073", "0"): {"actual": "3000"},
}
# Strings and domains have no size of their type: the description gives it (bytes).
SIZES = {("0x5000", "0"): 16, ("0x5010", "0"): 700}


def domain_bytes():
    # 700 bytes that no two offsets of a segment share by accident: a segmented read that serves the
    # wrong part shows.
    return bytes((i * 7 + i // 256) & 0xFF for i in range(700))


def rows():
    table = [dict(row, actual="", encoding="") for row in reference.read_table()]
    with open(TABLE, newline="", encoding="utf-8") as handle:
        extra = list(csv.DictReader(handle))
    for row in extra:
        if row["default"] == "@DOMAIN@":
            row["default"] = base64.b64encode(domain_bytes()).decode("ascii")
    keys = {(row["index"], row["subindex"]) for row in extra}
    table = [row for row in table if (row["index"], row["subindex"]) not in keys] + extra
    for row in table:
        row.update(OVERRIDES.get((row["index"], row["subindex"]), {}))
    single = []
    for row in table:
        if row["persistent"] == "true" and "-" in row["subindex"]:
            low, high = (int(part) for part in row["subindex"].split("-"))
            for sub in range(low, high + 1):
                single.append(dict(row, subindex=str(sub), uniqueID=f'{row["uniqueID"]}{sub}'))
        else:
            single.append(row)
    return sorted(single, key=lambda row: (int(row["index"], 16), int(row["subindex"].split("-")[0])))


def parameter(row):
    out = reference_parameter(row)
    encoding = ' encoding="base64"' if row.get("encoding") == "base64" else ""
    size = SIZES.get((row["index"], row["subindex"]))
    if size is not None:
        sized = f'<dataType><type>{row["type"]}</type><size unit="byte">{size}</size></dataType>'
        out = [line[: len(line) - len(line.lstrip())] + sized if line.lstrip().startswith("<dataType><type>") else line
               for line in out]
    for i, line in enumerate(out):
        if line.lstrip().startswith("<defaultValue>"):
            out[i] = line.replace("<defaultValue>", f"<defaultValue{encoding}>")
            if row.get("actual"):
                pad = line[: len(line) - len(line.lstrip())]
                out.insert(i + 1, f'{pad}<actualValue{encoding}>{row["actual"]}</actualValue>')
            break
    return out


reference_parameter = reference.parameter
reference.parameter = parameter


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--output", default=OUTPUT)
    args = parser.parse_args()
    text = reference.document(rows())
    if args.check:
        with open(args.output, encoding="utf-8", newline="") as handle:
            if handle.read() != text:
                print(f"{args.output} is stale: run {os.path.basename(__file__)}", file=sys.stderr)
                return 1
        return 0
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="") as handle:
        handle.write(text)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
