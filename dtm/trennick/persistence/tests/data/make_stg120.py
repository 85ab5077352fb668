#!/usr/bin/env python3
"""Writes the stored configurations of version 1.20 (binary archives) that the persistence tests read.

Run from this folder: python3 make_stg120.py. Each data set follows the archive layout in stream order:
header, device type record (8 strings), version information (8 strings, 2 int32), two object lists and a
closing record (read only to move past them), the channel records and the private parameters.

stg120_complete.stg is a compound file whose stream "Contents" holds stg120_complete.bin byte for byte;
stg120_empty.bin is empty. The *_130.xml and *_140.xml files are the documents each data set converts to.
"""
import struct


def i32(v):
    return struct.pack('<i', v)


def narrow(text):
    data = text.encode('cp1252')
    assert len(data) < 0xFF
    return bytes([len(data)]) + data


def wide(text):
    data = text.encode('utf-16-le')
    return b'\xff\xfe\xff' + bytes([len(text)]) + data


def new_class(name):
    return struct.pack('<HHH', 0xFFFF, 1, len(name)) + name.encode('ascii')


def class_tag(index):
    return struct.pack('<H', 0x8000 | index)


def device_type_record(version):
    out = i32(0x120)  # header
    out += b''.join(narrow(s) for s in ['USB', 'Korvel', 'USB Protocols', '', '1', '2', '3', '4'])
    # version information: name, vendor (wide form), version, five more, two int32
    out += narrow('USB Protocols') + wide('Korvel') + narrow(version)
    cut_version = len(out)
    out += b''.join(narrow(s) for s in ['a', 'b', 'c', 'd', 'e']) + i32(7) + i32(8)
    # first object list: two entries
    out += narrow('protocols') + i32(2)
    out += new_class('CDtmProtocol') + i32(1) + narrow('x') + narrow('y') + narrow('z')
    out += class_tag(1) + i32(2) + narrow('x') + wide('y') + narrow('z')
    # second object list: one entry with two sub-entries
    out += narrow('interfaces') + i32(1)
    out += new_class('CDtmInterface') + narrow('i') + narrow('j') + narrow('k') + i32(2)
    out += new_class('CDtmPort') + narrow('p') + narrow('q') + i32(3)
    out += class_tag(5) + narrow('p') + narrow('q') + i32(4)
    # closing record
    out += narrow('end') + narrow('') + wide('\u00e9')
    return out, cut_version


def channels(records):
    out = i32(len(records))
    marks = []
    for rate, timeout, port in records:
        marks.append(len(out) + 4)  # right after the transfer rate
        out += i32(rate) + i32(timeout) + narrow(port)
    return out, marks


def variant(code, payload=b''):
    return struct.pack('<H', code) + payload


def parameter(name, value):
    if value is None:
        return narrow(name) + i32(0)
    return narrow(name) + i32(1) + value


def text(value):
    data = value.encode('utf-16-le')
    return variant(8, struct.pack('<I', len(data)) + data)


def parameters(entries):
    out = i32(len(entries))
    marks = []
    for entry in entries:
        marks.append(len(out))
        out += entry
    return out, marks


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


TWO_CHANNELS = [(1000000, 500, 'USB0'), (500000, 250, 'USB1')]

COMPLETE_PARAMETERS = [
    parameter('ActiveLanguage', text('de')),
    parameter('NodeId', variant(3, i32(5))),
    parameter('Enabled', variant(11, struct.pack('<h', -1))),
    parameter('Gain', variant(4, struct.pack('<f', 1.5))),
    parameter('Offset', variant(2, struct.pack('<h', -2))),
    parameter('Small', variant(16, struct.pack('<b', -3))),
    parameter('Level', variant(17, struct.pack('<B', 200))),
    parameter('Word', variant(18, struct.pack('<H', 65535))),
    parameter('Mask', variant(19, struct.pack('<I', 4000000000))),
    parameter('Note', text('')),
]

head, cut_version = device_type_record('0120h')
chan, chan_marks = channels(TWO_CHANNELS)
params, param_marks = parameters(COMPLETE_PARAMETERS)
complete = head + chan + params
write('stg120_complete.bin', complete)
write('stg120_cut_version.bin', head[:cut_version])
write('stg120_cut_channel.bin', head + chan[:chan_marks[0]])
# inside the third private parameter's value
write('stg120_cut_parameters.bin', head + chan + params[:param_marks[2] + len(narrow('Enabled')) + 4 + 3])

one_channel, _ = channels([(115200, 1000, 'USB3')])
write('stg120_double.bin', head + one_channel + parameters([
    parameter('Before', variant(3, i32(1))),
    parameter('Real', variant(5, struct.pack('<d', 2.5))),
    parameter('After', variant(3, i32(2))),
])[0])
write('stg120_absent.bin', head + one_channel + parameters([
    parameter('Missing', None),
    parameter('Present', variant(3, i32(9))),
])[0])
write('stg120_code22.bin', head + one_channel + parameters([
    parameter('Int', variant(22)),
    parameter('Unsigned', variant(23)),
    parameter('After', variant(19, struct.pack('<I', 42))),
])[0])
head_plain, _ = device_type_record('1.20')
write('stg120_plain_version.bin', head_plain + i32(0) + i32(0))
