#!/usr/bin/env python3
"""Compares the audio properties reader with ffprobe and mutagen, two independent readers.

    peers_test.py --probe BIN [--corpus DIR]

--probe names mpeg_audio_probe. Streams are encoded into a temporary folder with lame and ffmpeg
(CBR with an Info header, VBR and ABR with Xing and LAME headers, ReplayGain, MPEG-2 and MPEG-2.5
mono, layer II, no VBR header, junk before the first frame, a cut last frame), then the sample
corpus's MP3 files are read where they lie.

Duration, in both modes (headers, and every frame counted with --exact), must be within 0.5% or
50 ms of ffprobe's sum of packet durations; sample rate and channels must be ffprobe's. Against
mutagen: CBR or VBR (mutagen's ABR is VBR), the LAME header's encoder delay and padding, ReplayGain
track gain and peak. A corpus file on which a difference is known and judged is listed, with its
reason, in KNOWN_DIFFERENCES. Exits 77 (a skip) when ffprobe, ffmpeg, lame or mutagen is missing.
"""

import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

try:
    import mutagen.mp3
except ImportError:  # pragma: no cover
    mutagen = None

# Corpus files (relative to the corpus folder) whose duration differs from ffprobe's, and why.
KNOWN_DIFFERENCES = {
    "taglib/garbage.mp3": "ffprobe keeps the Info frame of a header it rejects (72243 frames in an "
                          "8 KiB file) and decodes the 1966 bytes of junk after the last frame as "
                          "two packets: 21 packets where the file holds 18 audio frames",
}

TOLERANCE_SHARE = 0.005
TOLERANCE_MS = 50


def run(cmd, **kwargs):
    return subprocess.run(cmd, check=True, capture_output=True, **kwargs)


def probe(binary, path, exact):
    emulator = shlex.split(os.environ.get("ID3P_EMULATOR", ""))
    out = run(emulator + [binary] + (["--exact"] if exact else []) + [path], text=True).stdout
    return json.loads(out)


def ffprobe(path):
    """(total packet duration in ms, sample rate, channels), or None when ffprobe reads no audio."""
    r = subprocess.run(["ffprobe", "-v", "quiet", "-select_streams", "a:0", "-show_entries",
                        "packet=duration_time:stream=sample_rate,channels", "-of", "json", path],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return None
    data = json.loads(r.stdout or "{}")
    packets = data.get("packets", [])
    streams = data.get("streams", [])
    if not packets or not streams:
        return None
    total = sum(float(p["duration_time"]) for p in packets if "duration_time" in p)
    return total * 1000.0, int(streams[0]["sample_rate"]), int(streams[0]["channels"])


def close(ours_ms, theirs_ms):
    return abs(ours_ms - theirs_ms) <= max(TOLERANCE_MS, TOLERANCE_SHARE * theirs_ms)


def encode(folder):
    """Writes the encoded streams; returns their paths."""
    wav = os.path.join(folder, "tone.wav")
    # A tone with a rising sweep, so that VBR frames differ in size.
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "aevalsrc=0.5*sin(2*PI*(220+200*t)*t)|0.4*sin(2*PI*330*t):s=44100:d=9", wav])
    out = {}

    def lame(name, *args):
        out[name] = os.path.join(folder, name)
        run(["lame", "--quiet", *args, wav, out[name]])

    def ffmpeg(name, *args):
        out[name] = os.path.join(folder, name)
        run(["ffmpeg", "-v", "error", "-y", "-i", wav, *args, out[name]])

    lame("cbr-info.mp3", "-b", "192", "--cbr")
    lame("vbr-xing.mp3", "-V", "2")
    lame("abr.mp3", "--abr", "96")
    lame("replaygain.mp3", "--replaygain-accurate", "-V", "4")
    lame("cbr-no-header.mp3", "-b", "192", "-t")            # no Xing/Info frame: estimated
    lame("mpeg2-mono.mp3", "-m", "m", "--resample", "22.05", "-b", "64")
    lame("mpeg25-mono.mp3", "-m", "m", "--resample", "11.025", "-b", "32")
    ffmpeg("layer2.mp2", "-c:a", "mp2", "-b:a", "192k")
    ffmpeg("ffmpeg-no-xing.mp3", "-c:a", "libmp3lame", "-b:a", "160k", "-write_xing", "0")
    with open(out["cbr-info.mp3"], "rb") as f:
        cbr = f.read()
    # Junk (no sync word in it) before the first frame, and a last frame cut short.
    out["junk-before.mp3"] = os.path.join(folder, "junk-before.mp3")
    with open(out["junk-before.mp3"], "wb") as f:
        f.write(bytes(range(0x20, 0x7F)) * 40 + cbr)
    out["cut-last-frame.mp3"] = os.path.join(folder, "cut-last-frame.mp3")
    with open(out["cut-last-frame.mp3"], "wb") as f:
        f.write(cbr[:-300])
    return out


MUTAGEN_COMPARED = {"files": 0, "lame": 0}


def compare_mutagen(path, ours, problems):
    try:
        info = mutagen.mp3.MP3(path).info
    except Exception:  # mutagen refuses some files; ffprobe has compared the duration
        return
    MUTAGEN_COMPARED["files"] += 1
    if info.sample_rate != ours["sample_rate"] or info.channels != ours["channels"]:
        problems.append("%s: mutagen says %d Hz, %d channels" % (path, info.sample_rate, info.channels))
    mode = str(info.bitrate_mode).split(".")[-1]
    if mode in ("CBR", "VBR", "ABR") and (mode != "CBR") != ours["vbr"]:
        problems.append("%s: mutagen says %s, ours vbr=%s" % (path, mode, ours["vbr"]))
    lame = "encoder_delay" in ours
    if lame:
        MUTAGEN_COMPARED["lame"] += 1
        # mutagen's length is the Xing count less the LAME header's delay and padding.
        for theirs, key in ((info.track_gain, "track_gain_db"), (info.track_peak, "peak")):
            if (theirs is None) != (key not in ours) or (
                    theirs is not None and abs(theirs - ours[key]) > 1e-4):
                problems.append("%s: mutagen's %s is %r, ours %r" % (path, key, theirs, ours.get(key)))
        if ours["duration_source"] == "xing":
            gapless = ours["frames"] * (1152 if ours["version"] == "1" else 576) - \
                ours["encoder_delay"] - ours["encoder_padding"]
            if abs(max(gapless, 0) / ours["sample_rate"] - info.length) > 0.001:
                problems.append("%s: mutagen's gapless length %.3f s, ours %d samples" %
                                (path, info.length, gapless))


def check(binary, path, name, problems, rows, known=None):
    theirs = ffprobe(path)
    results = [probe(binary, path, exact) for exact in (False, True)]
    if theirs is None:
        rows.append("%-40s ffprobe reads no audio; ours: %s" %
                    (name, ", ".join("%s ms" % r["duration_ms"] if r["found"] else "none" for r in results)))
        return None
    ff_ms, rate, channels = theirs
    agree = True
    for ours, mode in zip(results, ("headers", "exact")):
        if not ours["found"]:
            agree = False
            problems.append("%s (%s): ffprobe reads %.0f ms, ours no frame" % (name, mode, ff_ms))
            continue
        if ours["sample_rate"] != rate or ours["channels"] != channels:
            problems.append("%s (%s): %d Hz %d ch, ffprobe %d Hz %d ch" %
                            (name, mode, ours["sample_rate"], ours["channels"], rate, channels))
        if not close(ours["duration_ms"], ff_ms):
            agree = False
            if known is None:
                problems.append("%s (%s): %d ms, ffprobe %.0f ms" % (name, mode, ours["duration_ms"], ff_ms))
    rows.append("%-40s ffprobe %7.0f ms  ours %7d / %7d ms%s%s" % (
        name, ff_ms, results[0]["duration_ms"], results[1]["duration_ms"],
        "  (estimated)" if results[0]["estimated"] else "",
        "" if agree else "  DIFFERS: " + (known or "")))
    if results[0]["found"]:
        compare_mutagen(path, results[0], problems)
    return agree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--corpus")
    args = parser.parse_args()
    missing = [t for t in ("ffprobe", "ffmpeg", "lame") if shutil.which(t) is None]
    if mutagen is None:
        missing.append("python3-mutagen (for %s)" % sys.executable)
    if missing:
        print("SKIP: missing %s (scripts/install-deps installs them)" % ", ".join(missing))
        return 77

    problems, rows = [], []
    with tempfile.TemporaryDirectory() as folder:
        streams = encode(folder)
        for name, path in sorted(streams.items()):
            check(args.probe, path, name, problems, rows)
        # The encodings' own facts: the junk was skipped, the cut frame counted.
        junk = probe(args.probe, streams["junk-before.mp3"], False)
        if "audio-junk-skipped" not in [w["code"] for w in junk["warnings"]]:
            problems.append("junk-before.mp3: no audio-junk-skipped warning")
        cut = probe(args.probe, streams["cut-last-frame.mp3"], True)
        if "audio-truncated" not in [w["code"] for w in cut["warnings"]]:
            problems.append("cut-last-frame.mp3: no audio-truncated warning")
        if not probe(args.probe, streams["cbr-no-header.mp3"], False)["estimated"]:
            problems.append("cbr-no-header.mp3: not marked estimated")

    corpus_agree = corpus_total = 0
    if args.corpus and os.path.isdir(args.corpus):
        for folder, _, files in sorted(os.walk(args.corpus)):
            for f in sorted(files):
                if not f.endswith(".mp3"):
                    continue
                path = os.path.join(folder, f)
                name = os.path.relpath(path, args.corpus)
                agree = check(args.probe, path, name, problems, rows, KNOWN_DIFFERENCES.get(name))
                if agree is not None:
                    corpus_total += 1
                    corpus_agree += agree
                if name in KNOWN_DIFFERENCES and agree:
                    problems.append("%s: listed as a known difference but agrees now" % name)
        if corpus_total == 0:
            problems.append("the corpus at %s holds no MP3 file ffprobe reads" % args.corpus)
    else:
        rows.append("SKIP: no sample corpus at %s" % args.corpus)
    print("\n".join(rows))
    print("corpus: %d of %d files ffprobe reads agree in both modes" % (corpus_agree, corpus_total))
    print("mutagen: %(files)d files compared, %(lame)d with a LAME header" % MUTAGEN_COMPARED)
    if MUTAGEN_COMPARED["lame"] < 4:  # the encodings alone have more
        problems.append("mutagen compared too few files: %(files)d, %(lame)d with LAME" % MUTAGEN_COMPARED)
    for p in problems:
        print("FAIL:", p)
    if args.corpus and not os.path.isdir(args.corpus):
        return 77
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
