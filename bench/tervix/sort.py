# Sorting: R rounds of N pseudo-random numbers (the Park-Miller generator) sorted with a
# comparison function; the checksum adds, for every round, the first element and ten evenly
# spaced ones. N is the array's length, R (default 1) only makes the run long enough to time.
# python3 sort.py N [R]   prints the checksum.
# sorted asks a cmp_to_key key only whether one element goes before another, so the
# comparison answers -1 exactly when a goes first, as the Tervix block {|a, b| a < b} does.
import functools
import sys


def main(n, rounds):
    data, seed, total = None, 42, 0
    for round in range(1, rounds + 1):
        data = [None] * n
        for i in range(1, n + 1):
            seed = (seed * 16807) % 2147483647
            data[i - 1] = seed
        data = sorted(data, key=functools.cmp_to_key(lambda a, b: -1 if a < b else 0))
        for i in range(1, 11):
            total += data[(i * n) // 10 - 1]
        total += data[0]
    print(total)


main(int(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 1)
