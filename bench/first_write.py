#!/usr/bin/python3
"""When the first file in a folder is created and first written, by inotify; standard library only.

  first_write.py DIR SECONDS

Prints "ready" once watching, then "CREATE_NS WRITE_NS BYTES" (time.time_ns() when each
event came, size of the file right after the write event), or "- - 0" if nothing was written
within SECONDS.
"""
import ctypes
import ctypes.util
import os
import select
import struct
import sys
import time

IN_MODIFY = 0x002
IN_CREATE = 0x100

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
folder, seconds = sys.argv[1], float(sys.argv[2])
fd = libc.inotify_init1(os.O_CLOEXEC)
if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), IN_CREATE | IN_MODIFY) < 0:
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
print("ready", flush=True)

created = None
end = time.monotonic() + seconds
while (left := end - time.monotonic()) > 0:
    if not select.select([fd], [], [], left)[0]:
        break
    now = time.time_ns()  # first, before any parsing
    data = os.read(fd, 65536)
    offset = 0
    while offset < len(data):
        _, mask, _, length = struct.unpack_from("iIII", data, offset)
        name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
        offset += 16 + length
        if mask & IN_CREATE and created is None:
            created = now
        if mask & IN_MODIFY:
            size = os.stat(os.path.join(folder, name)).st_size
            print(f"{created or '-'} {now} {size}", flush=True)
            sys.exit(0)
print(f"{created or '-'} - 0", flush=True)
