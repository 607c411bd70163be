# A numeric loop: N turns of a for loop that adds (i * i) % 1000 to a sum.
# python3 loop.py N   prints the sum.
import sys


def main(n):
    total = 0
    for i in range(1, n + 1):
        total += (i * i) % 1000
    print(total)


main(int(sys.argv[1]))
