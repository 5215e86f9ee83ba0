"""Writes an encrypted database file from SQL files, with Debian's sqlcipher program.

usage: make_db.py SQLCIPHER KEY_FILE OUTPUT SQL_FILE...

The password is read from KEY_FILE and reaches sqlcipher on its standard input only, so it
never shows on a command line. All statements run in one transaction. The file is written
under a temporary name and renamed into place, so a failed run leaves no half-built database.
"""

import os
import subprocess
import sys

PLAIN_SQLITE_HEADER = b"SQLite format 3"


def read_password(key_file):
    with open(key_file, encoding="utf-8") as f:
        return f.read().rstrip("\r\n")


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    sqlcipher, key_file, output = argv[1:4]
    statements = []
    for path in argv[4:]:
        with open(path, encoding="utf-8") as f:
            statements.append(f.read())

    password = read_password(key_file).replace("'", "''")
    script = "PRAGMA key='%s';\nBEGIN;\n%s\nCOMMIT;\n" % (password, "\n".join(statements))

    partial = output + ".part"
    if os.path.exists(partial):
        os.remove(partial)
    result = subprocess.run([sqlcipher, "-batch", "-bail", partial], input=script.encode("utf-8"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    error = result.stderr.decode("utf-8", "replace") if result.returncode != 0 else None
    if error is None:
        with open(partial, "rb") as f:
            if f.read(len(PLAIN_SQLITE_HEADER)) == PLAIN_SQLITE_HEADER:
                error = "%s did not encrypt the file\n" % sqlcipher
    if error is not None:
        sys.stderr.write("%s: %s" % (os.path.basename(output), error))
        if os.path.exists(partial):
            os.remove(partial)
        return 1
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
