"""An FTP server on 127.0.0.1 for the upload tests, with faults to inject.

Binds port 0 and writes the port it got to --port-file once it listens. Run it with Debian's
/usr/bin/python3 (python3-pyftpdlib, python3-openssl for TLS).
"""

import argparse
import hashlib
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

from ftp_common import add_common_arguments, make_certificate
from port_file import announce_port

args = None
received = 0      # bytes received over all data connections
faults_done = set()


def used_bytes():
    total = 0
    for folder, _, names in os.walk(args.root):
        total += sum(os.path.getsize(os.path.join(folder, n)) for n in names)
    return total


def fault_once(name, limit):
    """True the first time the bytes received pass the limit of this fault."""
    if limit is None or name in faults_done or received < limit:
        return False
    faults_done.add(name)
    return True


class FaultyDTP:
    """Data connection hooks: count bytes and break the connection as the test asked."""

    stalled = False

    def readable(self):
        if self.stalled:
            return False
        # pyftpdlib 1.5.7 never reads a TLS data connection while its handshake runs (giampaolo/pyftpdlib#604).
        return getattr(self, "_ssl_accepting", False) or super().readable()

    def handle_read_event(self):
        global received
        before = self.tot_bytes_received
        super().handle_read_event()
        received += self.tot_bytes_received - before
        if self.file_obj is None or self._closed:
            return
        if args.quota is not None and self.cmd_channel.quota_base + self.tot_bytes_received > args.quota:
            self._resp = ("552 Disk quota exceeded.", logging.info)
            self.close()
        elif fault_once("drop", args.drop_after):
            self.file_obj.flush()
            self.cmd_channel.close()       # data and control connection gone, as on a broken link
        elif fault_once("stall", args.stall_after):
            self.file_obj.flush()
            self.stalled = True            # the server stops reading: the client sees no progress
        elif fault_once("exit", args.exit_after):
            self.file_obj.flush()
            os._exit(3)


class QuotaCommands:
    def pre_upload(self):
        self.quota_base = used_bytes()
        if args.quota is not None and self.quota_base >= args.quota:
            self.respond("552 Disk quota exceeded.")
            return False
        return True

    def ftp_STOR(self, file, mode="w"):
        if self.pre_upload():
            return super().ftp_STOR(file, mode)

    def ftp_APPE(self, file):
        if self.pre_upload():
            return super().ftp_APPE(file)

    def on_file_received(self, file):
        # A server that loses the last byte of a file it stored, or changes one in its middle.
        name = os.path.basename(file)
        if args.shorten and args.shorten in name:
            os.truncate(file, os.path.getsize(file) - 1)
        if args.corrupt and args.corrupt in name:
            with open(file, "r+b") as f:
                f.seek(os.path.getsize(file) // 2)
                byte = f.read(1)
                f.seek(-1, os.SEEK_CUR)
                f.write(bytes([byte[0] ^ 0xFF]))


def file_digest(path, algorithm):
    digest = hashlib.new(algorithm.replace("-", "").lower())
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def x_command_name(algorithm):
    return "X" + algorithm.replace("-", "").upper()


class HashCommand:
    """HASH (draft-bryan-ftpext-hash) with the one algorithm of --hash, and the older command of
    --x-hash (XMD5, XSHA1...), advertised in FEAT."""

    def __init__(self, *arguments, **keywords):
        super().__init__(*arguments, **keywords)
        if args.hash:
            self._extra_feats = self._extra_feats + ["HASH " + args.hash + "*"]
        if args.x_hash:
            self._extra_feats = self._extra_feats + [x_command_name(args.x_hash)]
            setattr(self, "ftp_" + x_command_name(args.x_hash), self.x_hash)

    def digest_or_error(self, path, algorithm):
        try:
            return file_digest(path, algorithm)
        except OSError as error:
            self.respond("550 %s." % error.strerror)
            return None

    def ftp_HASH(self, path):
        digest = self.digest_or_error(path, args.hash)
        if digest is not None:
            self.respond("213 %s 0-%d %s %s" % (args.hash, os.path.getsize(path), digest, self.fs.fs2ftp(path)))

    def x_hash(self, path):
        digest = self.digest_or_error(path, args.x_hash)
        if digest is not None:
            self.respond("250 " + digest.upper())


def main():
    global args
    parser = argparse.ArgumentParser()
    add_common_arguments(parser)
    parser.add_argument("--drop-after", type=int)
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--exit-after", type=int)
    parser.add_argument("--throttle", type=int, help="bytes per second the server reads")
    parser.add_argument("--shorten", help="part of the names of files whose last byte the server drops once stored")
    parser.add_argument("--corrupt", help="part of the names of files whose middle byte the server changes once stored")
    parser.add_argument("--hash", help="offer HASH with this algorithm: MD5, SHA-1, SHA-256 or SHA-512")
    parser.add_argument("--x-hash", help="offer the X command of this algorithm (MD5: XMD5, SHA-1: XSHA1...)")
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    if args.tls_folder:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
        make_certificate(args.tls_folder)
        dtp_base, handler_base = TLS_DTPHandler, TLS_FTPHandler
    else:
        dtp_base, handler_base = (ThrottledDTPHandler if args.throttle else DTPHandler), FTPHandler

    dtp = type("TestDTP", (FaultyDTP, dtp_base), {})
    if args.throttle:
        dtp.read_limit = args.throttle
    handler = type("TestHandler", (QuotaCommands, HashCommand, handler_base), {})
    handler.proto_cmds = dict(handler_base.proto_cmds)
    if args.hash:
        handler.proto_cmds["HASH"] = dict(perm="r", auth=True, arg=True, help="Syntax: HASH <SP> file-name.")
    if args.x_hash:
        name = x_command_name(args.x_hash)
        handler.proto_cmds[name] = dict(perm="r", auth=True, arg=True, help="Syntax: %s <SP> file-name." % name)
    handler.authorizer = authorizer
    handler.dtp_handler = dtp
    handler.quota_base = 0
    handler.auth_failed_timeout = 0.2  # the tests' stall limit is two seconds
    if args.tls_folder:
        handler.certfile = os.path.join(args.tls_folder, "cert.pem")
        handler.keyfile = os.path.join(args.tls_folder, "key.pem")
        handler.tls_control_required = True
        handler.tls_data_required = True

    server = FTPServer(("127.0.0.1", 0), handler)
    announce_port(args.port_file, server.address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
