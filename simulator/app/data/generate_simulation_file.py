#!/usr/bin/env python3
"""Writes the simulation file the simulator ships with: the reference Vantra description, written by its own
generator (generate_description.py beside it) from the one object table (objects.csv beside it),
with the values of simulator_values.csv: actual values that differ from the defaults, so that a store and a
restore of the defaults change what a client reads; the size of the device name; the bytes of the long
DOMAIN. That table gives values only: every object it names must be in the object table.

Persistent parameters are written one sub-index each: the simulator stores values per parameter element,
and one element cannot hold the values of a range of sub-indices.

Usage: generate_simulation_file.py [--check] [--output FILE] [--values FILE]
  --check   compares the file with what would be written and exits with 1 when it is stale.
  --values  a second values table (same columns as simulator_values.csv) read after that one: a controller
            configured otherwise, for a test that needs one. Its values win.
"""
import argparse
import base64
import csv
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generate_description as reference  # noqa: E402

TABLE = os.path.join(HERE, "simulator_values.csv")
OUTPUT = os.path.join(HERE, "Vantra.sim")


def domain_bytes():
    # 700 bytes that no two offsets of a segment share by accident: a segmented read that serves the
    # wrong part shows.
    return bytes((i * 7 + i // 256) & 0xFF for i in range(700))


RECORDER_SAMPLES = 512   # per channel: two channels of 4-byte slots fill the 4096-byte recorder memory
RECORDER_START = 100     # the ring slot of the first sample


def recording_bytes():
    """The recorder memory after a recording: channel 1 (profile velocity) a ramp of 10 rpm per sample,
    channel 2 (maximum current) a square wave of 0 and 1000 mA with a period of 64 samples. Each channel's
    block holds its samples in 4-byte little-endian slots, sample k in slot (k + start) mod samples."""
    memory = bytearray(2 * RECORDER_SAMPLES * 4)
    for sample in range(RECORDER_SAMPLES):
        slot = (sample + RECORDER_START) % RECORDER_SAMPLES
        ramp = sample * 10
        square = 1000 if (sample // 32) % 2 else 0
        memory[slot * 4:slot * 4 + 4] = ramp.to_bytes(4, "little")
        second = (RECORDER_SAMPLES + slot) * 4
        memory[second:second + 4] = square.to_bytes(4, "little")
    return bytes(memory)


def rows(tables=(TABLE,)):
    table = [dict(row, actual="", encoding="") for row in reference.read_table()]
    objects = {(row["index"], row["subindex"]): row for row in table}
    for path in tables:
        apply_values(path, objects)
    single = []
    for row in table:
        if row["persistent"] == "true" and "-" in row["subindex"]:
            low, high = (int(part) for part in row["subindex"].split("-"))
            for sub in range(low, high + 1):
                single.append(dict(row, subindex=str(sub), uniqueID=f'{row["uniqueID"]}{sub}'))
        else:
            single.append(row)
    return sorted(single, key=lambda row: (int(row["index"], 16), int(row["subindex"].split("-")[0])))


def apply_values(path, objects):
    with open(path, newline="", encoding="utf-8") as handle:
        for values in csv.DictReader(handle):
            row = objects.get((values["index"], values["subindex"]))
            if row is None:
                where = f'{values["index"]}/{values["subindex"]}'
                raise SystemExit(f"{os.path.basename(path)}: {where} is no object of objects.csv")
            if values["default"] == "@DOMAIN@":
                size = int(values["size"] or row["size"])
                values["default"] = base64.b64encode(domain_bytes()[:size]).decode("ascii")
            if values["default"] == "@RECORDING@":
                values["default"] = base64.b64encode(recording_bytes()).decode("ascii")
            row.update({key: value for key, value in values.items() if value and key not in ("index", "subindex")})


def parameter(row):
    out = reference_parameter(row)
    encoding = ' encoding="base64"' if row.get("encoding") == "base64" else ""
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
    parser.add_argument("--values")
    args = parser.parse_args()
    text = reference.document(rows((TABLE, args.values) if args.values else (TABLE,)))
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
