#!/usr/bin/env python3
"""Prints a zip file as Python's zipfile reads it, one JSON object: the first
entry whose CRC is wrong (testzip; null when none), and each entry's name
and bytes (in hexadecimal), in the order of the central directory."""
import json
import sys
import zipfile


def main():
    with zipfile.ZipFile(sys.argv[1]) as archive:
        bad = archive.testzip()
        entries = [[info.filename, archive.read(info).hex()]
                   for info in archive.infolist()]
    json.dump({"bad": bad, "entries": entries}, sys.stdout)


if __name__ == "__main__":
    main()
