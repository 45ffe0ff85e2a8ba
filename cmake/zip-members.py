"""Usage: python3 zip-members.py ZIP...

Run by cpack after it has made a .zip (cmake/package-members.cmake): gives every member of
the archive the owner root, user and group 0, as the .deb has them, in place of the user
who ran cpack, and the order of their names, whatever order the file system lists a
directory in. The owner is in each member's Info-ZIP Unix extra field (tag 0x7875), in the
local header and again in the central directory; the field keeps its size, and no checksum
covers it. The members' bytes move as they are; only their offsets change.
"""
import struct
import sys
import zipfile


def root_owned(extra):
    """EXTRA with the user and group of its 0x7875 field made 0; other fields as they are."""
    out = bytearray()
    while len(extra) >= 4:
        tag, size = struct.unpack("<HH", extra[:4])
        field = bytearray(extra[4:4 + size])
        if tag == 0x7875 and len(field) >= 1 and field[0] == 1:
            at = 1
            for _ in ("uid", "gid"):
                width = field[at]
                field[at + 1:at + 1 + width] = bytes(width)
                at += 1 + width
        out += extra[:4] + field
        extra = extra[4 + size:]
    return bytes(out + extra)


def main(paths):
    for path in paths:
        with open(path, "rb") as f:
            data = bytearray(f.read())
        with zipfile.ZipFile(path) as z:
            members = z.infolist()
            directory = z.start_dir
        ends = sorted(info.header_offset for info in members) + [directory]
        records = []  # (name, local header and data, central directory record)
        at = directory
        for info in members:  # the central directory, one record per member
            if data[at:at + 4] != b"PK\x01\x02":
                sys.exit("%s: no central directory record at %d" % (path, at))
            name_len, extra_len, comment_len = struct.unpack("<HHH", data[at + 28:at + 34])
            central = bytearray(data[at:at + 46 + name_len + extra_len + comment_len])
            start = 46 + name_len
            central[start:start + extra_len] = root_owned(bytes(central[start:start + extra_len]))
            offset = info.header_offset
            local = bytearray(data[offset:ends[ends.index(offset) + 1]])
            if local[0:4] != b"PK\x03\x04":
                sys.exit("%s: no local header at %d" % (path, offset))
            lname_len, lextra_len = struct.unpack("<HH", local[26:30])
            lstart = 30 + lname_len
            local[lstart:lstart + lextra_len] = root_owned(bytes(local[lstart:lstart + lextra_len]))
            records.append((info.filename.encode("utf-8"), local, central))
            at += len(central)
        end = data[at:]
        if end[0:4] != b"PK\x05\x06":
            sys.exit("%s: no end of central directory record at %d (a ZIP64 archive?)" % (path, at))

        # The members in the order of their names, each directory before what it holds.
        records.sort(key=lambda record: record[0])
        out = bytearray()
        centrals = bytearray()
        for _, local, central in records:
            central[42:46] = struct.pack("<I", len(out))
            out += local
            centrals += central
        end[16:20] = struct.pack("<I", len(out))
        with open(path, "wb") as f:
            f.write(out + centrals + end)


main(sys.argv[1:])
