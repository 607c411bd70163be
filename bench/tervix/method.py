# Method calls: N calls of add() on one object, each adding to its field; then the total.
# python3 method.py N   prints the total.
import sys


class Counter:
    def __init__(self):
        self.total = 0

    def add(self, n):
        self.total += n


def main(n):
    counter = Counter()
    for i in range(1, n + 1):
        counter.add(i % 7)
    print(counter.total)


main(int(sys.argv[1]))
