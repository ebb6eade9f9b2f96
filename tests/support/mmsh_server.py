#!/usr/bin/env python3
"""A small mms-over-HTTP (mmsh) server on loopback for the tests: it serves one
ASF file (made by ffmpeg at test time) as a Windows Media server streams it.

    mmsh_server.py PORT FILE      prints "ready" once it listens on 127.0.0.1:PORT

Each request gets an HTTP answer framed in mmsh chunks: the ASF header ($H),
and, for the play request (Pragma: xPlayStrm=1), the file's data packets ($D)
in real time, then the end ($E). It ends when its standard input closes.
"""
import socket
import struct
import sys
import threading
import time


def asf_parts(data):
    header_size = struct.unpack_from("<Q", data, 16)[0]
    data_size = struct.unpack_from("<Q", data, header_size + 16)[0]
    packets_count = struct.unpack_from("<Q", data, header_size + 40)[0]
    head = data[: header_size + 50]  # the header object and the data object's own header
    body = data[header_size + 50: header_size + data_size]
    size = len(body) // packets_count
    return head, [body[i * size:(i + 1) * size] for i in range(packets_count)]


def chunk(kind, seq, payload):
    # 2 bytes type, 2 bytes length (of what follows), then 4 bytes sequence,
    # 2 bytes unused and the length again.
    return struct.pack("<HHIHH", kind, len(payload) + 8, seq, 0, len(payload) + 8) + payload


def serve(conn, head, packets, seconds):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            more = conn.recv(4096)
            if not more:
                return
            request += more
        conn.sendall(b"HTTP/1.0 200 OK\r\nServer: Cougar/9.01.01.3814\r\nContent-Type: application/x-mms-framed\r\n"
                     b"Pragma: no-cache\r\nCache-Control: no-cache\r\n\r\n")
        conn.sendall(chunk(0x4824, 0, head))
        if b"xPlayStrm=1" not in request:
            return
        step = seconds / max(1, len(packets))
        start = time.monotonic()
        for i, packet in enumerate(packets):
            # A station sends a second ahead, then keeps time.
            wait = start + i * step - 1.0 - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            conn.sendall(chunk(0x4424, i, packet))
        conn.sendall(struct.pack("<HHI", 0x4524, 4, 0))
    except OSError:
        pass
    finally:
        conn.close()


def main():
    port, path = int(sys.argv[1]), sys.argv[2]
    data = open(path, "rb").read()
    head, packets = asf_parts(data)
    # The file's play duration (100 ns units) paces the packets.
    seconds = 10.0
    for at in range(len(head) - 16):
        if head[at:at + 16] == bytes.fromhex("a1dcab8c47a9cf118ee400c00c205365"):
            seconds = struct.unpack_from("<Q", head, at + 64)[0] / 1e7
            break
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(8)
    server.settimeout(0.5)
    print("ready", flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), server.close()), daemon=True).start()
    while True:
        try:
            conn, _ = server.accept()
        except socket.timeout:
            continue
        except OSError:
            return
        threading.Thread(target=serve, args=(conn, head, packets, seconds), daemon=True).start()


if __name__ == "__main__":
    main()
