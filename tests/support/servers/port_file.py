"""The port file through which a test server tells the test where it listens."""

import os


def announce_port(path, port):
    """Writes the port so that a reader never sees a partial file."""
    part = path + ".part"
    with open(part, "w") as f:
        f.write(str(port))
    os.rename(part, path)
