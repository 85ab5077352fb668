#!/usr/bin/env python3
"""Writes the parameter filter files ("*.obf") the device views are tested with, field by field from the
file layout (written here, apart from the code under test):

  1  version tag "ParameterFilter_FileVersion_1"     archive string
  2  filter name                                     archive string
  3  filter description                              archive string
  4  count S of structured indexes                   int32
  5  S structured indexes                            uint16 each
  6  count T of structured unique ids                int32
  7  T structured unique ids                         archive string each
  8  count M of indexes in the visible-parameter map int32
  9  per map index: count K (int32), then K pairs (index uint16, subindex uint8)
  10 count V of visible unique ids                   int32
  11 V visible unique ids                            archive string each

Little-endian throughout; an archive string is the Unicode marker FF FE FF, a length byte (below 255) and
the UTF-16LE characters. The map indexes come in ascending order, as a writer gives them.

Good files: empty.obf (no parameters), two_structured_two_map.obf (two structured and two map indexes).
Hostile files: cut_after_<field>.obf (the good file ending after that field), negative_count.obf,
huge_count.obf, huge_string.obf (a string length the file cannot hold) and other_version.obf.
Run it from anywhere; it writes beside itself."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
VERSION = "ParameterFilter_FileVersion_1"


def string(text):
    data = text.encode("utf-16-le")
    assert len(text) < 255
    return b"\xff\xfe\xff" + bytes([len(text)]) + data


def int32(value):
    return struct.pack("<i", value)


def fields(name, description, structured, structured_ids, visible, visible_ids, version=VERSION):
    """The file as its eleven fields (a list of byte strings, one per field)."""
    out = [string(version), string(name), string(description), int32(len(structured)),
           b"".join(struct.pack("<H", index) for index in structured), int32(len(structured_ids)),
           b"".join(string(uid) for uid in structured_ids), int32(len(visible))]
    pairs = b""
    for index, subs in sorted(visible.items()):
        pairs += int32(len(subs)) + b"".join(struct.pack("<HB", index, sub) for sub in subs)
    out += [pairs, int32(len(visible_ids)), b"".join(string(uid) for uid in visible_ids)]
    return out


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as handle:
        handle.write(data)


def main():
    write("empty.obf", b"".join(fields("Empty", "Nothing listed", [], [], {}, [])))
    good = fields("Commissioning", "Motor and sensors", [0x2003, 0x4010], ["P_ErrorRecord", "P_SensorRecord"],
                  {0x4001: [1, 2], 0x4110: [3]}, ["P_NominalCurrent", "P_MaximalSpeed", "P_InputDeceleration"])
    write("two_structured_two_map.obf", b"".join(good))
    for field in range(1, len(good)):
        write(f"cut_after_{field}.obf", b"".join(good[:field]))
    negative = list(good)
    negative[3] = int32(-2)
    write("negative_count.obf", b"".join(negative))
    huge = list(good)
    huge[7] = int32(0x7FFFFFF0)
    write("huge_count.obf", b"".join(huge))
    # The name's length says 4096 characters (the longer form: FF FE FF, FF, then 16 bits), the file holds three.
    write("huge_string.obf", string(VERSION) + b"\xff\xfe\xff\xff" + struct.pack("<H", 4096) + "Mot".encode("utf-16-le"))
    write("other_version.obf", b"".join(fields("Old", "Old layout", [], [], {0x4001: [1]}, ["P_NominalCurrent"],
                                               version="ParameterFilter_FileVersion_0")))


if __name__ == "__main__":
    main()
