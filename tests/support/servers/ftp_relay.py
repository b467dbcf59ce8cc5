"""A relay for an FTP server's control connection on 127.0.0.1 that breaks the link as a test asks.

Binds port 0, writes the port to --port-file and passes every control connection on to --target (data
connections go to the server directly: its passive replies name its own ports). Faults:
  --reset-before-greeting N   the first N connections are reset before the server's greeting
  --cut-at COMMAND            the link is reset when the client sends COMMAND (STOR, APPE, RNTO...),
                              before the server sees it; --cut-times N times (default 1)
Every command line the client sends goes to --log, one per line.
"""

import argparse
import socket
import struct
import threading

from port_file import announce_port

args = None
lock = threading.Lock()
resets_left = 0
cuts_left = 0


def reset(sock):
    """Closes with a reset, as a broken link looks to the other side."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()
    except OSError:
        pass


def take(counter_name):
    global resets_left, cuts_left
    with lock:
        if counter_name == "reset" and resets_left > 0:
            resets_left -= 1
            return True
        if counter_name == "cut" and cuts_left > 0:
            cuts_left -= 1
            return True
    return False


def log(line):
    if args.log:
        with lock, open(args.log, "a") as f:
            f.write(line + "\n")


def server_to_client(server, client):
    try:
        while True:
            data = server.recv(65536)
            if not data:
                break
            client.sendall(data)
    except OSError:
        pass
    reset(client)
    reset(server)


def client_to_server(client, server):
    pending = b""
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                text = line.decode("utf-8", "replace").rstrip("\r")
                log(text)
                if args.cut_at and text.upper().startswith(args.cut_at.upper()) and take("cut"):
                    raise OSError("cut")
                server.sendall(line + b"\n")
    except OSError:
        pass
    reset(client)
    reset(server)


def serve(client):
    if take("reset"):
        reset(client)
        return
    try:
        server = socket.create_connection(("127.0.0.1", args.target))
    except OSError:
        reset(client)
        return
    threading.Thread(target=server_to_client, args=(server, client), daemon=True).start()
    client_to_server(client, server)


def main():
    global args, resets_left, cuts_left
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--target", type=int, required=True, help="port of the FTP server on 127.0.0.1")
    parser.add_argument("--reset-before-greeting", type=int, default=0)
    parser.add_argument("--cut-at")
    parser.add_argument("--cut-times", type=int, default=1)
    parser.add_argument("--log")
    args = parser.parse_args()
    resets_left, cuts_left = args.reset_before_greeting, args.cut_times

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    announce_port(args.port_file, listener.getsockname()[1])
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


if __name__ == "__main__":
    main()
