# Building a long text: N appends of a short text with +=, then its length.
# python3 text.py N   prints the length (3 * N).
import sys


def main(n):
    text = ""
    for i in range(1, n + 1):
        text += "abc"
    print(len(text))


main(int(sys.argv[1]))
