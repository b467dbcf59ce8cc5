"""An FTP server on 127.0.0.1 for the upload tests, with faults to inject.

Binds port 0 and writes the port it got to --port-file once it listens. Run it with Debian's
/usr/bin/python3 (python3-pyftpdlib, python3-openssl for TLS).
"""

import argparse
import datetime
import ipaddress
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

from port_file import announce_port

args = None
received = 0      # bytes received over all data connections
faults_done = set()


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1: cert.pem and key.pem in folder."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import rsa
    from cryptography.x509.oid import NameOID

    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                           critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    with open(os.path.join(folder, "key.pem"), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    with open(os.path.join(folder, "cert.pem"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))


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
        # pyftpdlib 1.5.7 never reads a TLS data connection while its handshake runs (issue 604).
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
        # A server that loses the last byte of a file it stored.
        if args.shorten == os.path.basename(file):
            os.truncate(file, os.path.getsize(file) - 1)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--user", default="plant")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--tls-folder", help="serve explicit TLS with the certificate made there")
    parser.add_argument("--quota", type=int)
    parser.add_argument("--drop-after", type=int)
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--exit-after", type=int)
    parser.add_argument("--throttle", type=int, help="bytes per second the server reads")
    parser.add_argument("--shorten", help="file name whose last byte the server drops once stored")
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
    handler = type("TestHandler", (QuotaCommands, handler_base), {})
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
