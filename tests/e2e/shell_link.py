"""Reads what a Windows shortcut (.lnk) holds, from the Shell Link binary format as Microsoft
documents it: the header, the target's ID list (skipped), the link info with the target's local
path, and the string data (description, relative path, working folder, arguments, icon)."""
import struct
import uuid

HEADER_SIZE = 0x4C
SHELL_LINK_CLSID = uuid.UUID("00021401-0000-0000-c000-000000000046")
# LinkFlags
HAS_TARGET_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x1, 0x2, 0x80
STRINGS = ((0x4, "description"), (0x8, "relative_path"), (0x10, "working_folder"), (0x20, "arguments"),
           (0x40, "icon_location"))
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1  # LinkInfoFlags


def read_shell_link(path):
    """{"target", "arguments", "working_folder", "icon_location", "icon_index", "show_command",
    "description", "relative_path"}; a string the shortcut does not hold is None."""
    with open(path, "rb") as f:
        data = f.read()
    header_size, clsid, flags = struct.unpack_from("<I16sI", data, 0)
    if header_size != HEADER_SIZE or uuid.UUID(bytes_le=clsid) != SHELL_LINK_CLSID:
        raise ValueError(f"{path} is not a shell link")
    icon_index, show_command = struct.unpack_from("<iI", data, 0x38)
    link = {"icon_index": icon_index, "show_command": show_command, "target": None}
    offset = HEADER_SIZE
    if flags & HAS_TARGET_ID_LIST:
        (size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + size
    if flags & HAS_LINK_INFO:
        link["target"] = local_base_path(data, offset)
        (size,) = struct.unpack_from("<I", data, offset)
        offset += size
    for flag, name in STRINGS:
        link[name] = None
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, offset)
            offset += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[offset:offset + count * width]
            # Wine counts a terminating NUL as well; Windows reads a string up to its NUL.
            link[name] = raw.decode("utf-16-le" if width == 2 else "cp1252").split("\0")[0]
            offset += count * width
    return link


def local_base_path(data, start):
    """The target's local path from the LinkInfo structure at `start` (None for a network one): the
    local base path and the common path suffix."""
    _, header_size, info_flags, _, path_offset = struct.unpack_from("<IIIII", data, start)
    if not info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        return None
    if header_size >= 0x24:  # the Unicode form follows the five offsets of the short header
        (unicode_offset,) = struct.unpack_from("<I", data, start + 0x1C)
        end = start + unicode_offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[start + unicode_offset:end].decode("utf-16-le")
    (suffix_offset,) = struct.unpack_from("<I", data, start + 0x18)
    return ansi_string(data, start + path_offset) + ansi_string(data, start + suffix_offset)


def ansi_string(data, offset):
    return data[offset:data.index(b"\0", offset)].decode("cp1252")
