#!/usr/bin/env python3
"""Prints the version information of a Windows executable, one "key=value" line each.

    version_info.py FILE

The numbers of the fixed part come as "FILEVERSION=a.b.c.d" and "PRODUCTVERSION=a.b.c.d", then the
strings of every string table ("CompanyName=Orrisk", ...). Reads the RT_VERSION resource through
the PE headers; exits with 1 when the file has none.
"""
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


def resource_blob(data):
    """The bytes of the first RT_VERSION resource, or None."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    if resource_rva == 0:
        return None
    table = optional + optional_size

    def offset_of(rva):
        for i in range(sections):
            virtual_size, address, raw_size, raw_offset = struct.unpack_from(
                "<IIII", data, table + i * 40 + 8)
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw_offset
        raise ValueError(f"address {rva:#x} is in no section")

    root = offset_of(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, root + directory + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", data, root + directory + 16 + i * 8)

    def first_leaf(directory):
        for _, target in entries(directory):
            if target & 0x80000000:
                return first_leaf(target & 0x7FFFFFFF)
            data_rva, size = struct.unpack_from("<II", data, root + target)
            return data[offset_of(data_rva):offset_of(data_rva) + size]
        return None

    for ident, target in entries(0):
        if ident == RT_VERSION and target & 0x80000000:
            return first_leaf(target & 0x7FFFFFFF)
    return None


def align4(offset):
    return (offset + 3) & ~3


def nodes(blob, start, end):
    """The VS_VERSIONINFO nodes between start and end: (key, value bytes, is text, children span)."""
    at = start
    while at + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", blob, at)
        if length == 0:
            break
        key_end = at + 6
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[at + 6:key_end].decode("utf-16-le")
        value_start = align4(key_end + 2)
        value_bytes = value_length * 2 if is_text else value_length
        value = blob[value_start:value_start + value_bytes]
        children = (align4(value_start + value_bytes), at + length)
        yield key, value, is_text, children
        at = align4(at + length)


def version_lines(blob):
    lines = []
    for key, value, _, (child_start, child_end) in nodes(blob, 0, len(blob)):
        if key != "VS_VERSION_INFO":
            continue
        if len(value) >= 52 and struct.unpack_from("<I", value, 0)[0] == FIXED_SIGNATURE:
            file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", value, 8)
            for name, ms, ls in (("FILEVERSION", file_ms, file_ls),
                                 ("PRODUCTVERSION", product_ms, product_ls)):
                lines.append(f"{name}={ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
        for block, _, _, (block_start, block_end) in nodes(blob, child_start, child_end):
            if block != "StringFileInfo":
                continue
            for _, _, _, (table_start, table_end) in nodes(blob, block_start, block_end):
                for name, text, _, _ in nodes(blob, table_start, table_end):
                    lines.append(f"{name}={text.decode('utf-16-le').rstrip(chr(0))}")
    return lines


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    blob = resource_blob(data)
    if blob is None:
        print(f"{sys.argv[1]}: no version information", file=sys.stderr)
        return 1
    for line in version_lines(blob):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
