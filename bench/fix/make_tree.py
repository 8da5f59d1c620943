#!/usr/bin/env python3
"""Writes FILES small tagged files into folders of 12 (an album each) under ROOT: half of the albums
with windows-1251 or GBK text in ISO-8859-1 frames, half in ASCII; each file a 1 KB tag and
AUDIO_KB of audio.  Usage: make_tree.py ROOT FILES [AUDIO_KB]"""
import os
import struct
import sys

root, count = sys.argv[1], int(sys.argv[2])
audio = (b"\xff\xfb\x90\x64" + b"\x00" * 413) * max(1, int(sys.argv[3]) * 1024 // 417 if len(sys.argv) > 3 else 4)


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def tag(texts):
    frames = b"".join(fid.encode() + struct.pack(">I", len(t) + 1) + b"\0\0\0" + t for fid, t in texts)
    body = frames + b"\0" * (1024 - len(frames))
    return b"ID3\x03\x00\x00" + synchsafe(len(body)) + body


albums = [
    [("TPE1", "Кино".encode("cp1251")), ("TALB", "Группа крови".encode("cp1251"))],
    [("TPE1", "周杰伦".encode("gbk")), ("TALB", "七里香".encode("gbk"))],
    [("TPE1", b"New Order"), ("TALB", b"Power, Corruption & Lies")],
    [("TPE1", b"Massive Attack"), ("TALB", b"Mezzanine")],
]
titles = [["Звезда по имени Солнце".encode("cp1251"), "Закрой за мной дверь".encode("cp1251")],
          ["我的地盘".encode("gbk"), "借口".encode("gbk")], [b"Age of Consent"], [b"Teardrop"]]
for i in range(count):
    kind = (i // 12) % 4
    folder = os.path.join(root, "a%05d" % (i // 12))
    os.makedirs(folder, exist_ok=True)
    t = titles[kind][i % len(titles[kind])]
    with open(os.path.join(folder, "%02d.mp3" % (i % 12)), "wb") as f:
        f.write(tag([("TIT2", t)] + albums[kind]) + audio)
