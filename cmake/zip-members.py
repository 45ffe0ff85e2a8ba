"""Usage: python3 zip-members.py ZIP...

Run by cpack after it has made a .zip (cmake/package-members.cmake): gives every member of
the archive the owner root, user and group 0, as the .deb has them, in place of the user
who ran cpack, and the modes of the .deb, whatever the umask: 0755 for a directory or an
executable, 0644 for another file. The owner is in each member's Info-ZIP Unix extra field
(tag 0x7875), in the local header and again in the central directory, the mode in the
central directory's external attributes; the fields keep their size, and no checksum
covers them, so nothing else in the archive changes.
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
            end = z.start_dir
        at = end
        for info in members:  # the central directory, one record per member
            if data[at:at + 4] != b"PK\x01\x02":
                sys.exit("%s: no central directory record at %d" % (path, at))
            name_len, extra_len, comment_len = struct.unpack("<HHH", data[at + 28:at + 34])
            if data[at + 5] == 3:  # made on Unix: the mode is the high half
                (attributes,) = struct.unpack("<I", data[at + 38:at + 42])
                mode = attributes >> 16
                if mode & 0o170000 == 0o040000 or mode & 0o111:
                    mode = (mode & 0o170000) | 0o755
                else:
                    mode = (mode & 0o170000) | 0o644
                data[at + 38:at + 42] = struct.pack("<I", (mode << 16) | (attributes & 0xFFFF))
            start = at + 46 + name_len
            data[start:start + extra_len] = root_owned(bytes(data[start:start + extra_len]))
            local = info.header_offset
            if data[local:local + 4] != b"PK\x03\x04":
                sys.exit("%s: no local header at %d" % (path, local))
            lname_len, lextra_len = struct.unpack("<HH", data[local + 26:local + 30])
            lstart = local + 30 + lname_len
            data[lstart:lstart + lextra_len] = root_owned(bytes(data[lstart:lstart + lextra_len]))
            at = start + extra_len + comment_len
        with open(path, "wb") as f:
            f.write(data)


main(sys.argv[1:])
