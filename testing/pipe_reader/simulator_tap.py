#!/usr/bin/env python3
"""Stands in the simulator's place for an end-to-end test and notes what the controller is asked.

Started as the simulator is (-pn:PIPE -cf:FILE), it serves PIPE itself, runs the simulator
KORVEL_TAP_SIMULATOR on the same pipe name in a runtime folder of its own, and passes every byte between
each client and the simulator unchanged. Each read request a client sends is appended to KORVEL_TAP_LOG as
one line "INDEX SUB" (0x%04X 0x%02X), each write request as "write INDEX SUB", so a test counts how often
the controller was read after a write, as the controller sees it. A SIGTERM ends the simulator, then the
tap.

The requests are frames of the serial protocol V2 (see pipe_reader.py): 0x90 0x02, the opcode, the number
of 16-bit data words, the data and a CRC, every 0x90 after the first byte doubled on the pipe; a read
(opcode 0x60) and a write (0x68) carry a zero byte, the index (little-endian) and the subindex first.
"""
import os
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pipe_reader  # noqa: E402


NOTES = threading.Lock()
INNER = []
OUTER = []


class RequestLog:
    """Cuts one client's bytes into frames and notes the reads among them."""

    def __init__(self, path):
        self.path = path
        self.pending = bytearray()

    def feed(self, data):
        self.pending += data
        while True:
            start = self.pending.find(bytes([pipe_reader.FRAME_START, pipe_reader.START_OF_TEXT]))
            if start < 0:
                del self.pending[:-1]
                return
            del self.pending[:start]
            frame = self.frame()
            if frame is None:
                return
            kind = {pipe_reader.READ_OBJECT: "", pipe_reader.WRITE_OBJECT: "write "}.get(frame[2])
            if kind is not None and frame[3] >= 2:
                index = frame[5] | (frame[6] << 8)
                self.note("%s0x%04X 0x%02X\n" % (kind, index, frame[7]))

    def frame(self):
        """The unstuffed frame at the start of the pending bytes, taken from them; None while incomplete."""
        out = bytearray(self.pending[:2])
        i = 2
        while i < len(self.pending):
            byte = self.pending[i]
            if byte == pipe_reader.FRAME_START:
                if i + 1 >= len(self.pending):
                    return None
                i += 1
            out.append(byte)
            i += 1
            if len(out) >= 4 and len(out) == 4 + 2 * out[3] + 2:
                del self.pending[:i]
                return bytes(out)
        return None

    def note(self, line):
        with NOTES:
            with open(self.path, "a") as log:
                log.write(line)


def forward(source, target, log=None):
    try:
        while True:
            data = source.recv(4096)
            if not data:
                break
            if log is not None:
                log.feed(data)
            target.sendall(data)
    except OSError:
        pass
    for end in (source, target):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def connect(path, seconds=20.0):
    deadline = time.monotonic() + seconds
    while True:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            client.connect(path)
            return client
        except OSError:
            client.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.01)


def main(argv):
    pipe = next((a[4:] for a in argv if a.startswith("-pn:")), "")
    outer = pipe_reader.socket_path(pipe)
    inner_runtime = os.path.join(os.environ.get("XDG_RUNTIME_DIR", "/tmp"), "tap-%d" % os.getpid())
    os.makedirs(inner_runtime, mode=0o700, exist_ok=True)
    environment = dict(os.environ, XDG_RUNTIME_DIR=inner_runtime)
    simulator = subprocess.Popen([os.environ["KORVEL_TAP_SIMULATOR"]] + argv, env=environment)
    saved = os.environ.get("XDG_RUNTIME_DIR")
    os.environ["XDG_RUNTIME_DIR"] = inner_runtime
    inner = pipe_reader.socket_path(pipe)
    INNER.append(inner)
    if saved is None:
        del os.environ["XDG_RUNTIME_DIR"]
    else:
        os.environ["XDG_RUNTIME_DIR"] = saved

    def end(*_):
        for path in OUTER:
            try:
                os.unlink(path)
            except OSError:
                pass
        simulator.terminate()
        try:
            simulator.wait(10)
        except subprocess.TimeoutExpired:
            simulator.kill()
            simulator.wait()
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    # The pipe is served once the simulator behind it is: a client never waits for its start.
    connect(inner).close()
    os.makedirs(os.path.dirname(outer), mode=0o700, exist_ok=True)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        server.bind(outer)
    except OSError:
        # The name of an ended tap, which nobody serves any more, is taken over.
        try:
            connect(outer, 0).close()
            raise
        except ConnectionRefusedError:
            os.unlink(outer)
            server.bind(outer)
    OUTER.append(outer)
    server.listen(8)
    while True:
        client, _ = server.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


def serve(client):
    try:
        upstream = connect(INNER[0])
    except OSError:
        client.close()
        return
    log = RequestLog(os.environ["KORVEL_TAP_LOG"])
    threading.Thread(target=forward, args=(upstream, client), daemon=True).start()
    forward(client, upstream, log)


if __name__ == "__main__":
    main(sys.argv[1:])
