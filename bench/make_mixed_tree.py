#!/usr/bin/env python3
# Writes the benchmarks' mixed tree: a third each of text (from /usr/share/doc), program binaries
# (from /usr/bin) and random bytes, in files of 1 KiB to 8 MiB, the same tree for the same size.
#   bench/make_mixed_tree.py ROOT SIZE_MB
import glob, os, random, sys
root, total = sys.argv[1], int(sys.argv[2]) << 20
rng = random.Random(7)
sources = {
    "text": [p for p in glob.glob("/usr/share/doc/**/*", recursive=True) if os.path.isfile(p)],
    "bin": [p for p in glob.glob("/usr/bin/*") if os.path.isfile(p) and not os.path.islink(p)],
}
def chunk(kind, size):
    if kind == "random":
        return rng.randbytes(size)
    out = bytearray()
    while len(out) < size:
        try:
            with open(rng.choice(sources[kind]), "rb") as f:
                out += f.read(size - len(out))
        except OSError:
            pass
    return bytes(out)
written, n = 0, 0
while written < total:
    kind = ("text", "bin", "random")[n % 3]
    size = min(int(rng.choice((1, 4, 16, 64, 256, 1024, 8192)) * 1024 * rng.uniform(0.5, 1.5)), total - written)
    folder = os.path.join(root, "d%02d" % (n % 37), kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.%s" % (n, kind)), "wb") as f:
        f.write(chunk(kind, max(size, 1)))
    written += size
    n += 1
print("tree: %d files, %d MiB" % (n, written >> 20))
