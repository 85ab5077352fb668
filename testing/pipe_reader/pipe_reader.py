#!/usr/bin/env python3
"""An independent client of a running simulator's pipe: reads or writes the controller's objects.

Usage:
  pipe_reader.py PIPE read INDEX/SUB [INDEX/SUB ...]
  pipe_reader.py PIPE write INDEX/SUB=VALUE[:SIZE] [...]

PIPE is the pipe's name ("Sim1") or its path ("\\\\.\\pipe\\Sim1"); the simulator's pipe is the stream socket
of that name in the user's runtime folder ($XDG_RUNTIME_DIR/korvel/pipe, or /tmp/korvel-<uid>/pipe without
it). INDEX, SUB and VALUE are numbers (0x for hexadecimal); SIZE is the value's width in bytes (1, 2 or 4,
default 4). A read prints "INDEX SUB VALUE" per object (index 0x%04X, subindex 0x%02X, the answered value as
an unsigned 32-bit number 0x%08X); a write prints "INDEX SUB ok". An object the simulator refuses prints its
error code instead ("INDEX SUB error 0x%08X") and the exit code is 1; a connection or frame fault gives 2.

Each request is one frame of the serial protocol V2 as the simulator reads it: 0x90 0x02, the opcode, the
number of 16-bit data words, the data, and a CRC-CCITT (polynomial 0x1021, initial 0, over the opcode and
length word and the data words read little-endian, followed by 16 zero bits), low byte first; every 0x90
after the first byte is doubled on the pipe. The answer is a frame of the same layout with opcode 0; its
first four data bytes are the error code.
"""
import os
import socket
import struct
import sys

READ_OBJECT = 0x60
WRITE_OBJECT = 0x68
FRAME_START = 0x90
START_OF_TEXT = 0x02
MAX_FRAME = 268


class FrameError(Exception):
    pass


def crc(words):
    register = 0
    for word in list(words) + [0]:
        for bit in range(15, -1, -1):
            carry = register & 0x8000
            register = ((register << 1) & 0xFFFF) | ((word >> bit) & 1)
            if carry:
                register ^= 0x1021
    return register


def words_of(data):
    return [data[i] | (data[i + 1] << 8) for i in range(0, len(data), 2)]


def stuff(frame):
    out = bytearray(frame[:1])
    for byte in frame[1:]:
        out.append(byte)
        if byte == FRAME_START:
            out.append(FRAME_START)
    return bytes(out)


def unstuff(data):
    out = bytearray()
    i = 0
    while i < len(data):
        out.append(data[i])
        if data[i] == FRAME_START and i + 1 < len(data) and data[i + 1] == FRAME_START:
            i += 1
        i += 1
    return bytes(out)


def request(opcode, data):
    if len(data) % 2:
        data += b"\0"
    body = bytes([opcode, len(data) // 2]) + data
    check = crc(words_of(body))
    return stuff(bytes([FRAME_START, START_OF_TEXT]) + body + struct.pack("<H", check))


def socket_path(pipe):
    prefix = "\\\\.\\pipe\\"
    name = pipe[len(prefix):] if pipe.lower().startswith(prefix) else pipe
    if not name or "/" in name or ".." in name:
        raise FrameError("bad pipe name %r" % pipe)
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    base = os.path.join(runtime, "korvel") if runtime else "/tmp/korvel-%d" % os.geteuid()
    return os.path.join(base, "pipe", name)


class Pipe:
    def __init__(self, pipe):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5.0)
        self.sock.connect(socket_path(pipe))

    def exchange(self, opcode, data):
        self.sock.sendall(request(opcode, data))
        received = b""
        # The answer is complete once its length byte and the CRC are in (a doubled 0x90 at the very end
        # is waited for).
        while True:
            chunk = self.sock.recv(2 * MAX_FRAME)
            if not chunk:
                raise FrameError("the simulator closed the pipe")
            received += chunk
            frame = unstuff(received)
            if len(frame) >= 4 and len(frame) >= 4 + 2 * frame[3] + 2 and not received.endswith(b"\x90"):
                break
        if frame[0] != FRAME_START or frame[1] != START_OF_TEXT or frame[2] != 0:
            raise FrameError("unexpected answer " + frame.hex())
        count = frame[3]
        body = frame[2:4 + 2 * count]
        (check,) = struct.unpack_from("<H", frame, 4 + 2 * count)
        if check != crc(words_of(body)):
            raise FrameError("wrong CRC in " + frame.hex())
        data = frame[4:4 + 2 * count]
        if len(data) < 4:
            raise FrameError("answer without error code " + frame.hex())
        return data

    def read(self, index, sub):
        data = self.exchange(READ_OBJECT, struct.pack("<BHB", 0, index, sub))
        (error,) = struct.unpack_from("<I", data, 0)
        if error != 0:
            return error, None
        if len(data) < 8:
            raise FrameError("ReadObject answer without value")
        return 0, struct.unpack_from("<I", data, 4)[0]

    def write(self, index, sub, value, size):
        value_bytes = (value & 0xFFFFFFFF).to_bytes(4, "little")[:size].ljust(4, b"\0")
        data = self.exchange(WRITE_OBJECT, struct.pack("<BHB", 0, index, sub) + value_bytes)
        return struct.unpack_from("<I", data, 0)[0]


def address(text):
    index, _, sub = text.partition("/")
    return int(index, 0), int(sub or "0", 0)


def main(argv):
    if len(argv) < 4 or argv[2] not in ("read", "write"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        pipe = Pipe(argv[1])
        failed = False
        for item in argv[3:]:
            if argv[2] == "read":
                index, sub = address(item)
                error, value = pipe.read(index, sub)
                if error:
                    print("0x%04X 0x%02X error 0x%08X" % (index, sub, error))
                    failed = True
                else:
                    print("0x%04X 0x%02X 0x%08X" % (index, sub, value))
            else:
                target, _, rest = item.partition("=")
                value, _, size = rest.partition(":")
                index, sub = address(target)
                width = int(size or "4", 0)
                if width not in (1, 2, 4):
                    raise FrameError("width %d" % width)
                error = pipe.write(index, sub, int(value, 0), width)
                if error:
                    print("0x%04X 0x%02X error 0x%08X" % (index, sub, error))
                    failed = True
                else:
                    print("0x%04X 0x%02X ok" % (index, sub))
        return 1 if failed else 0
    except (OSError, FrameError, ValueError) as fault:
        print("pipe_reader: %s" % fault, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
