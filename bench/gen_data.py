#!/usr/bin/env python3
"""Deterministic benchmark dictionaries, written twice: as a packed dictionary
(.xv1: u32 LE title length, title, u32 LE text length, text) and as the
two-lines-per-entry text file that linepack reads (title line, text line, CR LF
line ends, Windows-1250). Packing the text file gives the .xv1 byte for byte.

  gen_data.py synthetic N OUT_BASE [--seed S]
      N entries: titles of 1-12 characters (Polish letters, some capitals,
      some spaces, digits and hyphens; about 5% repeat an earlier title),
      texts of 10-200 bytes.
  gen_data.py wordlist WORDLIST OUT_BASE [--seed S]
      every line of WORDLIST (UTF-8, e.g. /usr/share/dict/polish from
      Debian's wpolish) as a title, in file order, each with a generated text.
  gen_data.py chain N OUT_BASE [--seed S]
      N entries that all have the same key digits (titles of 12 letters from
      a, b, c: one collision chain of N entries), about 5% repeating an
      earlier title (dropped duplicates), with short texts.

Writes OUT_BASE.xv1 and OUT_BASE.xv0. The same arguments always give the same
bytes (the generator is a self-contained xorshift, independent of the Python
version).
"""

import argparse
import struct
import sys

MASK64 = (1 << 64) - 1


class Rng:
    """xorshift64*: fast, deterministic, version-independent."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 0x632BE59BD9B4E019) & MASK64 or 1

    def next(self):
        x = self.state
        x ^= x >> 12
        x ^= (x << 25) & MASK64
        x ^= x >> 27
        self.state = x
        return (x * 0x2545F4914F6CDD1D) & MASK64

    def below(self, n):
        return (self.next() >> 11) % n


def cp1250(s):
    return s.encode("cp1250")


# Letters by rough Polish frequency (per mille); capitals are made separately.
LETTER_WEIGHTS = [
    ("a", 89), ("i", 82), ("o", 78), ("e", 77), ("z", 56), ("n", 55), ("r", 47),
    ("w", 46), ("s", 43), ("t", 40), ("c", 40), ("y", 38), ("k", 35), ("d", 33),
    ("p", 31), ("m", 28), ("u", 25), ("j", 23), ("l", 21), ("ł", 18), ("b", 15),
    ("g", 14), ("ę", 11), ("h", 11), ("ą", 10), ("ó", 8), ("ż", 8), ("ś", 7),
    ("ć", 4), ("f", 3), ("ń", 2), ("ź", 1), ("v", 1), ("x", 1), ("q", 1),
]


def letter_table(size=1024):
    total = sum(w for _, w in LETTER_WEIGHTS)
    table = []
    for letter, weight in LETTER_WEIGHTS:
        table += [cp1250(letter)[0]] * max(1, round(weight * size / total))
    table = (table + [ord("a")] * size)[:size]  # exactly `size` entries
    return table


LETTERS = letter_table()
UPPER = {cp1250(c)[0]: cp1250(c.upper())[0] for c, _ in LETTER_WEIGHTS}
DIGITS = b"0123456789"


def make_title(rng):
    """A title of 1-12 bytes."""
    length = 1 + rng.below(12)
    r = rng.next()
    title = bytearray(LETTERS[(r >> (10 * i)) & 1023] if i < 6 else LETTERS[rng.below(len(LETTERS))]
                      for i in range(length))
    kind = rng.below(1000)
    if kind < 100:  # capitalised
        title[0] = UPPER[title[0]]
    elif kind < 110:  # all capitals
        title = bytearray(UPPER[b] for b in title)
    elif kind < 130 and length >= 3:  # two words
        title[1 + rng.below(length - 2)] = 0x20
    elif kind < 140 and length >= 3:  # hyphenated
        title[1 + rng.below(length - 2)] = 0x2D
    elif kind < 150:  # a digit somewhere
        title[rng.below(length)] = DIGITS[rng.below(10)]
    return bytes(title)


def text_pool(rng, size=1 << 20):
    """Random words of Windows-1250 letters, spaces and punctuation."""
    pool = bytearray()
    punctuation = [b", ", b"; ", b". ", b" - ", b" (", b") "]
    while len(pool) < size:
        word = bytearray(LETTERS[rng.below(len(LETTERS))] for _ in range(1 + rng.below(10)))
        if rng.below(8) == 0:
            word[0] = UPPER[word[0]]
        pool += word
        pool += punctuation[rng.below(len(punctuation))] if rng.below(7) == 0 else b" "
    return bytes(pool)


class Writer:
    def __init__(self, base):
        self.xv1 = open(base + ".xv1", "wb")
        self.xv0 = open(base + ".xv0", "wb")
        self.b1 = []
        self.b0 = []
        self.count = 0

    def add(self, title, text):
        self.b1.append(struct.pack("<I", len(title)) + title + struct.pack("<I", len(text)) + text)
        self.b0.append(title + b"\r\n" + text + b"\r\n")
        self.count += 1
        if len(self.b1) >= 65536:
            self.flush()

    def flush(self):
        self.xv1.write(b"".join(self.b1))
        self.xv0.write(b"".join(self.b0))
        self.b1.clear()
        self.b0.clear()

    def close(self):
        self.flush()
        self.xv1.close()
        self.xv0.close()


def texts(rng):
    pool = text_pool(rng)
    limit = len(pool) - 200
    while True:
        start = rng.below(limit)
        yield pool[start:start + 10 + rng.below(191)].strip() or b"x" * 10


def synthetic(count, base, seed):
    rng = Rng(seed)
    text = texts(Rng(seed + 1))
    out = Writer(base)
    recent = []  # a window of earlier titles to repeat
    for i in range(count):
        if recent and rng.below(100) < 5:
            title = recent[rng.below(len(recent))]
        else:
            title = make_title(rng)
            if len(recent) < 65536:
                recent.append(title)
            else:
                recent[i & 65535] = title
        out.add(title, next(text))
    out.close()
    return out.count


def wordlist(path, base, seed):
    text = texts(Rng(seed + 1))
    out = Writer(base)
    with open(path, "rb") as words:
        for line in words:
            word = line.rstrip(b"\r\n")
            if not word:
                continue
            title = word.decode("utf-8", "replace").encode("cp1250", "replace")[:255]
            out.add(title, next(text))
    out.close()
    return out.count


def chain(count, base, seed):
    rng = Rng(seed)
    out = Writer(base)
    titles = []
    for i in range(count):
        if titles and rng.below(100) < 5:
            title = titles[rng.below(len(titles))]
        else:
            n = len(titles)  # the n-th title in base 3: distinct, all typed 2 x 12
            title = bytes(b"abc"[(n // 3 ** k) % 3] for k in range(12))
            titles.append(title)
        out.add(title, b"chain entry %d" % i)
    out.close()
    return out.count


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["synthetic", "wordlist", "chain"])
    parser.add_argument("source", help="entry count (synthetic, chain) or word list path (wordlist)")
    parser.add_argument("out_base")
    parser.add_argument("--seed", type=int, default=20240601)
    args = parser.parse_args()
    if args.kind == "synthetic":
        n = synthetic(int(args.source), args.out_base, args.seed)
    elif args.kind == "chain":
        n = chain(int(args.source), args.out_base, args.seed)
    else:
        n = wordlist(args.source, args.out_base, args.seed)
    print(f"{args.out_base}: {n} entries", file=sys.stderr)


if __name__ == "__main__":
    main()
