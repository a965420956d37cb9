#!/usr/bin/env python3
"""Drum loops made of the hits of real kits, with the time of every hit known,
and how well onset detectors cut them.

  kitloops.py make --kits DIR --out DIR --loops N --seed S
      writes loopNN.wav and truth.json into --out: each loop 6 to 10 hits of
      one kit, 110 to 350 ms apart so that their tails overlap, at levels from
      0.45 to 1, with ghost notes (0.12 to 0.25; --no-ghost-notes leaves them
      out), flams and hits struck together. A kit's
      samples are taken at random from its kicks, snares, hi-hats, toms and
      cymbals, told apart by their file names.

  kitloops.py score --loops DIR DETECTOR...
      runs each detector on every loop and prints its precision, recall, F and
      placement. DETECTOR is tolva=PROGRAM, aubio-hfc or aubio-complex.
      --require-f X and --require-placement X make it exit 1 below them.

A sample holds one stroke: one whose kit names it a roll or a swish, or whose
peak envelope (20 ms blocks) rises again by 10 dB after its peak, is left out.
A hit begins at the first frame of its sample that comes within 30 dB of the
sample's own peak. A cut matches the nearest hit within 50 ms; it is placed
well from 10 ms before its hit to 1 ms after it. The later strokes of a flam
and a hit struck with another are not hits of their own: a cut there is
neither counted nor false, as a detector that keeps its cuts apart by a
minimum gap gives them no cut.
"""

import argparse
import array
import json
import os
import random
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

MATCH_WINDOW = 0.050
PLACED_BEFORE = 0.010
PLACED_AFTER = 0.001
ONSET_BELOW_PEAK_DB = 30.0

KINDS = {
    "kick": r"kick|bassdrum|(^|[^a-z])bd|djembe\d bass|thump",
    "snare": r"snare|(^|[^a-z])(sd|sn|rs)(_|\d|$)|clap|sidestick|slap",
    "hat": r"hat|(^|[^a-z])(hh|chh|ohh|ho_)",
    "tom": r"tom|(^|[^a-z])(ft|t1|t2)_|conga|bongo|djembe\d tone|head hit",
    "cymbal": r"crash|ride|china|(^|[^a-z])(cc|rc)_|bell",
}
AUDIO = (".wav", ".flac", ".aiff", ".aif")
MANY_STROKES = r"roll|swish|flam|drag"
SECOND_STROKE_DB = 10.0


def kind_of(file_name):
    name = file_name.lower()
    if re.search(r"empty|fx|whistle|shake|" + MANY_STROKES, name):
        return None
    for kind, pattern in KINDS.items():
        if re.search(pattern, name):
            return kind
    return None


def kits_in(folder):
    """Each kit that has kicks, snares, and hi-hats or toms: {kind: [files]}."""
    kits = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isdir(path):
            continue
        kinds = {}
        for file in sorted(os.listdir(path)):
            kind = kind_of(file)
            if kind and file.lower().endswith(AUDIO) and file not in strokes_of_many(path):
                kinds.setdefault(kind, []).append(os.path.join(path, file))
        if "kick" in kinds and "snare" in kinds and ("hat" in kinds or "tom" in kinds):
            kits.append((name, kinds))
    return kits


def strokes_of_many(kit_folder):
    """The files of the kit's instruments whose names say they hold several strokes."""
    files = set()
    for instrument in ElementTree.parse(os.path.join(kit_folder, "drumkit.xml")).iter():
        if instrument.tag.endswith("instrument"):
            name = next((e.text or "" for e in instrument if e.tag.endswith("name")), "")
            if re.search(MANY_STROKES, name.lower()):
                files |= {e.text for e in instrument.iter() if e.tag.endswith("filename")}
    return files


def has_second_stroke(interleaved, rate):
    """Whether the peak envelope rises again, after its peak, by SECOND_STROKE_DB
    over its lowest since then, 40 dB under the peak or above."""
    block = 2 * int(0.020 * rate)
    envelope = [max(abs(x) for x in interleaved[i:i + block]) for i in range(0, len(interleaved), block)]
    peak = max(envelope, default=0.0)
    if peak <= 0:
        return False
    lowest = peak
    for level in envelope[envelope.index(peak) + 1:]:
        lowest = min(lowest, level)
        if level > lowest * 10 ** (SECOND_STROKE_DB / 20) and level > peak * 0.01:
            return True
    return False


class SampleCache:
    """Each sample converted once to the loop's rate, stereo, 32-bit float, and
    the second at which it begins."""

    def __init__(self, folder):
        self.folder = folder
        self.known = {}

    def get(self, source, rate):
        key = (source, rate)
        if key not in self.known:
            path = os.path.join(self.folder, "s%d.wav" % len(self.known))
            subprocess.run(["sox", "-D", source, "-r", str(rate), "-c", "2", "-b", "32", "-e", "floating-point", path],
                           check=True, stderr=subprocess.DEVNULL)
            frames = array.array("f", subprocess.run(["sox", path, "-t", "f32", "-"], check=True,
                                                     capture_output=True).stdout)
            self.known[key] = (path, first_loud_frame(frames) / rate, has_second_stroke(frames, rate))
        return self.known[key]

    def one_stroke(self, rng, sources, rate):
        """A sample of these at random that holds one stroke, converted."""
        for source in rng.sample(sources, len(sources)):
            path, begins, many = self.get(source, rate)
            if not many:
                return source, path, begins
        sys.exit("no sample of one stroke among " + ", ".join(sources))


def first_loud_frame(interleaved):
    peak = max((abs(x) for x in interleaved), default=0.0)
    threshold = peak * 10 ** (-ONSET_BELOW_PEAK_DB / 20)
    for i, x in enumerate(interleaved):
        if abs(x) >= threshold and peak > 0:
            return i // 2
    return 0


def strokes_of(rng, kinds, ghost_notes):
    """The strokes of one hit: (offset, kind, level, counted)."""
    roll = rng.random() if ghost_notes else rng.uniform(0.12, 1.0)
    drums = [k for k in ("snare", "tom") if k in kinds]
    if roll < 0.12:
        kind = rng.choice([k for k in ("snare", "hat") if k in kinds])
        return [(0.0, kind, rng.uniform(0.12, 0.25), True)]
    if roll < 0.22:
        kind = rng.choice(drums)
        return [(0.0, kind, rng.uniform(0.3, 0.6), True),
                (rng.uniform(0.015, 0.035), kind, rng.uniform(0.7, 1.0), False)]
    if roll < 0.40:
        first, second = rng.choice([("kick", "hat"), ("snare", "hat"), ("kick", "cymbal")])
        second = second if second in kinds else rng.choice([k for k in ("hat", "tom") if k in kinds])
        return [(0.0, first, rng.uniform(0.45, 1.0), True),
                (rng.uniform(0.0, 0.003), second, rng.uniform(0.3, 0.8), False)]
    weights = {"kick": 3, "snare": 3, "hat": 3, "tom": 1, "cymbal": 1}
    kind = rng.choices([k for k in weights if k in kinds], [weights[k] for k in weights if k in kinds])[0]
    return [(0.0, kind, rng.uniform(0.45, 1.0), True)]


def make_loop(rng, kit, cache, path, ghost_notes):
    name, kinds = kit
    rate = rng.choice([44100, 44100, 48000, 96000])
    time = rng.choice([0.0, rng.uniform(0.02, 0.3)])
    inputs, hits, optional, strokes = [], [], [], []

    for _ in range(rng.randint(6, 10)):
        group = []
        for offset, kind, level, counted in strokes_of(rng, kinds, ghost_notes):
            source, sample, begins = cache.one_stroke(rng, kinds[kind], rate)
            inputs += ["-v", "%.4f" % (0.5 * level), "|sox %s -p pad %.6f" % (sample, time + offset)]
            group.append((time + offset + begins, counted))
            strokes.append("%.3f %s %.2f %s" % (time + offset + begins, kind, level, os.path.basename(source)))
        first = min(t for t, _ in group)
        hits.append(first)
        optional += [t for t, _ in group if t != first]
        time += rng.uniform(0.11, 0.35)

    length = time + 0.5
    subprocess.run(["sox", "-D", "-m"] + inputs + ["-b", "24", path, "trim", "0", "%.6f" % length,
                                                   "gain", "-n", "-%d" % rng.randint(1, 12)],
                   check=True, stderr=subprocess.DEVNULL)
    return {"file": os.path.basename(path), "kit": name, "rate": rate, "hits": hits, "optional": optional,
            "strokes": strokes}


def make(args):
    kits = kits_in(args.kits)
    if not kits:
        sys.exit("no kit with kicks, snares, and hi-hats or toms in " + args.kits)
    os.makedirs(args.out, exist_ok=True)
    cache = SampleCache(args.out)
    rng = random.Random(args.seed)
    loops = []
    for i in range(args.loops):
        loops.append(make_loop(rng, kits[i % len(kits)], cache, os.path.join(args.out, "loop%02d.wav" % i),
                               not args.no_ghost_notes))
    for path, _, _ in cache.known.values():
        os.remove(path)
    with open(os.path.join(args.out, "truth.json"), "w") as out:
        json.dump(loops, out, indent=1)
    print("%d loops, %d hits, from %d kits" % (len(loops), sum(len(l["hits"]) for l in loops),
                                              len({l["kit"] for l in loops})))


def cuts_by(detector, path, rate):
    """The seconds at which the detector cuts the file."""
    if detector.startswith("tolva="):
        result = subprocess.run([detector[6:], "info", "--slice", "onsets", "--json", path],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            return []
        return [cut["frame"] / rate for cut in json.loads(result.stdout)["cuts"]]
    method = detector.split("-", 1)[1]
    result = subprocess.run(["aubioonset", "-i", path, "-O", method, "-T", "samples"],
                            capture_output=True, text=True, timeout=120, check=True)
    return [float(line) / rate for line in result.stdout.split()]


def score_loop(loop, cuts):
    """Matched (hit, cut) pairs, false cuts and missed hits: nearest pairs first."""
    pairs = sorted((abs(c - h), i, j) for i, h in enumerate(loop["hits"]) for j, c in enumerate(cuts)
                   if abs(c - h) <= MATCH_WINDOW)
    hit_used, cut_used, matched = set(), set(), []
    for _, i, j in pairs:
        if i not in hit_used and j not in cut_used:
            hit_used.add(i)
            cut_used.add(j)
            matched.append((loop["hits"][i], cuts[j]))
    spare = [c for j, c in enumerate(cuts) if j not in cut_used]
    false = [c for c in spare if not any(abs(c - o) <= MATCH_WINDOW for o in loop["optional"])]
    missed = [h for i, h in enumerate(loop["hits"]) if i not in hit_used]
    return matched, false, missed


def score(args):
    with open(os.path.join(args.loops, "truth.json")) as file:
        loops = json.load(file)
    failed = False
    print("%-14s %5s %5s %5s %9s %6s %6s %9s %12s" % ("detector", "loops", "hits", "cuts", "precision", "recall",
                                                    "F", "placed", "median ms"))
    for detector in args.detectors:
        name = detector.split("=")[0]
        matched, false, missed = [], 0, 0
        for loop in loops:
            m, f, x = score_loop(loop, cuts_by(detector, os.path.join(args.loops, loop["file"]), loop["rate"]))
            matched += m
            false += len(f)
            missed += len(x)
            if args.verbose and (f or x):
                print("  %s %s (%s): false %s, missed %s" % (name, loop["file"], loop["kit"],
                                                          ["%.3f" % c for c in f], ["%.3f" % h for h in x]))
        hits = len(matched) + missed
        precision = len(matched) / max(1, len(matched) + false)
        recall = len(matched) / max(1, hits)
        f_measure = 2 * precision * recall / max(1e-9, precision + recall)
        offsets = sorted(c - h for h, c in matched)
        placed = sum(1 for d in offsets if -PLACED_BEFORE <= d <= PLACED_AFTER) / max(1, len(offsets))
        median = 1000 * offsets[len(offsets) // 2] if offsets else 0.0
        print("%-14s %5d %5d %5d %9.3f %6.3f %6.3f %8.1f%% %12.2f" % (name, len(loops), hits, len(matched) + false,
                                                                     precision, recall, f_measure, 100 * placed,
                                                                     median))
        if f_measure < args.require_f or placed < args.require_placement:
            failed = True
    sys.exit(1 if failed else 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    making = commands.add_parser("make")
    making.add_argument("--kits", default="/usr/share/hydrogen/data/drumkits")
    making.add_argument("--out", required=True)
    making.add_argument("--loops", type=int, default=40)
    making.add_argument("--seed", type=int, default=35)
    making.add_argument("--no-ghost-notes", action="store_true", help="no hit quieter than 0.3")
    scoring = commands.add_parser("score")
    scoring.add_argument("--loops", required=True)
    scoring.add_argument("--require-f", type=float, default=0.0)
    scoring.add_argument("--require-placement", type=float, default=0.0)
    scoring.add_argument("--verbose", action="store_true")
    scoring.add_argument("detectors", nargs="+")
    args = parser.parse_args()
    make(args) if args.command == "make" else score(args)


if __name__ == "__main__":
    main()
