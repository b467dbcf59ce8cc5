"""ProFTPD (Debian's proftpd-core) on 127.0.0.1 for the upload tests: a second, independent server.

Runs proftpd in the foreground as the calling user on a free high port, with one virtual user whose
home is --root, HASH/XMD5/XSHA* from mod_digest, and optionally explicit TLS (--tls-folder) and an
upload quota (--quota, mod_quotatab). Writes the port to --port-file once the server accepts
connections. proftpd ends with this script (it is told to when its parent dies).
"""

import argparse
import ctypes
import grp
import os
import pwd
import signal
import socket
import subprocess
import sys
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import crypt

from ftp_common import add_common_arguments, make_certificate
from port_file import announce_port

PR_SET_PDEATHSIG = 1


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def write_users(args, folder):
    path = os.path.join(folder, "passwd")
    with open(path, "w") as f:
        f.write("%s:%s:%d:%d::%s:/bin/false\n" % (args.user, crypt.crypt(args.password, crypt.mksalt(crypt.METHOD_SHA512)),
                                                 os.getuid(), os.getgid(), args.root))
    os.chmod(path, 0o600)  # proftpd refuses a user file others can read
    return path


def write_quota_tables(args, folder):
    limit, tally = os.path.join(folder, "limit.tab"), os.path.join(folder, "tally.tab")
    record = ["--quota-type=user", "--name=" + args.user, "--add-record"]
    for command in (["--create-table", "--type=limit", "--table-path=" + limit],
                    ["--create-table", "--type=tally", "--table-path=" + tally],
                    record + ["--type=limit", "--bytes-upload=%d" % args.quota, "--units=B", "--table-path=" + limit],
                    record + ["--type=tally", "--table-path=" + tally]):
        subprocess.run(["/usr/sbin/ftpquota"] + command, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return ("QuotaEngine on\nQuotaLimitTable file:%s\nQuotaTallyTable file:%s\n" % (limit, tally))


def write_configuration(args, folder, port):
    user = pwd.getpwuid(os.getuid()).pw_name
    group = grp.getgrgid(os.getgid()).gr_name
    lines = [
        'ServerName "Tavlo test server"',
        "ServerType standalone",
        "DefaultAddress 127.0.0.1",
        "SocketBindTight on",
        "Port %d" % port,
        "User %s" % user,
        "Group %s" % group,
        "RootLogin on",
        "PidFile %s/proftpd.pid" % folder,
        "ScoreboardFile %s/scoreboard" % folder,
        "SystemLog %s/proftpd.log" % folder,
        "TransferLog NONE",
        "WtmpLog off",
        "UseReverseDNS off",
        "AuthOrder mod_auth_file.c",
        "AuthUserFile %s" % write_users(args, folder),
        "RequireValidShell off",
        "DefaultRoot ~",
        "Umask 022",
        "AllowOverwrite on",
        "AllowStoreRestart on",
        "AllowRetrieveRestart on",
        'ListOptions "-a"',
        "MaxInstances 30",
        "<IfModule mod_delay.c>\nDelayEngine off\n</IfModule>",
        "ModulePath /usr/lib/proftpd",
        "LoadModule mod_digest.c",
        "LoadModule mod_tls.c",
        "LoadModule mod_quotatab.c",
        "LoadModule mod_quotatab_file.c",
    ]
    if args.tls_folder:
        make_certificate(args.tls_folder)
        lines += [
            "TLSEngine on",
            "TLSRequired on",
            "TLSProtocol TLSv1.2 TLSv1.3",
            "TLSRSACertificateFile %s/cert.pem" % args.tls_folder,
            "TLSRSACertificateKeyFile %s/key.pem" % args.tls_folder,
            "TLSOptions NoSessionReuseRequired",
            "TLSLog %s/tls.log" % folder,
        ]
    if args.quota is not None:
        lines.append(write_quota_tables(args, folder))
    path = os.path.join(folder, "proftpd.conf")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def start(args, folder):
    """Starts proftpd on a free port (another process may take the port first: then again)."""
    for _ in range(5):
        port = free_port()
        server = subprocess.Popen(["/usr/sbin/proftpd", "--nodaemon", "--config", write_configuration(args, folder, port)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        for _ in range(200):
            if server.poll() is not None:
                break
            if accepts(port):
                return server, port
            time.sleep(0.05)
        if server.poll() is None:
            server.terminate()
            server.wait()
    sys.exit("proftpd did not start; see %s/proftpd.log" % folder)


def main():
    parser = argparse.ArgumentParser()
    add_common_arguments(parser)
    args = parser.parse_args()

    folder = os.path.join(os.path.dirname(os.path.abspath(args.port_file)), "proftpd")
    os.makedirs(folder, exist_ok=True)
    server, port = start(args, folder)
    signal.signal(signal.SIGTERM, lambda *unused: server.terminate())
    announce_port(args.port_file, port)
    sys.exit(server.wait())


if __name__ == "__main__":
    main()
